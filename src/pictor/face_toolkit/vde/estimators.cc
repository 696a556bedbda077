#include "pictor/face_toolkit/vde/estimators.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vde_StdGraphMerger);
EBS_DEFINE_ABSTRACT_CLASS(vde_SurfaceEstimator);
EBS_DEFINE_CLASS(vde_StdSurfaceEstimator);
EBS_DEFINE_ABSTRACT_CLASS(vde_LightEstimator);

void vde_StdGraphMerger::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("use unmatched 1 = ", self.useUnmatched1E);
        out.field("use unmatched 2 = ", self.useUnmatched2E);
        out.field("mat balance =     ", self.matBalanceE);
        out.field("node balance =    ", self.nodeBalanceE);
      },
      &Self::readFields);
  s.copied(&Self::useUnmatched1E);
  s.copied(&Self::useUnmatched2E);
  s.copied(&Self::matBalanceE);
  s.copied(&Self::nodeBalanceE);
}

// In text every field may be missing and keeps its value then.
void vde_StdGraphMerger::readFields(esm_InStream& in) {
  if (!in.isText()) {
    in >> useUnmatched1E >> useUnmatched2E >> matBalanceE >> nodeBalanceE;
    return;
  }
  if (in.match("use unmatched 1 =")) in >> useUnmatched1E;
  if (in.match("use unmatched 2 =")) in >> useUnmatched2E;
  if (in.match("mat balance =")) in >> matBalanceE;
  if (in.match("node balance =")) in >> nodeBalanceE;
}

void vde_StdGraphMerger::merge(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2,
                               egp_SpatialGraph& merged) const {
  // Built apart and then handed over, so that an output that is one of the inputs is not emptied
  // before it is read; otherwise the same as emptying the output first, which keeps the output's
  // attachment.
  egp_SpatialGraph result;
  result.attachmentE = merged.attachmentE;
  result.principalMatE = (1 - matBalanceE) * graph1.principalMatE;
  result.principalMatE += matBalanceE * graph2.principalMatE;
  for (const egp_SpatialNode& node : graph1.nodes()) {
    if (const egp_SpatialNode* twin = graph2.findNode(node.idE)) {
      result.appendNode(node.idE, (1 - nodeBalanceE) * node.posE + nodeBalanceE * twin->posE);
    } else if (useUnmatched1E) {
      result.appendNode(node.idE, node.posE);
    }
  }
  if (useUnmatched2E) {
    for (const egp_SpatialNode& node : graph2.nodes()) {
      if (!graph1.findNode(node.idE)) result.appendNode(node.idE, node.posE);
    }
  }
  merged = result;
}

void vde_SurfaceEstimator::describe(ebs_Schema<Self>&) {}

egp_SpatialGraph vde_SurfaceEstimator::surface(const egp_SpatialGraph& graph) const {
  egp_SpatialGraph result;
  process(graph, result);
  return result;
}

egp_SpatialGraph vde_SurfaceEstimator::surface(const eim_Image& image,
                                               const egp_SpatialGraph& graph) const {
  egp_SpatialGraph result;
  process(image, graph, result);
  return result;
}

void vde_SurfaceEstimator::process(const egp_SpatialGraph&, egp_SpatialGraph&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "void vde_SurfaceEstimator::process( const egp_SpatialGraph& graphA, "
                  "egp_SpatialGraph& surfaceA ) const",
                  className());
}

void vde_StdSurfaceEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("graph = ", &Self::graphE);
}

void vde_StdSurfaceEstimator::process(const egp_SpatialGraph& graph,
                                      egp_SpatialGraph& surface) const {
  const auto* model = graphE.as<egp_SpatialGraph>();
  if (!model) {
    throw ert_Error("%s:\ngraphE not defined",
                    "void vde_StdSurfaceEstimator::process( const egp_SpatialGraph& graphA, "
                    "egp_SpatialGraph& surfaceA ) const");
  }
  egp_SpatialGraph turned = *model;
  turned.rotate(graph.principalMatE, ets_Float3DVec());
  turned.principalMatE = graph.principalMatE;
  surface = turned;
}

void vde_LightEstimator::describe(ebs_Schema<Self>&) {}

}  // namespace pictor
