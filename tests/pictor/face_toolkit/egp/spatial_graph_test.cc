#include "pictor/face_toolkit/egp/spatial_graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A master graph as it stands in a module file, typed by hand, with a comment, free indentation,
// ids without their field width and an edge listed twice.
constexpr const char* kHandTyped = R"(egp_SpatialGraph 1.01
raw tag = "eyes" spatial tag = "model"
principal mat = ets_Float3DMat ( ( 2, 0, 0 ), ( 0, 2, 0 ), ( 0, 0, 2 ) )
nodes:
  # left eye, right eye, nose
  id = 7 bf = 0X1 pos = ( 1, 2, 3 )
  id =   12 bf = 0X80000000 pos = ( -4.5, 2, 0 )
  id = 3 bf = 0X0 pos = ( 0, 6.25, -1 )
end_of_nodes
edges:
  connection 0, 1
  connection 1, 0
  connection 2, 0
end_of_edges
)";

constexpr const char* kRewritten = R"(egp_SpatialGraph 1.01
raw tag = "eyes" spatial tag = "model"
principal mat = ets_Float3DMat ( ( 2, 0, 0 ), ( 0, 2, 0 ), ( 0, 0, 2 ) )
nodes: 
  id =    7 bf = 0X80000001 pos = ( 1, 2, 3 )
  id =   12 bf = 0X80000000 pos = ( -4.5, 2, 0 )
  id =    3 bf = 0X80000000 pos = ( 0, 6.25, -1 )
end_of_nodes
edges: 
  connection 0, 1
  connection 2, 0
end_of_edges
)";

TEST(SpatialGraphTest, HandTypedTextReadsAndRewrites) {
  const auto graph = Parse<egp_SpatialGraph>(kHandTyped);
  ASSERT_EQ(graph.nodeCount(), 3);
  EXPECT_EQ(graph.edgeCount(), 2);
  EXPECT_EQ(graph.node(0).bfE.word(), 0x80000001u);
  EXPECT_EQ(graph.node(2).posE.y, 6.25f);
  EXPECT_EQ(graph.spatialTagE, "model");
  EXPECT_EQ(TextOf(graph), kRewritten);
  EXPECT_TRUE(Parse<egp_SpatialGraph>(BinaryOf(graph)) == graph);
  EXPECT_EQ(TextOf(egp_SpatialGraph()),
            "egp_SpatialGraph 1.01\nraw tag = \"\" spatial tag = \"\"\nprincipal mat = "
            "ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n");
}

TEST(SpatialGraphTest, ReadsTheOldNumberedLayout) {
  const auto graph = Parse<egp_SpatialGraph>(R"(egp_SpatialGraph 1.00
raw tag = old graph
spatial tag =
principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )
number of nodes = 2
node index 0: egp_SpatialNode id = 5 group bit field = no groups position ( 1, 2 )
node index 1: egp_SpatialNode id = 6 group bit field = 0X2 position ( 3, 4, 5 )
number of edges = 1
edge index 0: connection 1, 0)");
  EXPECT_EQ(graph.rawTagE, "old graph");
  ASSERT_EQ(graph.nodeCount(), 2);
  EXPECT_EQ(graph.node(0).bfE.word(), 0x80000000u);
  EXPECT_EQ(graph.node(1).posE.z, 5);
  EXPECT_EQ(graph.edge(0).index1E, 1);
}

TEST(SpatialGraphTest, RefusesDamagedLists) {
  const char* const damaged[] = {
      // An edge to a node that is not there.
      "egp_SpatialGraph 1.01 raw tag = \"\" spatial tag = \"\" principal mat = ets_Float3DMat ( "
      "( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) ) nodes: id = 1 bf = 0X0 pos = ( 0, 0, 0 ) "
      "end_of_nodes edges: connection 0, 1 end_of_edges",
      // A list that never ends.
      "egp_SpatialGraph 1.01 raw tag = \"\" spatial tag = \"\" principal mat = ets_Float3DMat ( "
      "( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) ) nodes: id = 1 bf = 0X0 pos = ( 0, 0, 0 )",
      // A numbered node out of turn.
      "egp_SpatialGraph 1.00 raw tag = a\nspatial tag = b\nprincipal matrix = ets_Float3DMat ( "
      "( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) ) number of nodes = 1 node index 1: egp_SpatialNode "
      "id = 5 group bit field = 0X1 position ( 1, 2 ) number of edges = 0",
      // More nodes than the data can hold.
      "egp_SpatialGraph 1.00 raw tag = a\nspatial tag = b\nprincipal matrix = ets_Float3DMat ( "
      "( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) ) number of nodes = 2000000000",
  };
  for (const char* text : damaged) {
    EXPECT_NE(ErrorOf([&] { Parse<egp_SpatialGraph>(text); }), "no error") << text;
  }
}

egp_SpatialGraph Square() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {0, 0, 1});
  graph.appendNode(1, {2, 0, 1});
  graph.appendNode(2, {2, 2, 1});
  graph.appendNode(3, {0, 2, 1});
  graph.appendNode(4, {1, 1, 1});
  return graph;
}

TEST(SpatialGraphTest, PrincipalMatrixFollowsOnlyWholeMoves) {
  egp_SpatialGraph graph = Square();
  graph.rotateXY(M_PI / 2, {}, graph);
  EXPECT_NEAR(graph.node(1).posE.x, 0, 1e-6);
  EXPECT_NEAR(graph.node(1).posE.y, 2, 1e-6);
  EXPECT_EQ(graph.node(1).posE.z, 1);
  const ets_Float3DMat turn(0, -1, 0, 1, 0, 0, 0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(graph.principalMatE.m[i][j], turn.m[i][j], 1e-6);
  }

  egp_SpatialGraph partly = Square();
  partly.node(4).bfE = 0;  // selected by no mask but this one
  partly.scale(2, {}, partly, egp_RawNode::kNodeFlag);
  EXPECT_EQ(partly.node(1).posE.x, 4);
  EXPECT_EQ(partly.node(4).posE.x, 1);
  EXPECT_TRUE(partly.principalMatE == ets_Float3DMat::identity());

  partly.translate2D({5, 5}, 0);
  EXPECT_EQ(partly.node(0).posE.x, 0);
  EXPECT_EQ(partly.center(0).x, 0);
  EXPECT_EQ(egp_SpatialGraph().boundingBox().area(), 0);
}

TEST(SpatialGraphTest, ConvexHullAndWarp) {
  const egp_SpatialGraph square = Square();
  EXPECT_EQ(square.convexHull().size(), 4);
  egp_SpatialGraph single;
  single.appendNode(0, {3, 4, 0});
  EXPECT_EQ(single.convexHull().size(), 1);

  // One reference pair is a translation that keeps z; more make z 0.
  egp_SpatialGraph reference;
  reference.appendNode(0, {0, 0, 0});
  egp_SpatialGraph warped;
  warped.appendNode(0, {1, 2, 0});
  egp_SpatialGraph moved;
  moved.warpSimilarXY(square, reference, warped);
  EXPECT_EQ(moved.node(2).posE.x, 3);
  EXPECT_EQ(moved.node(2).posE.z, 1);
  reference.appendNode(1, {1, 0, 0});
  warped.appendNode(1, {1, 4, 0});  // a quarter turn, twice the size
  moved.warpSimilarXY(square, reference, warped);
  EXPECT_NEAR(moved.node(1).posE.x, 1, 1e-5);
  EXPECT_NEAR(moved.node(1).posE.y, 6, 1e-5);
  EXPECT_EQ(moved.node(1).posE.z, 0);
  warped.appendNode(2, {0, 0, 0});
  EXPECT_TOOLKIT_ERROR(moved.warpSimilarXY(square, reference, warped), "different topologies");
}

TEST(SpatialGraphTest, ImportsDepthsFromTheNearestPixels) {
  // Depth 8 at the corner (0, 0), 4 on the next ring, nothing elsewhere.
  eim_ByteImage depths(5, 5);
  depths.fill(0);
  depths.at(0, 0) = 8;
  depths.at(1, 0) = 4;
  egp_SpatialGraph graph;
  graph.appendNode(0, {0.9f, 0.2f, 7});  // on the 8: one pixel is enough
  graph.appendNode(1, {4, 4, 7});        // the rings reach (1, 0) and (0, 0) at distance 4
  graph.appendNode(2, {40, 40, 7});      // outside the picture
  graph.import(depths, 0.5f, 1);
  EXPECT_EQ(graph.node(0).posE.z, 4);
  EXPECT_EQ(graph.node(1).posE.z, 3);
  EXPECT_EQ(graph.node(2).posE.z, 0);
  graph.import(depths, 1, 2);
  EXPECT_EQ(graph.node(0).posE.z, 6);

  // Nodes at no pixel's place at all find no depth.
  egp_SpatialGraph lost;
  lost.appendNode(0, {NAN, 1, 7});
  lost.appendNode(1, {1, -1e20f, 7});
  lost.appendNode(2, {3e9f, 1, 7});
  lost.import(depths, 1, 1);
  for (const egp_SpatialNode& node : lost.nodes()) EXPECT_EQ(node.posE.z, 0);

  eim_FloatImage floats;
  floats.size(2, 2);
  floats.fill(1.5f);
  EXPECT_EQ(graph.import(floats, 2, 3).node(0).posE.z, 3);
  EXPECT_TOOLKIT_ERROR(graph.import(depths, 1, 0), "minAveragePixelsA < 1");
  eim_IntImage other;
  EXPECT_TOOLKIT_ERROR(graph.import(other, 1, 1), "unhandled image type: ");
}

TEST(SpatialGraphTest, EqualityToleratesRounding) {
  egp_SpatialGraph a = Square();
  egp_SpatialGraph b = Square();
  b.node(1).posE.x += 1e-5f;
  EXPECT_TRUE(a == b);
  b.node(1).posE.x += 1e-2f;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(egp_sim2D(a, a), egp_sim2D(Square(), Square()));
}

}  // namespace
}  // namespace pictor
