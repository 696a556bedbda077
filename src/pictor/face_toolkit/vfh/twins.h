// Twin templates: two templates of one face made by two converters, and the relators that compare
// them. The fusing relators let the first similarity alone decide clear rejections and clear
// acceptances, and in the band between let a weighted sum with the second similarity decide.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// The twin's members; the second may be empty.
class vfh_TwinCue : public evc_Cue {
  EBS_CLASS(vfh_TwinCue, evc_Cue);

 public:
  static constexpr uint32_t kClassId = 0x00415014;

  vfh_TwinCue() = default;

  // The mean of the members' own similarities; the first alone when either twin lacks a second.
  // Throws for another class and for a twin without a first member.
  float sim(const evc_Cue& other) const override;

  // Size in bytes, class id, the first member's words (or one 0), the second's (or one 0), and a
  // checksum that makes all words sum to 0xFFFFFFFF when the members' own words do.
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;

  const evc_Cue* cue1() const;
  const evc_Cue* cue2() const;

  ebs_ObjectRef cue1RefE;  // an evc_Cue
  ebs_ObjectRef cue2RefE;  // an evc_Cue, or empty
};

// The piecewise-linear map from the first similarity, and in the middle band from the weighted
// sum with the second, to the fused similarity. Equal bounds or thresholds divide by zero.
struct vfh_TwinDecision {
  // `second()` gives the second similarity and whether there is one; it is asked only in the band
  // between the first similarity's thresholds.
  template <class Second>
  float map(float first, Second second) const;

  float ls1BoundE = 0;
  float us1BoundE = 0;
  float ls2BoundE = 0;
  float us2BoundE = 0;
  float ls1ThrE = 0;
  float us1ThrE = 0;
  float minSimE = 0;
  float lthSimE = 0;
  float uthSimE = 0;
  float maxSimE = 0;
  float wgt1E = 0;
  float wgt2E = 0;
};

// The first members compared, by the relator when one is set, else by the cues themselves.
class vfh_TwinCue1Relator : public evc_Relator {
  EBS_CLASS(vfh_TwinCue1Relator, evc_Relator);

 public:
  vfh_TwinCue1Relator() = default;

  // Throws unless both are twins with a first member.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  using evc_Relator::sim;

  ebs_ObjectRef relatorE;  // an evc_Relator, or empty
};

// The second members compared likewise; -1 when either twin lacks one.
class vfh_TwinCue2Relator : public evc_Relator {
  EBS_CLASS(vfh_TwinCue2Relator, evc_Relator);

 public:
  vfh_TwinCue2Relator() = default;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  using evc_Relator::sim;

  ebs_ObjectRef relatorE;  // an evc_Relator, or empty
};

// Fuses the two similarities of a pair of twins, or of two exported twins.
class vfh_TwinRelator : public evc_Relator {
  EBS_CLASS(vfh_TwinRelator, evc_Relator);

 public:
  vfh_TwinRelator() = default;

  // Members are compared by the relators where set, else by themselves. Throws unless both are
  // twins with first members.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  // Both relators must be set. Throws for arrays too short for the member lengths they declare.
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef rel1RefE;  // an evc_Relator
  ebs_ObjectRef rel2RefE;  // an evc_Relator
  vfh_TwinDecision decisionE;
};

// Fuses the similarities of one twin against a collection. The first relator may compare with all
// at once; a second similarity below 0 counts as none.
class vfh_TwinArrRelator : public evc_ArrRelator {
  EBS_CLASS(vfh_TwinArrRelator, evc_ArrRelator);

 public:
  vfh_TwinArrRelator() = default;

  void sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
           ebs_FloatArr& similarities) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef rel1RefE;        // an evc_Relator or evc_ArrRelator
  ebs_ObjectRef simNormer1RefE;  // a vfs_SimNormer applied to the first similarities, or empty
  ebs_ObjectRef rel2RefE;        // an evc_Relator
  ebs_ObjectRef simNormer2RefE;  // a vfs_SimNormer applied to the results, or empty
  vfh_TwinDecision decisionE;
};

// Runs two converters on the face and pairs their visual cues in a vfh_TwinCue. Without a first
// cue it stores nothing; without a second the twin has the first only.
class vfh_TwinConverter : public epi_Module {
  EBS_CLASS(vfh_TwinConverter, epi_Module);

 public:
  vfh_TwinConverter() = default;

  // Throws when either converter is missing or is no module.
  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_ObjectRef cnv1RefE;  // an epi_Module
  ebs_ObjectRef cnv2RefE;  // an epi_Module
};

template <class Second>
float vfh_TwinDecision::map(float first, Second second) const {
  if (first < ls1ThrE) {
    return minSimE +
           (lthSimE - minSimE) * (std::max(first, ls1BoundE) - ls1BoundE) / (ls1ThrE - ls1BoundE);
  }
  if (first > us1ThrE) {
    return uthSimE +
           (maxSimE - uthSimE) * (std::min(first, us1BoundE) - us1ThrE) / (us1BoundE - us1ThrE);
  }
  const auto [hasSecond, secondSim] = second();
  if (hasSecond) {
    const float low = wgt1E * ls1ThrE + wgt2E * ls2BoundE;
    const float high = wgt1E * us1ThrE + wgt2E * us2BoundE;
    const float fused = std::max(std::min(wgt1E * first + wgt2E * secondSim, high), low);
    return lthSimE + (uthSimE - lthSimE) * (fused - low) / (high - low);
  }
  return lthSimE + (uthSimE - lthSimE) * (first - ls1ThrE) / (us1ThrE - ls1ThrE);
}

}  // namespace pictor
