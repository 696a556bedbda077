// The records that carry cues through clustering.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// An id of 0 stands for none, so a cluster's id here is one more than in an id array.
class evc_CueInfo : public ebs_Object {
  EBS_VALUE_CLASS(evc_CueInfo, ebs_Object);

 public:
  const evc_Cue* cueE = nullptr;  // neither owned nor stored
  int64_t inClusterIdE = 0;
  int64_t inRepelIdE = 0;
  int64_t inAttractIdE = 0;
  int64_t outClusterIdE = 0;
  float outConfidenceE = 0;
};

class evc_CueInfoArr : public ebs_Object, public ert_TmplArr<evc_CueInfo> {
  EBS_VALUE_CLASS(evc_CueInfoArr, ebs_Object);

 public:
  evc_CueInfoArr() = default;

  // A record for each cue, with the cluster that it is in, or -1.
  evc_CueInfoArr(const ebs_ObjectCollection& cues, const ebs_IntArr& clusterIds);

  // These throw when the sizes differ.
  void convertCuePtrFrom(const ebs_ObjectCollection& cues);
  void convertInClusterIdFrom(const ebs_IntArr& clusterIds);

  // Entry i becomes record i's out cluster id less one (-1: none).
  void convertOutClusterIdTo(ebs_IntArr& clusterIds) const;

  // How many cues came without a cluster and have one now.
  int32_t newlyAssignedCount() const;

  void clear() override { release(); }
};

}  // namespace pictor
