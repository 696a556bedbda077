#include "pictor/face_toolkit/vlf/graph_merger.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_SelectiveGraphMerger);

void vlf_SelectiveGraphMerger::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("id arr 1 =     ", &Self::idArr1E).optional();
  s.field("id arr 2 =     ", &Self::idArr2E).optional();
  s.field("mat balance =  ", &Self::matBalanceE).optional();
  s.field("node balance = ", &Self::nodeBalanceE).optional();
}

namespace {

bool contains(const ebs_IntArr& ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The node of the graph with that id, if it is chosen.
const egp_SpatialNode* chosenNode(const egp_SpatialGraph& graph, const ebs_IntArr& ids,
                                  int32_t id) {
  return contains(ids, id) ? graph.findNode(id) : nullptr;
}

}  // namespace

void vlf_SelectiveGraphMerger::merge(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2,
                                     egp_SpatialGraph& merged) const {
  // The inputs may be the output itself.
  const egp_SpatialGraph first = graph1;
  const egp_SpatialGraph second = graph2;
  merged.clear();
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      merged.principalMatE.m[r][c] = (1 - matBalanceE) * first.principalMatE.m[r][c] +
                                     matBalanceE * second.principalMatE.m[r][c];
    }
  }
  for (const egp_SpatialNode& node : first.nodes()) {
    if (!contains(idArr1E, node.idE)) continue;
    const egp_SpatialNode* twin = chosenNode(second, idArr2E, node.idE);
    const ets_Float3DVec position =
        twin ? node.posE * (1 - nodeBalanceE) + twin->posE * nodeBalanceE : node.posE;
    merged.appendNode(node.idE, position);
  }
  for (const egp_SpatialNode& node : second.nodes()) {
    if (contains(idArr2E, node.idE) && !chosenNode(first, idArr1E, node.idE)) {
      merged.appendNode(node.idE, node.posE);
    }
  }
}

}  // namespace pictor
