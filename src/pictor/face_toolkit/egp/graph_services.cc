#include "pictor/face_toolkit/egp/graph_services.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(egp_GraphMetric);

void egp_GraphMetric::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_CLASS(egp_StdGraphMetric);

void egp_StdGraphMetric::describe(ebs_Schema<Self>& s) { s.version(100); }

float egp_StdGraphMetric::sim(const egp_Graph& graph1, const egp_Graph& graph2) const {
  const auto* spatial1 = ebs_cast<egp_SpatialGraph>(&graph1);
  const auto* spatial2 = ebs_cast<egp_SpatialGraph>(&graph2);
  if (!spatial1 || !spatial2) {
    throw ert_Error(
        "float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) "
        "const:\nboth graphs must be egp_SpatialGraph");
  }
  return egp_sim2D(*spatial1, *spatial2);
}

EBS_DEFINE_ABSTRACT_CLASS(egp_GraphMerger);

void egp_GraphMerger::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

egp_SpatialGraph egp_GraphMerger::merge(const egp_SpatialGraph& graph1,
                                        const egp_SpatialGraph& graph2) const {
  egp_SpatialGraph merged;
  merge(graph1, graph2, merged);
  return merged;
}

EBS_DEFINE_ABSTRACT_CLASS(egp_GraphOperator);

void egp_GraphOperator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void egp_GraphOperator::apply(egp_SpatialGraph& graph) const {
  egp_SpatialGraph result;
  apply(graph, result);
  graph = result;
}

void egp_GraphOperator::apply(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const {
  outGraph = inGraph;
  apply(outGraph);
}

EBS_DEFINE_ABSTRACT_CLASS(egp_RigidFit);

void egp_RigidFit::describe(ebs_Schema<Self>&) {}

EBS_DEFINE_CLASS(egp_StdRigidFit);

void egp_StdRigidFit::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("limit src to xy = ", &Self::limitSrcToXYE).optional();
  s.field("limit dst to xy = ", &Self::limitDstToXYE).optional();
}

ets_Float3DAlt egp_StdRigidFit::alt(const egp_SpatialGraph& src,
                                    const egp_SpatialGraph& dst) const {
  if (!limitSrcToXYE) {
    return limitDstToXYE ? egp_rigidAlt3D(src, dst) : egp_alt3D(src, dst, ets_RIGID);
  }
  if (!limitDstToXYE) {
    throw ert_Error(
        "ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const "
        "egp_SpatialGraph& dstA ) const:\nlimitSrcToXYE && !limitDstToXYE is not implemented");
  }
  // Depths take the scale of the plane.
  ets_Float3DAlt fit(egp_alt2D(src, dst, ets_RIGID));
  fit.mat.m[2][2] = std::sqrt(std::max(0.0f, fit.mat.det()));
  return fit;
}

EBS_DEFINE_ABSTRACT_CLASS(egp_SpatialMap);

void egp_SpatialMap::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void egp_SpatialMap::map(const egp_SpatialGraph&, egp_SpatialGraph&) const {
  throw ert_Error(
      "void egp_SpatialMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) "
      "const:\nFunction is not implemented in %s",
      className());
}

void egp_SpatialMap::map(const egp_Graph& inGraph, egp_SpatialGraph& outGraph) const {
  const auto* spatial = ebs_cast<egp_SpatialGraph>(&inGraph);
  if (!spatial) {
    throw ert_Error(
        "void egp_SpatialMap::map( const egp_Graph& inGraphA, egp_SpatialGraph& outGraphA ) "
        "const:\nMapping %s -> %s not implemented in %s",
        inGraph.className(), outGraph.className(), className());
  }
  map(*spatial, outGraph);
}

}  // namespace pictor
