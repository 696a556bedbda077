// Adds landmarks to a graph at weighted sums of other landmarks' positions.
#pragma once

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/egp/graph_services.h"

namespace pictor {

// `node param` maps each new node id k to a set of weights w[j] by existing node id j; the node k
// is placed at sum of w[j] * position(j), appended when the graph has no node k and moved when it
// has one. The ids are taken in ascending order, and a later node may be built from an earlier one.
// A weight of a node that the graph lacks, or one that is no number, throws an ert_Error; nodes
// placed before it stay placed.
class vop_InsertNodesGraphOp : public egp_GraphOperator {
  EBS_CLASS(vop_InsertNodesGraphOp, egp_GraphOperator);

 public:
  EBS_ASSIGNS_THROUGH(egp_GraphOperator);

  vop_InsertNodesGraphOp() = default;

  using egp_GraphOperator::apply;
  void apply(egp_SpatialGraph& graph) const override;

  ebs_ObjectISet nodeParamE;  // new id -> ebs_ObjectISet of weights by existing id
};

}  // namespace pictor
