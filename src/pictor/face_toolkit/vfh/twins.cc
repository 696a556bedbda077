#include "pictor/face_toolkit/vfh/twins.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfs/sim_normers.h"

namespace pictor {
namespace {

// The decision map's twelve values, under the labels of one relator.
template <class Relator>
void describeDecision(ebs_Schema<Relator>& s, const char* const (&labels)[12]) {
  using Values = float vfh_TwinDecision::*;
  static constexpr Values kValues[12] = {
      &vfh_TwinDecision::ls1BoundE, &vfh_TwinDecision::us1BoundE, &vfh_TwinDecision::ls2BoundE,
      &vfh_TwinDecision::us2BoundE, &vfh_TwinDecision::ls1ThrE,   &vfh_TwinDecision::us1ThrE,
      &vfh_TwinDecision::minSimE,   &vfh_TwinDecision::lthSimE,   &vfh_TwinDecision::uthSimE,
      &vfh_TwinDecision::maxSimE,   &vfh_TwinDecision::wgt1E,     &vfh_TwinDecision::wgt2E,
  };
  for (int32_t i = 0; i < 12; ++i) {
    const Values value = kValues[i];
    s.field(labels[i], [value](Relator& self) -> float& { return self.decisionE.*value; });
  }
}

const vfh_TwinCue& twinOf(const evc_Cue& cue, const char* which, const char* signature) {
  const auto* twin = ebs_cast<vfh_TwinCue>(&cue);
  if (!twin) throw ert_Error("%s:\n%s (%s) must be vfh_TwinCue", signature, which, cue.className());
  return *twin;
}

const evc_Cue* memberOf(const ebs_ObjectRef& member) {
  return member.empty() ? nullptr : &evc_asCue(*member);
}

// The similarity of two members, by the relator when one is set.
float memberSim(const ebs_ObjectRef& relator, const evc_Cue& first, const evc_Cue& second) {
  if (relator.empty()) return first.sim(second);
  return relator.object<evc_Relator>().sim(first, second);
}

// The cue that a converter left in the carrier, unwrapped from its id cue; empty when none.
ebs_ObjectRef visualCueOf(const epi_CommonDCR& carrier) {
  if (!carrier.contains(epi_MAIN_VISUAL_CUE)) return {};
  const ebs_Object& item = carrier.item(epi_MAIN_VISUAL_CUE);
  if (const auto* wrapped = ebs_cast<evc_IdCue>(&item)) return ebs_ObjectRef(*wrapped->cueRefE);
  return ebs_ObjectRef(item);
}

}  // namespace

// ---- vfh_TwinCue

EBS_DEFINE_CLASS(vfh_TwinCue);

void vfh_TwinCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cue 1 ref = ", &Self::cue1RefE);
  s.field("cue 2 ref = ", &Self::cue2RefE);
}

const evc_Cue* vfh_TwinCue::cue1() const { return memberOf(cue1RefE); }
const evc_Cue* vfh_TwinCue::cue2() const { return memberOf(cue2RefE); }

float vfh_TwinCue::sim(const evc_Cue& other) const {
  static const char* const kSignature = "float vfh_TwinCue::sim( const evc_Cue& cueA ) const";
  const auto* partner = ebs_cast<vfh_TwinCue>(&other);
  if (!partner) {
    throw ert_Error("%s:\ncueA (%s) must be %s", kSignature, other.className(), "vfh_TwinCue");
  }
  if (!cue1() || !partner->cue1()) {
    throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", kSignature);
  }
  const float first = cue1()->sim(*partner->cue1());
  // A second member is compared only with another: against a twin without one there is nothing
  // to compare it with, and the first members decide alone.
  if (!cue2() || !partner->cue2()) return first;
  return 0.5f * (first + cue2()->sim(*partner->cue2()));
}

int32_t vfh_TwinCue::exportSize() const {
  const int32_t first = cue1() ? cue1()->exportSize() + 2 : 3;
  const int32_t second = cue2() ? cue2()->exportSize() + 1 : 2;
  return first + second;
}

int32_t vfh_TwinCue::exportArr(uint32_t* words, int32_t size) const {
  static const char* const kSignature =
      "int32 vfh_TwinCue::exportArr( uint32* arrA, int32 arrSizeA ) const";
  const int32_t count = exportSize();
  if (size < count) throw ert_Error("%s:\narrSizeA < exportArrSize()", kSignature);
  words[evc_kSizeWord] = static_cast<uint32_t>(count) * 4;
  words[evc_kClassWord] = kClassId;
  int32_t at = evc_kCommonHeaderWords;
  uint32_t present = 0;
  for (const evc_Cue* member : {cue1(), cue2()}) {
    if (member) {
      at += member->exportArr(words + at, size - at);
      ++present;
    } else {
      words[at++] = 0;
    }
  }
  // Each present member's words sum to 0xFFFFFFFF, that is -1.
  words[at] = ~(static_cast<uint32_t>(count) * 4 + kClassId - present);
  return count;
}

// ---- vfh_TwinCue1Relator, vfh_TwinCue2Relator

EBS_DEFINE_CLASS(vfh_TwinCue1Relator);

void vfh_TwinCue1Relator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("relator = ", &Self::relatorE);
}

float vfh_TwinCue1Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  static const char* const kSignature =
      "float vfh_TwinCue1Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const vfh_TwinCue& first = twinOf(cue1A, "cue1A", kSignature);
  const vfh_TwinCue& second = twinOf(cue2A, "cue2A", kSignature);
  if (!first.cue1() || !second.cue1()) {
    throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", kSignature);
  }
  return memberSim(relatorE, *first.cue1(), *second.cue1());
}

EBS_DEFINE_CLASS(vfh_TwinCue2Relator);

void vfh_TwinCue2Relator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("relator = ", &Self::relatorE);
}

float vfh_TwinCue2Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  static const char* const kSignature =
      "float vfh_TwinCue2Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const vfh_TwinCue& first = twinOf(cue1A, "cue1A", kSignature);
  const vfh_TwinCue& second = twinOf(cue2A, "cue2A", kSignature);
  if (!first.cue2() || !second.cue2()) return -1.0f;
  return memberSim(relatorE, *first.cue2(), *second.cue2());
}

// ---- vfh_TwinRelator

EBS_DEFINE_CLASS(vfh_TwinRelator);

void vfh_TwinRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("rel 1 ref =  ", &Self::rel1RefE);
  s.field("rel 2 ref =  ", &Self::rel2RefE);
  describeDecision(s, {"ls 1 bound = ", "us 1 bound = ", "ls 2 bound = ", "us 2 bound = ",
                       "ls 1 thr =   ", "us 1 thr =   ", "min sim =    ", "lth sim =    ",
                       "uth sim =    ", "max sim =    ", "wgt 1 = ", "wgt 2 = "});
}

void vfh_TwinRelator::resolveFileRefs() {
  rel1RefE.resolveFileRefs();
  rel2RefE.resolveFileRefs();
}

float vfh_TwinRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  static const char* const kSignature =
      "float vfh_TwinRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const vfh_TwinCue& first = twinOf(cue1A, "cue1A", kSignature);
  const vfh_TwinCue& second = twinOf(cue2A, "cue2A", kSignature);
  if (!first.cue1() || !second.cue1()) {
    throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", kSignature);
  }
  const float firstSim = memberSim(rel1RefE, *first.cue1(), *second.cue1());
  return decisionE.map(firstSim, [&] {
    if (!first.cue2() || !second.cue2()) return std::pair(false, 0.0f);
    return std::pair(true, memberSim(rel2RefE, *first.cue2(), *second.cue2()));
  });
}

float vfh_TwinRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                           int32_t size2) const {
  static const char* const kSignature =
      "float vfh_TwinRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, "
      "int32 arr2SizeA ) const";
  // Beyond the two header words a twin holds at least its two member words.
  constexpr int32_t kSmallestTwin = evc_kCommonHeaderWords + 2;
  if (size1 <= 1 || size2 <= 1) throw ert_Error("%s:\ninconsistent cue data", kSignature);
  if (words1[evc_kClassWord] != vfh_TwinCue::kClassId) {
    throw ert_Error("%s:\ncues have incorrect class id", kSignature);
  }
  if (words1[evc_kClassWord] != words2[evc_kClassWord]) {
    throw ert_Error("%s:\ncues have different class ids", kSignature);
  }
  if (size1 < kSmallestTwin || size2 < kSmallestTwin) {
    throw ert_Error("%s:\ninconsistent cue data", kSignature);
  }
  const uint32_t* member1 = words1 + evc_kCommonHeaderWords;
  const uint32_t* member2 = words2 + evc_kCommonHeaderWords;
  if (member1[0] == 0 || member2[0] == 0) {
    throw ert_Error("%s:\ncue1 of either twin cue is empty", kSignature);
  }
  const auto* rel1 = rel1RefE.as<evc_Relator>();
  if (!rel1) throw ert_Error("%s:\nno relator 1 assigned", kSignature);
  const auto* rel2 = rel2RefE.as<evc_Relator>();
  if (!rel2) throw ert_Error("%s:\nno relator 2 assigned", kSignature);

  const float firstSim =
      rel1->sim(member1, size1 - evc_kCommonHeaderWords, member2, size2 - evc_kCommonHeaderWords);
  return decisionE.map(firstSim, [&] {
    // The second members follow the first, whose byte lengths must leave room for them; they are
    // only read where the second similarity is asked for.
    const int64_t skip1 = (member1[0] >> 2) + int64_t{evc_kCommonHeaderWords};
    const int64_t skip2 = (member2[0] >> 2) + int64_t{evc_kCommonHeaderWords};
    if (skip1 >= size1 || skip2 >= size2) {
      throw ert_Error("%s:\nfirst member claims more words than the cue data holds", kSignature);
    }
    const uint32_t* second1 = words1 + skip1;
    const uint32_t* second2 = words2 + skip2;
    if (second1[0] == 0 || second2[0] == 0) return std::pair(false, 0.0f);
    return std::pair(true, rel2->sim(second1, static_cast<int32_t>(size1 - skip1), second2,
                                     static_cast<int32_t>(size2 - skip2)));
  });
}

// ---- vfh_TwinArrRelator

EBS_DEFINE_CLASS(vfh_TwinArrRelator);

void vfh_TwinArrRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("rel 1 ref =        ", &Self::rel1RefE);
  s.field("sim normer 1 ref = ", &Self::simNormer1RefE);
  s.field("rel 2 ref =        ", &Self::rel2RefE);
  s.field("sim normer 2 ref = ", &Self::simNormer2RefE);
  describeDecision(s, {"ls 1 bound =       ", "us 1 bound =       ", "ls 2 bound =       ",
                       "us 2 bound =       ", "ls 1 thr =         ", "us 1 thr =         ",
                       "min sim =          ", "lth sim =          ", "uth sim =          ",
                       "max sim =          ", "wgt 1 =            ", "wgt 2 =            "});
}

void vfh_TwinArrRelator::resolveFileRefs() {
  rel1RefE.resolveFileRefs();
  simNormer1RefE.resolveFileRefs();
  rel2RefE.resolveFileRefs();
  simNormer2RefE.resolveFileRefs();
}

void vfh_TwinArrRelator::sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
                             ebs_FloatArr& similarities) const {
  static const char* const kSignature =
      "void vfh_TwinArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, "
      "ebs_FloatArr& simArrA ) const";
  similarities.size(cues.size());
  if (const auto* single = rel1RefE.as<evc_Relator>()) {
    for (int32_t i = 0; i < cues.size(); ++i) {
      similarities[i] = single->sim(cue, evc_asCue(cues.object(i)));
    }
  } else if (const auto* all = rel1RefE.as<evc_ArrRelator>()) {
    all->sim(cue, cues, similarities);
  } else {
    throw ert_Error("%s:\n: rel1RefE must either be evc_Relator or evc_ArrRelator", kSignature);
  }
  if (const auto* normer = simNormer1RefE.as<vfs_SimNormer>()) normer->normalize(similarities);

  const auto* rel2 = rel2RefE.as<evc_Relator>();
  if (!rel2) throw ert_Error("%s:\n: rel2RefE must be evc_Relator", kSignature);
  // An array relator may size the result otherwise: only elements that exist are fused.
  const int32_t count = std::min(similarities.size(), cues.size());
  for (int32_t i = 0; i < count; ++i) {
    similarities[i] = decisionE.map(similarities[i], [&] {
      const float second = rel2->sim(cue, evc_asCue(cues.object(i)));
      return std::pair(second >= 0, second);
    });
  }
  if (const auto* normer = simNormer2RefE.as<vfs_SimNormer>()) normer->normalize(similarities);
}

// ---- vfh_TwinConverter

EBS_DEFINE_CLASS(vfh_TwinConverter);

void vfh_TwinConverter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cnv 1 ref = ", &Self::cnv1RefE);
  s.field("cnv 2 ref = ", &Self::cnv2RefE);
}

void vfh_TwinConverter::resolveFileRefs() {
  cnv1RefE.resolveFileRefs();
  cnv2RefE.resolveFileRefs();
}

void vfh_TwinConverter::inProcess() const {
  static const char* const kSignature = "void vfh_TwinConverter::inProcess() const";
  const auto* converter1 = cnv1RefE.as<epi_Module>();
  const auto* converter2 = cnv2RefE.as<epi_Module>();
  if (!converter1 || !converter2) {
    throw ert_Error("%s:\nconverter %i is missing or no epi_Module", kSignature,
                    converter1 ? 2 : 1);
  }
  epi_CommonDCR& carrier = inputDCR();
  auto twin = ert_make<vfh_TwinCue>();
  evc_IdCue result;
  result.idE = carrier.imageID();

  converter1->in(carrier);
  carrier = converter1->out();
  twin->cue1RefE = visualCueOf(carrier);
  if (twin->cue1RefE.empty()) return;

  converter2->in(carrier);
  carrier = converter2->out();
  twin->cue2RefE = visualCueOf(carrier);

  result.cueRefE.share(twin);
  carrier.setObject(epi_MAIN_VISUAL_CUE, result);
}

}  // namespace pictor
