// A group cue stands for one person by several templates; the group relator compares templates
// and groups, nested to any depth, by combining every pair similarity with one statistic.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/cue_collection.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// How a group's similarities become one.
enum vfr_GroupSimType : int32_t {
  vfr_GS_AVG = 0,  // the mean, or 0 when the sum is not positive
  vfr_GS_RMS = 1,  // the root of the mean square, or 0 when it sums to 0
  vfr_GS_RMC = 2,  // the mean cube to the power 0.3333, or 0 when the sum is not positive
  vfr_GS_MAX = 3,  // the largest, however negative
  vfr_GS_MED = 4,  // the upper median
};

// To and from the enumerator's name; both throw for what is none.
const char* vfr_name(vfr_GroupSimType type);
vfr_GroupSimType vfr_groupSimType(const char* name);

// The name in text, the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, vfr_GroupSimType type);
esm_InStream& operator>>(esm_InStream& in, vfr_GroupSimType& type);

class vfr_GroupCue : public evc_CueCollection {
  EBS_CLASS(vfr_GroupCue, evc_CueCollection);

 public:
  vfr_GroupCue() = default;

  int32_t size() const override { return cueArrE.size(); }
  // Throws for an index outside the array and for an element that is no cue.
  const evc_Cue& cue(int32_t index) const override { return evc_asCue(cueArrE.object(index)); }

  // The largest own similarity of an element to the other cue, or to an element of the other
  // group; at least 0.
  float sim(const evc_Cue& other) const override;

  void resolveFileRefs() override { cueArrE.resolveFileRefs(); }
  void clear() override { cueArrE.clear(); }

  ebs_ObjectArr cueArrE;
};

// A group against anything is the statistic of its elements' similarities to it, recursively;
// two single cues are compared by the sub relator, or by the first cue itself. Templates are
// compared as the base does. Neg sim handling makes the mean leave negative similarities out
// (-1 when nothing is left); the other statistics but the maximum refuse it.
class vfr_GroupRelator : public evc_Relator {
  EBS_CLASS(vfr_GroupRelator, evc_Relator);

 public:
  vfr_GroupRelator() = default;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  void resolveFileRefs() override;

  vfr_GroupSimType simTypeE = vfr_GS_MAX;
  bool negSimHandlingE = false;
  ebs_ObjectRef subRelatorE;  // an evc_Relator, or none

 private:
  float combine(const ebs_FloatArr& similarities) const;
};

}  // namespace pictor
