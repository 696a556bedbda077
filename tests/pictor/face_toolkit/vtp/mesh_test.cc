#include "pictor/face_toolkit/vtp/mesh.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// Two front-facing triangles forming the square (0, 0) - (10, 10), and a fifth vertex apart.
vtp_Mesh square() {
  vtp_Mesh mesh;
  mesh.posArrE = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  mesh.idArrE = {0, 1, 2, 3};
  mesh.symMapE = {1, 0, 3, 2};
  // (p1 - p0) x (p2 - p1) has a positive z for clockwise corners on screen (y down).
  mesh.triagArrE = {{0, 1, 2}, {0, 2, 3}};
  return mesh;
}

TEST(MeshTest, TrianglesFaceTheViewer) {
  const vtp_Mesh mesh = square();
  EXPECT_GT(vtp_normal(mesh.posArrE[0], mesh.posArrE[1], mesh.posArrE[2]).z, 0);
  EXPECT_EQ(mesh.findTriangle({8, 2}), 0);
  EXPECT_EQ(mesh.findTriangle({2, 8}), 1);
  EXPECT_EQ(mesh.findTriangle({5, 5}), -1);  // on the diagonal: not strictly inside
  EXPECT_EQ(mesh.findTriangle({11, 5}), -1);
}

TEST(MeshTest, RemovingAVertexKeepsPartnersValid) {
  vtp_Mesh mesh = square();
  ASSERT_TRUE(mesh.removeVertex(1));
  // Vertex 3 moved to 1; vertex 0 lost its partner instead of pointing at the moved vertex.
  EXPECT_EQ(mesh.vertexCount(), 3);
  EXPECT_EQ(mesh.idArrE[1], 3);
  EXPECT_EQ(mesh.symMapE[0], -1);
  EXPECT_EQ(mesh.symMapE[1], 2);
  EXPECT_EQ(mesh.symMapE[2], 1);
  ASSERT_EQ(mesh.triangleCount(), 1);
  EXPECT_EQ(mesh.triagArrE[0], ets_Int3DVec(0, 2, 1));
  EXPECT_FALSE(mesh.removeVertex(3));
  EXPECT_FALSE(mesh.removeVertex(-1));

  vtp_Mesh pair;
  pair.posArrE = {{0, 0, 0}, {1, 0, 0}};
  pair.idArrE = {5, 6};
  pair.symMapE = {1, 0};
  ASSERT_TRUE(pair.removeVertex(0));
  EXPECT_EQ(pair.idArrE[0], 6);
  EXPECT_EQ(pair.symMapE[0], -1);

  vtp_Mesh last = square();
  ASSERT_TRUE(last.removeVertex(3));
  EXPECT_EQ(last.triangleCount(), 1);
  EXPECT_EQ(last.symMapE[2], -1);
}

TEST(MeshTest, SplitsEdgesAndTriangles) {
  vtp_Mesh mesh = square();
  mesh.splitEdge({0, 2}, {5, 5, 0}, 9);  // shared by both triangles
  EXPECT_EQ(mesh.triangleCount(), 4);
  EXPECT_EQ(mesh.triagArrE[0], ets_Int3DVec(4, 1, 2));
  EXPECT_EQ(mesh.triagArrE[2], ets_Int3DVec(0, 1, 4));
  EXPECT_EQ(mesh.symMapE[4], -1);

  vtp_Mesh border = square();
  border.splitEdge({0, 1}, {5, 0, 0}, 9);
  EXPECT_EQ(border.triangleCount(), 3);

  vtp_Mesh split = square();
  split.splitTriangle(0, {7, 3, 0}, 8);
  ASSERT_EQ(split.triangleCount(), 4);
  EXPECT_EQ(split.triagArrE[0], ets_Int3DVec(4, 1, 2));
  EXPECT_EQ(split.triagArrE[2], ets_Int3DVec(0, 4, 2));
  EXPECT_EQ(split.triagArrE[3], ets_Int3DVec(0, 1, 4));
}

TEST(MeshTest, CommonSurfaceComparesTheSharedEdge) {
  EXPECT_TRUE(vtp_Mesh::commonSurface({0, 1, 2}, {0, 2, 3}));
  EXPECT_FALSE(vtp_Mesh::commonSurface({0, 1, 2}, {0, 3, 2}));
  EXPECT_TOOLKIT_ERROR(vtp_Mesh::commonSurface({0, 1, 2}, {3, 4, 5}), "have no common edge");
}

TEST(MeshTest, ExtendGrowsOutwardAndStaysWithinATriangle) {
  vtp_Mesh mesh = square();
  EXPECT_FALSE(mesh.extend({8, 2}, {9, 1}, 7));  // both in one triangle
  ASSERT_TRUE(mesh.extend({8, 4}, {14, 4}, 7));  // across the right border
  EXPECT_EQ(mesh.vertexCount(), 5);
  EXPECT_EQ(mesh.posArrE[4], ets_Float3DVec(14, 4, 0));
  EXPECT_EQ(mesh.triagArrE[2], ets_Int3DVec(4, 2, 1));
  EXPECT_GT(vtp_normal(mesh.posArrE[4], mesh.posArrE[2], mesh.posArrE[1]).z, 0);
  EXPECT_FALSE(mesh.extend({20, 20}, {30, 30}, 7));
}

TEST(MeshTest, PlacesAndMeasures) {
  vtp_Mesh mesh = square();
  EXPECT_FLOAT_EQ(mesh.distance(0, 2), std::sqrt(200.0f));
  EXPECT_TOOLKIT_ERROR(mesh.distance(0, 42), "id2 (42) not in mesh");
  EXPECT_EQ(mesh.center(), ets_Float3DVec(5, 5, 0));
  mesh.scale(2, nullptr);
  mesh.translate({1, 0, 0});
  EXPECT_EQ(mesh.boundingBox(), ets_FloatRect(1, 0, 21, 20));
  EXPECT_EQ(mesh.principalAltE.mat, ets_Float3DMat::scaling(2));
  EXPECT_EQ(mesh.principalAltE.vec, ets_Float3DVec(1, 0, 0));
  EXPECT_EQ(vtp_Mesh().boundingBox().x1(), FLT_MAX);

  ets_Int3DVec mirrored;
  EXPECT_TRUE(mesh.symTriangle(0, mirrored));
  EXPECT_EQ(mirrored, ets_Int3DVec(1, 0, 3));
  mesh.symMapE[3] = -1;
  EXPECT_FALSE(mesh.symTriangle(1, mirrored));

  const egp_SpatialGraph graph = mesh.toGraph(true);
  EXPECT_EQ(graph.nodeCount(), 4);
  EXPECT_EQ(graph.edgeCount(), 5);
}

TEST(MeshTest, FitsOntoAGraph) {
  vtp_Mesh mesh = square();
  egp_SpatialGraph graph;
  for (int32_t k = 0; k < 4; ++k) {
    const ets_Float3DVec p = mesh.posArrE[k];
    graph.appendNode(k, {2 * p.x + 30, 2 * p.y + 40, 2 * p.z});
  }
  graph.principalMatE = ets_Float3DMat::scaling(3);
  mesh.fitToGraph(graph);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(mesh.posArrE[k].x, graph.node(k).posE.x, 1e-3);
    EXPECT_NEAR(mesh.posArrE[k].y, graph.node(k).posE.y, 1e-3);
  }
  EXPECT_EQ(mesh.principalAltE.mat, ets_Float3DMat::scaling(3));
  EXPECT_EQ(mesh.principalAltE.vec, graph.center());
}

TEST(MeshTest, Streams) {
  const vtp_Mesh mesh = square();
  const auto read = Parse<vtp_Mesh>(TextOf(mesh));
  EXPECT_EQ(read.triagArrE[1], ets_Int3DVec(0, 2, 3));
  EXPECT_EQ(Parse<vtp_Mesh>(BinaryOf(mesh)).symMapE[3], 2);
  EXPECT_EQ(read.principalAltE.mat, ets_Float3DMat::identity());
}

}  // namespace
}  // namespace pictor
