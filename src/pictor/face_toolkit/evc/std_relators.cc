#include "pictor/face_toolkit/evc/std_relators.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"

namespace pictor {

EBS_DEFINE_CLASS(evc_CompactCueRelator);

void evc_CompactCueRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("sim map = ", &Self::simMapE);
}

float evc_CompactCueRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  return ebs_checkedCast<evc_CompactCue>(cue1).sim(cue2, simMapE);
}

float evc_CompactCueRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                                 int32_t size2) const {
  return evc_CompactCue::sim(words1, size1, words2, size2, simMapE);
}

EBS_DEFINE_CLASS(evc_CueCollectionRelator);

void evc_CueCollectionRelator::describe(ebs_Schema<Self>&) {}

ebs_FloatArr& evc_CueCollectionRelator::simArr(const evc_Cue& cue, const evc_CueCollection& cues,
                                               ebs_FloatArr& similarities) const {
  similarities.size(cues.size());
  for (int32_t i = 0; i < cues.size(); ++i) similarities[i] = cue.sim(cues.cue(i));
  return similarities;
}

ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId() const {
  throw ert_NotImplementedError(
      "ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(): not available in %s", className());
}

EBS_DEFINE_CLASS(evc_DispSimRelator);

void evc_DispSimRelator::describe(ebs_Schema<Self>&) {}

float evc_DispSimRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  ets_Float2DVec displacement;
  return disp(cue1, cue2, displacement);
}

EBS_DEFINE_CLASS(evc_ExtRelator);

void evc_ExtRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.copied(&Self::simFuncPtrE);
  s.copied(&Self::contextPtrE);
  s.copied(&Self::simRelatorPtrE);
}

float evc_ExtRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  if (!simFuncPtrE && !simRelatorPtrE) return cue1.sim(cue2);
  const uint32_t* words1 = ebs_checkedCast<evc_ExtCue>(cue1).dataPtrE;
  const uint32_t* words2 = ebs_checkedCast<evc_ExtCue>(cue2).dataPtrE;
  if (simFuncPtrE) return simFuncPtrE(contextPtrE, words1, words2);
  return simRelatorPtrE->sim(words1, evc_wordCount(words1), words2, evc_wordCount(words2));
}

bool evc_ExtRelator::acceptsTemplate(const uint32_t* words, int32_t size) const {
  return simRelatorPtrE && simRelatorPtrE->acceptsTemplate(words, size);
}

uint32_t evc_ExtRelator::imageStamp(const evc_Cue& cue) const {
  if (!simRelatorPtrE) return 0;
  const auto* view = ebs_cast<evc_ExtCue>(&cue);
  if (!view) {
    throw ert_Error(
        "uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const:\n cueA is '%s' but must "
        "be evc_ExtCue",
        cue.className());
  }
  return simRelatorPtrE->imageStamp(view->dataPtrE, evc_wordCount(view->dataPtrE));
}

uint32_t evc_ExtRelator::imageStamp(const uint32_t* words, int32_t size) const {
  return simRelatorPtrE ? simRelatorPtrE->imageStamp(words, size) : 0;
}

bool evc_ExtRelator::isConsistent(const void* cueTemplate, ebs_String* report) const {
  if (!simRelatorPtrE) {
    throw ert_Error(
        "bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) "
        "const;\t\n:deep consistency check not supported");
  }
  return simRelatorPtrE->isConsistent(cueTemplate, report);
}

}  // namespace pictor
