// A head pose from two model landmarks: two 3D model graphs are fitted to the observed landmarks,
// and the direction from a landmark of the first model to one of the second, both as fitted,
// becomes the pose's viewing axis.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

class vlf_TwoPointPoseEstimator : public vde_PoseEstimator {
  EBS_CLASS(vlf_TwoPointPoseEstimator, vde_PoseEstimator);

 public:
  vlf_TwoPointPoseEstimator() = default;

  // Rows (d.z, 0, -d.x), (0, d.z, -d.y) and d, for the unit direction d between the fitted
  // landmarks (zero when they coincide). With the spheric correction the depth difference is the
  // one that keeps the models' distance at the fitted scale. Throws for a missing or wrong model
  // graph and for a landmark that its model lacks.
  using vde_PoseEstimator::process;
  void process(const egp_SpatialGraph& graph, ets_Float3DMat& poseMat) const override;

  ebs_ObjectRef graph1E;  // egp_SpatialGraph
  ebs_ObjectRef graph2E;  // egp_SpatialGraph
  int32_t id1E = 0;       // landmark of graph 1
  int32_t id2E = 0;       // landmark of graph 2
  bool sphericZCorrectionE = false;
};

}  // namespace pictor
