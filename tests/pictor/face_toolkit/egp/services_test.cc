#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/obj_graph.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

egp_SpatialGraph Graph(std::initializer_list<ets_Float3DVec> points, int firstId = 0) {
  egp_SpatialGraph graph;
  int id = firstId;
  for (const ets_Float3DVec& point : points) graph.appendNode(id++, point);
  return graph;
}

TEST(GraphServicesTest, SimilarityComparesCommonLandmarks) {
  const egp_SpatialGraph square = Graph({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  EXPECT_FLOAT_EQ(egp_sim2D(square, square), 1);
  EXPECT_EQ(egp_sim2D(square, Graph({{0, 0, 0}, {1, 1, 0}}, 10)), 0);

  // Moving every node by the radius halves the similarity: s / (d + s) with d = s.
  egp_SpatialGraph moved = square;
  moved.translate2D({2 * std::sqrt(2.0f), 0});
  EXPECT_NEAR(egp_sim2D(square, moved), 0.5, 1e-6);

  // Negative ids and nodes without flags never count.
  egp_SpatialGraph hidden = square;
  hidden.node(0).idE = -1;
  hidden.node(1).bfE = 0;
  hidden.node(2).bfE = 0;
  EXPECT_EQ(egp_sim2D(hidden, square), 0);

  EXPECT_TOOLKIT_ERROR(egp_StdGraphMetric().sim(square, egp_RawGraph()),
                       "both graphs must be egp_SpatialGraph");

  // Called as a function, a metric is its sim.
  const egp_StdGraphMetric standard;
  const egp_GraphMetric& metric = standard;
  EXPECT_NEAR(metric(square, moved), 0.5, 1e-6);
  EXPECT_TOOLKIT_ERROR(metric(square, egp_RawGraph()), "both graphs must be egp_SpatialGraph");
}

TEST(GraphServicesTest, TransformMatrixCompletesPlanarTargets) {
  const ert_TmplArr<ets_Float3DVec> points{{0, 0, 1}, {1, 0, 0}, {0, 2, 0}, {1, 1, 3}};
  const ets_Float3DMat same = egp_transformMat(points, points, false);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(same.m[i][j], i == j, 1e-5);
  }

  // A mirrored plane: the completed scale is negative.
  ert_TmplArr<ets_Float3DVec> flat = points;
  for (ets_Float3DVec& point : flat) point = {-point.x, point.y, 0};
  const ets_Float3DMat completed = egp_transformMat(points, flat, true);
  EXPECT_NEAR(completed.m[2][2], -1, 1e-5);
  EXPECT_NEAR(completed.m[0][0], -1, 1e-5);
  EXPECT_TOOLKIT_ERROR(egp_transformMat(points, ert_TmplArr<ets_Float3DVec>(2), false),
                       "position arrays have different size");
}

TEST(GraphServicesTest, RigidFitAndSpatialMapRefuseWhatTheyLack) {
  const egp_SpatialGraph graph = Graph({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
  egp_StdRigidFit fit = Parse<egp_StdRigidFit>("egp_StdRigidFit 1.00");
  EXPECT_FALSE(fit.limitSrcToXYE || fit.limitDstToXYE);
  fit.limitSrcToXYE = true;
  EXPECT_TOOLKIT_ERROR(fit.alt(graph, graph), "limitSrcToXYE && !limitDstToXYE is not implemented");
  fit.limitDstToXYE = true;
  const ets_Float3DAlt identity = fit.alt(graph, graph);
  EXPECT_TRUE(identity.mat == ets_Float3DMat::identity());
  EXPECT_TRUE(fit == egp_StdRigidFit());

  egp_SpatialGraph out;
  EXPECT_TOOLKIT_ERROR(egp_SpatialMap().map(egp_RawGraph(), out),
                       "const:\nMapping egp_RawGraph -> egp_SpatialGraph not implemented in "
                       "egp_SpatialMap");
  EXPECT_TOOLKIT_ERROR(egp_SpatialMap().map(static_cast<const egp_Graph&>(graph), out),
                       "Function is not implemented in egp_SpatialMap");
}

TEST(ObjGraphTest, NodesCarryTheirOwnObjects) {
  egp_ObjGraph graph;
  graph.appendNode();
  EXPECT_TRUE(graph.node(0).objectE.empty());
  graph.genericObjectE = ebs_IntObj(5);
  graph.appendNode();
  ASSERT_FALSE(graph.node(1).objectE.empty());
  EXPECT_NE(graph.node(1).objectE.get(), graph.genericObjectE.get());

  egp_ObjGraph copy;
  copy.copy(graph);
  EXPECT_NE(copy.node(1).objectE.get(), graph.node(1).objectE.get());
  EXPECT_TRUE(copy == graph);

  // A plain graph of the same topology leaves the objects where they are.
  egp_SpatialGraph plain = Graph({{1, 1, 0}, {2, 2, 0}});
  copy = plain;
  EXPECT_FALSE(copy.node(1).objectE.empty());
  EXPECT_EQ(copy.node(1).posE.x, 2);
  EXPECT_TRUE(copy == plain);

  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_TRUE(Parse<egp_ObjGraph>(Written(graph, type)) == graph);
  }
  const auto old = Parse<egp_ObjGraph>(
      "egp_ObjGraph 1.00 raw tag = r\nspatial tag = s\nobj tag = o\nprincipal matrix = "
      "ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) ) number of nodes = 0 number of "
      "edges = 0");
  EXPECT_EQ(old.objTagE, "o");
}

}  // namespace
}  // namespace pictor
