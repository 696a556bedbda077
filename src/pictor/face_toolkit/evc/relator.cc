#include "pictor/face_toolkit/evc/relator.h"

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {
namespace {

constexpr int32_t kLeastPlausibleWords = 128;
constexpr int32_t kMostPlausibleWords = 32768;

// What is wrong with the template, or null.
const char* inconsistencyOf(const uint32_t* words) {
  if (!words) return "Template pointer is NULL\n";
  if (evc_wordCount(words) < kLeastPlausibleWords || evc_wordCount(words) > kMostPlausibleWords) {
    return "Suspect corruption: Template header contains incorrect size value.\n";
  }
  return evc_checksumOk(words) ? nullptr : "Suspect corruption: Checksum test failed\n";
}

}  // namespace

EBS_DEFINE_CLASS(evc_Relator);

void evc_Relator::describe(ebs_Schema<Self>&) {}

bool evc_Relator::cue1ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(evc_Cue::staticClassId());
}

bool evc_Relator::cue2ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(evc_Cue::staticClassId());
}

float evc_Relator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                       int32_t size2) const {
  return evc_sim(words1, size1, words2, size2);
}

int32_t evc_Relator::repair(void* cueTemplate, int32_t sizeInBytes) const {
  const auto* words = static_cast<const uint32_t*>(cueTemplate);
  // A template that claims more words than the caller's bytes hold counts as damaged: summing it
  // for its checksum would read beyond them.
  const int32_t available = sizeInBytes / int32_t{sizeof(uint32_t)};
  const bool fits = available > 0 && evc_wordCount(words) <= available;
  return fits && evc_checksumOk(words) ? kIntact : kDamaged;
}

int32_t evc_Relator::repair(void* cueTemplate) const {
  const auto* words = static_cast<const uint32_t*>(cueTemplate);
  // No template has no size word to read: it holds no bytes, and so counts as damaged.
  return repair(cueTemplate, words ? words[evc_kSizeWord] : 0);
}

bool evc_Relator::isConsistent(const void* cueTemplate, ebs_String* report) const {
  const char* inconsistency = inconsistencyOf(static_cast<const uint32_t*>(cueTemplate));
  // The reason replaces what the report held; a sound template leaves the report as it was.
  if (inconsistency && report) *report = inconsistency;
  return !inconsistency;
}

EBS_DEFINE_CLASS(evc_ArrRelator);

void evc_ArrRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.equalsDerived();
}

void evc_ArrRelator::sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
                         ebs_FloatArr& similarities) const {
  similarities.size(cues.size());
  for (int32_t i = 0; i < cues.size(); ++i) similarities[i] = cue.sim(evc_asCue(cues.object(i)));
}

}  // namespace pictor
