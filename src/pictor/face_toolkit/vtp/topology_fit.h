// Fits the 3D shape model to 2D landmark measurements: first a scaled 3D rotation of the mean
// shape (a fixed number of passes), then the non-rigid shape that balances the model's energy
// against the measurements. As a pose estimator it turns a landmark graph into a head pose.
//
// Numerical failure is not an error: the fits return FLT_MAX (callers treat anything above 1e30 as
// failure) and leave their outputs untouched.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/topology.h"

namespace pictor {

class vtp_TopologyFit : public vde_PoseEstimator {
  EBS_CLASS(vtp_TopologyFit, vde_PoseEstimator);

 public:
  // Results above this are failures.
  static constexpr float kFailed = 1e30f;

  vtp_TopologyFit() = default;

  // Each fit throws unless the detection's ids are the topology's, in the same order, and there
  // is at least one.

  // The full 3D shape (3N floats) and its energy. The depth of node 0 is anchored, and without
  // measurements its x and y as well.
  static float fit(const vtp_Topology& topology, const vtp_Detection& detection,
                   ets_FloatVec& shape);

  // The same with isotropic precisions.
  static float isotropicFit(const vtp_Topology& topology, const vtp_Detection& detection,
                            ets_FloatVec& shape);

  // The scaled rotation of the mean shape that fits the measurements, refined `iterations` times
  // from the identity; returns the residual of the last pass.
  static float fit(const vtp_Topology& topology, const vtp_Detection& detection, int32_t iterations,
                   ets_Float3DMat& rigid);

  // The rigid fit of the referenced topology, to measurements or to a graph's nodes (each of
  // default std dev). Throws without a topology.
  ets_Float3DMat rigidMat(const vtp_Detection& detection) const;
  ets_Float3DMat rigidMat(const egp_SpatialGraph& graph) const;

  // The rigid matrix of the graph, without its scale when its determinant is positive.
  using vde_PoseEstimator::process;
  void process(const egp_SpatialGraph& graph, ets_Float3DMat& poseMat) const override;

  // The rigid fit, then the shape fit of the turned model: the shape becomes the graph and the
  // rigid matrix `rigid`. Returns the shape fit's result, or the failed rigid fit's.
  float fitTopology(const vtp_Detection& detection, ets_Float3DMat& rigid, egp_SpatialGraph& graph);

  // Takes a copy of the topology, scaled to the size of the graph.
  void adaptTopology(const vtp_Topology& topology, const egp_SpatialGraph& graph);

  ebs_ObjectRef topologyE;  // vtp_Topology
  float defaultStdDevE = 1;
  int32_t rigidIterationsE = 10;
  bool isotropicFitE = false;

 private:
  const vtp_Topology& topology(const char* signature) const;

  vtp_Topology workTopologyE;  // the topology turned by the rigid fit; scratch
};

}  // namespace pictor
