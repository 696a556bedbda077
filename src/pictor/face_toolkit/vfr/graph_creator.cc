#include "pictor/face_toolkit/vfr/graph_creator.h"

#include <algorithm>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_ToolkitGraphCreator);

namespace {

constexpr const char* kInProcess = "void vfr_ToolkitGraphCreator::inProcess() const";

// The index of the first node of the id whose flags hold the whole mask, or -1.
int32_t findNode(const egp_SpatialGraph& graph, int32_t id, ebs_BitField mask) {
  for (int32_t i = 0; i < graph.nodeCount(); ++i) {
    const egp_SpatialNode& node = graph.node(i);
    if (node.idE == id && (mask.word() & ~node.bfE.word()) == 0) return i;
  }
  return -1;
}

}  // namespace

void vfr_ToolkitGraphCreator::describe(ebs_Schema<Self>& s) {
  s.version(102, ebs_VersionForm::kLabelled);
  s.field("id arr = ", &Self::idArrE);
  s.field("group bf mask = ", &Self::groupBfMaskE);
  s.field("max nodes = ", &Self::maxNodesE).since(101);
  s.field("out graph ref = ", &Self::outGraphE).since(102);
}

void vfr_ToolkitGraphCreator::resolveFileRefs() {
  if (!outGraphE.empty()) outGraphE->resolveFileRefs();
}

void vfr_ToolkitGraphCreator::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(epi_MAIN_SPATIAL_GRAPH)) {
    throw ert_Error("%s: epi_MAIN_SPATIAL_GRAPH missing", kInProcess);
  }
  const egp_SpatialGraph& landmarks = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = landmarks.boundingBox();

  if (!outGraphE.empty()) {
    auto& placed = carrier.setClone(epi_TOOLKIT_GRAPH, outGraphE.object<egp_SpatialGraph>());
    placed.mapXY(egp_rbfMap2D(placed, landmarks, ets_RIGID_MIRROR, ege_RBF_LINEAR));
    return;
  }

  // Emptied first, so that a failed search leaves an empty graph. The requested nodes come
  // first, in the order of the ids, then the others in graph order.
  egp_SpatialGraph& output = carrier.set<egp_SpatialGraph>(epi_TOOLKIT_GRAPH);
  output.clear();
  std::vector<int32_t> order;
  std::vector<bool> taken(static_cast<size_t>(landmarks.nodeCount()), false);
  for (int32_t id : idArrE) {
    const int32_t index = findNode(landmarks, id, groupBfMaskE);
    if (index < 0) throw ert_Error("%s: id '%i' not found in graph", kInProcess, id);
    order.push_back(index);
    taken[index] = true;
  }
  for (int32_t i = 0; i < landmarks.nodeCount(); ++i) {
    if (!taken[i]) order.push_back(i);
  }

  // A negative count copies nothing and is reported as it stands.
  const int32_t count = std::min(landmarks.nodeCount(), maxNodesE);
  for (int32_t k = 0; k < count; ++k) {
    const egp_SpatialNode& node = landmarks.node(order[k]);
    egp_SpatialNode& copy = output.appendNode(node.idE, node.posE);
    copy.bfE = node.bfE;
  }
  if (count < idArrE.size()) {
    throw ert_Error("%s: extracted %i of %i requested nodes", kInProcess, count, idArrE.size());
  }
}

}  // namespace pictor
