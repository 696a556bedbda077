#include "pictor/face_toolkit/egc/disp_relators.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

const egc_APhHomCueArr& jetArray(const evc_Cue& cue, const char* signature, const char* name) {
  const auto* jets = ebs_cast<egc_APhHomCueArr>(&cue);
  if (!jets) {
    throw ert_Error(
        "%s:\n%s '%s' is incompatible with relator.\nPossibly caused by invalid combination of "
        "modules.",
        signature, name, cue.className());
  }
  return *jets;
}

// The mean over the first array's nodes of the weighted node similarities at or above the
// threshold.
float meanNodeSim(const egc_APhHomCueArr& jets1, const egc_APhHomCueArr& jets2, float threshold,
                  const ebs_FloatArr* weights, const char* signature) {
  if (!(jets1.gaborParam() == jets2.gaborParam())) {
    throw ert_Error("%s:cue1A and cue2A have different gabor parameters", signature);
  }
  if (jets2.size() < jets1.size()) {
    throw ert_Error("%s:cue2A has %i jets, cue1A %i", signature, jets2.size(), jets1.size());
  }
  const egc_GaborParam& bank = jets1.gaborParam();
  const int32_t length = jets1.jetLength();
  float sum = 0;
  for (int32_t i = 0; i < jets1.size(); ++i) {
    ets_Float2DVec displacement;
    float s =
        egc_estimateDisp(jets1.data() + int64_t{i} * length, jets2.data() + int64_t{i} * length,
                         bank.kArr().data(), bank.kLengthArr().data(), length, displacement);
    if (weights && i < weights->size()) s *= (*weights)[i];
    if (s >= threshold) sum += s;
  }
  return jets1.size() > 0 ? sum / jets1.size() : 0.f;
}

bool isJetArray(const ebs_ClassId& classId) {
  return classId.isDerivedFrom(egc_APhHomCueArr::staticClassId());
}

}  // namespace

EBS_DEFINE_CLASS(egc_DispCueArrThrRelator);

void egc_DispCueArrThrRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("threshold = ", &Self::thresholdE);
}

bool egc_DispCueArrThrRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return isJetArray(classId);
}

bool egc_DispCueArrThrRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return isJetArray(classId);
}

float egc_DispCueArrThrRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  const auto& jets1 = jetArray(
      cue1,
      "float egc_DispCueArrThrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const",
      "cue1A");
  const auto& jets2 = jetArray(
      cue2,
      "float egc_DispCueArrThrRelator::sim( const evc_Cue& cue2A, const evc_Cue& cue2A ) const",
      "cue2A");
  return meanNodeSim(
      jets1, jets2, thresholdE, nullptr,
      "float egc_DispCueArrThrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const");
}

EBS_DEFINE_CLASS(egc_DispCueArrThrWgtRelator);

void egc_DispCueArrThrWgtRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("threshold = ", &Self::thresholdE);
  s.field("node weight arr = ", &Self::nodeWeightArrE);
}

bool egc_DispCueArrThrWgtRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return isJetArray(classId);
}

bool egc_DispCueArrThrWgtRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return isJetArray(classId);
}

float egc_DispCueArrThrWgtRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  constexpr const char* kSignature =
      "float egc_DispCueArrThrWgtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  return meanNodeSim(jetArray(cue1, kSignature, "cue1A"), jetArray(cue2, kSignature, "cue2A"),
                     thresholdE, &nodeWeightArrE, kSignature);
}

}  // namespace pictor
