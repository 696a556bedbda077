// Two relators that once carried their own clustering. Modules that hold them are no longer
// accepted: reading either class throws a message that names the module to use instead. They can
// still be made, assigned and written, and keep their clustering operations.
#pragma once

#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vfr/cluster_relators.h"
#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"

namespace pictor {

class vfr_SowGrowClusterRelator : public evc_Relator {
  EBS_CLASS(vfr_SowGrowClusterRelator, evc_Relator);

 public:
  vfr_SowGrowClusterRelator() = default;

  // Sows seeds among the cues with a negative id and grows them; a non-negative `threshold`
  // stands for both the sow and the grow threshold. New clusters are numbered after the largest
  // id. Returns their number.
  int32_t createClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold, int32_t maxClusterSize) const;
  // Attaches cues with a negative id to the cue with an id that they are most similar to, at or
  // above the threshold. Returns how many got an id.
  int32_t assignClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold) const;

  float minSowSimThrE = 0.7f;
  float maxSowSimThrE = 0.98f;
  float growSimThrE = 0.7f;
};

class vfr_AdvancedSowGrowRelator : public evc_Relator {
  EBS_CLASS(vfr_AdvancedSowGrowRelator, evc_Relator);

 public:
  vfr_AdvancedSowGrowRelator() = default;

  // Those of vfr_SowGrowClusterer with this object's settings.
  int32_t createClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold, int32_t maxClusterSize) const;
  int32_t assignClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold) const;

  // Those of vfr_StdClusterRelator, with each pair compared by the first cue itself.
  float compareClusters(const ebs_ObjectCollection& cluster1,
                        const ebs_ObjectCollection& cluster2) const;
  float compareToCluster(const evc_Cue& cue, const ebs_ObjectCollection& cluster) const;

  float simThrE = 0.7f;
  float maxSimThrE = 0.98f;
  float fuseThrE = 1.0f;
  int32_t createClustersPairsCapE = 25000000;
  int32_t assignClustersPairsCapE = 25000000;
  int32_t compareClustersPairsCapE = 10000;
  vfr_SimNorm compareClustersNormE = vfr_SIM_NORM_RMS;
  vfr_SimNorm compareToClusterNormE = vfr_SIM_NORM_MAX;

 private:
  vfr_SowGrowSettings settings() const;
};

}  // namespace pictor
