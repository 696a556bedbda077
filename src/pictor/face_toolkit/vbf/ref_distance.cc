#include "pictor/face_toolkit/vbf/ref_distance.h"

#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

float vbf_refDistance(const egp_SpatialGraph& graph, int32_t firstId, int32_t secondId) {
  const egp_SpatialNode* first = nullptr;
  const egp_SpatialNode* second = nullptr;
  for (const egp_SpatialNode& node : graph.nodes()) {
    if (node.idE == firstId) {
      first = &node;
    } else if (node.idE == secondId) {
      second = &node;
    }
    if (first && second) break;
  }
  if (!first || !second) return -1;
  // The squares are summed in float and the root taken in double, as stored ranges expect.
  const float dx = first->posE.x - second->posE.x;
  const float dy = first->posE.y - second->posE.y;
  return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

}  // namespace pictor
