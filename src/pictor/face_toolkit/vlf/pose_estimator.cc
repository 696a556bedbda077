#include "pictor/face_toolkit/vlf/pose_estimator.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_TwoPointPoseEstimator);

void vlf_TwoPointPoseEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("graph 1 =              ", &Self::graph1E);
  s.field("graph 2 =              ", &Self::graph2E);
  s.field("id 1 =                 ", &Self::id1E);
  s.field("id 2 =                 ", &Self::id2E);
  s.field("spheric z correction = ", &Self::sphericZCorrectionE);
}

namespace {

constexpr const char* kProcess =
    "void vlf_TwoPointPoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& "
    "outPoseMatA ) const";

const egp_SpatialGraph& model(const ebs_ObjectRef& ref, const char* name) {
  const auto* graph = ref.as<egp_SpatialGraph>();
  if (!graph) throw ert_Error("%s:\nmissing or incorrect %s", kProcess, name);
  return *graph;
}

ets_Float3DVec landmark(const egp_SpatialGraph& graph, int32_t id, const char* name) {
  const egp_SpatialNode* node = graph.findNode(id);
  if (!node) throw ert_Error("%s:\n%s has no node with id %i", kProcess, name, id);
  return node->posE;
}

}  // namespace

void vlf_TwoPointPoseEstimator::process(const egp_SpatialGraph& graph,
                                        ets_Float3DMat& poseMat) const {
  const egp_SpatialGraph& model1 = model(graph1E, "graph 1");
  const egp_SpatialGraph& model2 = model(graph2E, "graph 2");
  const ets_Float3DVec point1 = landmark(model1, id1E, "graph 1");
  const ets_Float3DVec point2 = landmark(model2, id2E, "graph 2");
  const ets_Float3DAlt fit1 = egp_rigidAlt3D(model1, graph);
  const ets_Float3DAlt fit2 = egp_rigidAlt3D(model2, graph);

  ets_Float3DVec d = fit2 * point2 - fit1 * point1;
  if (sphericZCorrectionE) {
    // The fitted models' distance is their model distance at the fit's scale.
    const double scale = fit1.mat.row(0).norm();
    const double length = (point2 - point1).norm() * scale;
    d.z = static_cast<float>(
        std::sqrt(std::max(0.0, length * length - double{d.x} * d.x - double{d.y} * d.y)));
  }
  d.normalize();
  poseMat = ets_Float3DMat::fromRows(ets_Float3DVec(d.z, 0, -d.x), ets_Float3DVec(0, d.z, -d.y), d);
}

}  // namespace pictor
