#include "pictor/face_toolkit/vbf/ref_distance.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {
namespace {

egp_SpatialGraph Graph(std::initializer_list<std::pair<int32_t, ets_Float3DVec>> nodes) {
  egp_SpatialGraph graph;
  for (const auto& [id, position] : nodes) graph.appendNode(id, position);
  return graph;
}

TEST(RefDistance, MeasuresTheTwoNodesInTheImagePlane) {
  // Depth does not count, and the order of the nodes does not matter.
  const egp_SpatialGraph graph = Graph({{5, {0, 0, 0}}, {1, {4, 12, 7}}, {0, {1, 8, -3}}});
  EXPECT_FLOAT_EQ(vbf_refDistance(graph, 0, 1), 5.0f);
  EXPECT_FLOAT_EQ(vbf_refDistance(graph, 1, 0), 5.0f);
}

TEST(RefDistance, IsMinusOneWithoutBothNodes) {
  const egp_SpatialGraph graph = Graph({{0, {1, 2, 0}}, {1, {4, 6, 0}}});
  EXPECT_EQ(vbf_refDistance(graph, 0, 2), -1.0f);
  EXPECT_EQ(vbf_refDistance(graph, 1, 1), -1.0f);
  EXPECT_EQ(vbf_refDistance(egp_SpatialGraph(), 0, 1), -1.0f);
}

}  // namespace
}  // namespace pictor
