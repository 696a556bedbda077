#include "pictor/face_toolkit/evc/cue_collection.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {
namespace {

constexpr const char* kImport = "int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA )";

// Calls relate(cue, partner) for each pair and returns their number.
template <class Relate>
int32_t forEachPair(const evc_CueCollection& cues, const evc_Cue& other, Relate relate) {
  const auto* partners = ebs_cast<evc_CueCollection>(&other);
  const int32_t count = partners ? std::min(cues.size(), partners->size()) : cues.size();
  for (int32_t i = 0; i < count; ++i) relate(cues.cue(i), partners ? partners->cue(i) : other);
  return count;
}

void requireSound(bool sound) {
  if (!sound) throw ert_Error("%s:\nData Corrupt\n", kImport);
}

const ebs_ClassId& classOfTemplate(const uint32_t* words) {
  const uint32_t id = words[evc_kClassWord];
  return ebs_validClassId(id) ? ebs_classIdOf(id) : ebs_NoClass;
}

}  // namespace

EBS_DEFINE_ABSTRACT_VALUE_CLASS(evc_CueCollection);

void evc_CueCollection::describe(ebs_Schema<Self>&) {}

float evc_CueCollection::sim(const evc_Cue& other) const {
  float sum = 0;
  const int32_t count = forEachPair(
      *this, other, [&](const evc_Cue& cue, const evc_Cue& partner) { sum += cue.sim(partner); });
  return sum / std::max(count, 1);
}

float evc_CueCollection::disp(const evc_Cue& other, ets_Float2DVec& displacement) const {
  float sum = 0;
  ets_Float2DVec displacementSum;
  const int32_t count = forEachPair(*this, other, [&](const evc_Cue& cue, const evc_Cue& partner) {
    ets_Float2DVec own;
    sum += cue.disp(partner, own);
    displacementSum += own;
  });
  // Each mean is the sum divided by the count: scaling by the reciprocal would round twice.
  const float divisor = static_cast<float>(std::max(count, 1));
  displacement = ets_Float2DVec(displacementSum.x / divisor, displacementSum.y / divisor);
  return sum / divisor;
}

void evc_CueCollection::dispArr(const evc_CueCollection& other, ets_Float2DVecArr& displacements,
                                ebs_FloatArr& similarities) const {
  displacements.size(size());
  similarities.size(size());
  for (int32_t i = 0; i < size(); ++i) {
    similarities[i] = cue(i).disp(other.cue(i), displacements[i]);
  }
}

ebs_ObjectPtr evc_CueCollection::paramPtr(int32_t precision) const {
  return size() > 0 ? cue(0).paramPtr(precision) : ebs_ObjectPtr();
}

EBS_DEFINE_CLASS(evc_CueArr);

void evc_CueArr::describe(ebs_Schema<Self>& s) { s.field("", &Self::arrE).suffix(""); }

int32_t evc_CueArr::exportSize() const {
  int32_t total = kHeaderWords;
  for (int32_t i = 0; i < size(); ++i) total += cue(i).exportSize();
  return total;
}

int32_t evc_CueArr::exportArr(uint32_t* words, int32_t capacity) const {
  const int32_t total = exportSize();
  if (capacity < total) {
    throw ert_Error(
        "int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small");
  }
  words[evc_kSizeWord] = total * sizeof(uint32_t);
  words[evc_kClassWord] = classId().id();
  words[kCountWord] = size();
  int32_t position = kHeaderWords;
  for (int32_t i = 0; i < size(); ++i) {
    position += cue(i).exportArr(words + position, capacity - position);
  }
  // Each embedded template is taken to be intact, so the whole is intact exactly when they are.
  words[kChecksumWord] =
      evc_kIntactSum - evc_wordSum(words, kChecksumWord) - words[kCountWord] * evc_kIntactSum;
  return total;
}

int32_t evc_CueArr::importArr(const uint32_t* words, int32_t available) {
  const esm_NestingGuard nesting;
  // A buffer shorter than the header is too small as well: the count word lies beyond it.
  if (available < kHeaderWords || available < evc_wordCount(words)) {
    throw ert_Error("%s:\nBuffer too small\n", kImport);
  }
  if (words[evc_kClassWord] != classId().id()) {
    throw ert_Error("%s:\nObject id mismatch (detected id is of object %s)\n", kImport,
                    classOfTemplate(words).name());
  }
  // Beyond the header, embedded templates that run past the array or report a length they did
  // not read are refused as corrupt: they would read outside the buffer or loop in place. The
  // array is kept as it was until every element has imported.
  const int32_t total = evc_wordCount(words);
  requireSound(total >= kHeaderWords);

  ebs_ObjectArr imported;
  int32_t position = kHeaderWords;
  for (uint32_t left = words[kCountWord]; left > 0; --left) {
    requireSound(total - position >= evc_kCommonHeaderWords);
    const ebs_ClassId& cueClass = classOfTemplate(words + position);
    requireSound(cueClass.isDerivedFrom(evc_Cue::staticClassId()));
    auto& element = ebs_checkedCast<evc_Cue>(imported.append().create(cueClass));
    const int32_t length = element.importArr(words + position, total - position);
    requireSound(length >= evc_kCommonHeaderWords && length <= total - position);
    position += length;
  }
  arrE = std::move(imported);
  return total;
}

}  // namespace pictor
