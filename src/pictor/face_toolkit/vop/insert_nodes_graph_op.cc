#include "pictor/face_toolkit/vop/insert_nodes_graph_op.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {
namespace {

// The positions of a set's entries in ascending order of their ids, whether or not its recent
// insertions have been merged.
std::vector<int32_t> positionsById(const ebs_ObjectISet& set) {
  std::vector<int32_t> positions(set.size());
  std::iota(positions.begin(), positions.end(), 0);
  std::sort(positions.begin(), positions.end(),
            [&set](int32_t a, int32_t b) { return set.key(a) < set.key(b); });
  return positions;
}

// Node ids are the low 32 bits of the sets' ids.
int32_t nodeId(int64_t key) { return static_cast<int32_t>(static_cast<uint64_t>(key)); }

}  // namespace

EBS_DEFINE_CLASS(vop_InsertNodesGraphOp);

void vop_InsertNodesGraphOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("node param = ", &Self::nodeParamE);
}

void vop_InsertNodesGraphOp::apply(egp_SpatialGraph& graph) const {
  for (const int32_t entry : positionsById(nodeParamE)) {
    const auto& weights = nodeParamE[entry].object<ebs_ObjectISet>();
    double x = 0;
    double y = 0;
    double z = 0;
    for (const int32_t i : positionsById(weights)) {
      const int32_t sourceId = nodeId(weights.key(i));
      const egp_SpatialNode* source = graph.findNode(sourceId);
      if (!source) {
        throw ert_Error("%s:\nnode id %i of the weights is not in the graph",
                        "void vop_InsertNodesGraphOp::operate( egp_SpatialGraph& graphA ) const",
                        sourceId);
      }
      const double weight = weights.indexedToDouble(i);
      x += source->posE.x * weight;
      y += source->posE.y * weight;
      z += source->posE.z * weight;
    }

    const int32_t id = nodeId(nodeParamE.key(entry));
    egp_SpatialNode* target = graph.findNode(id);
    if (!target) target = &graph.appendNode();
    target->idE = id;
    target->posE = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }
}

}  // namespace pictor
