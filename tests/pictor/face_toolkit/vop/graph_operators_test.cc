#include <gmock/gmock.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/vop/eigen_shape_map.h"
#include "pictor/face_toolkit/vop/insert_nodes_graph_op.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

egp_SpatialGraph Graph(const ets_FloatVec& shape) {
  egp_SpatialGraph graph;
  for (int32_t i = 0; 2 * i < shape.size(); ++i) {
    graph.appendNode(i, {shape[2 * i], shape[2 * i + 1], 0});
  }
  return graph;
}

// A rotation by 30 degrees, a scaling by 2 and a shift.
ets_FloatVec Moved(const ets_FloatVec& shape) {
  const double c = 2 * std::cos(M_PI / 6);
  const double s = 2 * std::sin(M_PI / 6);
  ets_FloatVec moved(shape.size());
  for (int32_t i = 0; i < shape.size(); i += 2) {
    moved[i] = c * shape[i] - s * shape[i + 1] + 5;
    moved[i + 1] = s * shape[i] + c * shape[i + 1] - 3;
  }
  return moved;
}

void ExpectPositions(const egp_SpatialGraph& graph, const ets_FloatVec& shape) {
  ASSERT_EQ(graph.nodeCount() * 2, shape.size());
  for (int32_t i = 0; i < graph.nodeCount(); ++i) {
    EXPECT_EQ(graph.node(i).idE, i);
    EXPECT_NEAR(graph.node(i).posE.x, shape[2 * i], 1e-4) << i;
    EXPECT_NEAR(graph.node(i).posE.y, shape[2 * i + 1], 1e-4) << i;
    EXPECT_EQ(graph.node(i).posE.z, 0);
  }
}

// A square and a complete basis of the shapes it can take in the plane: first its shifts, its
// scaling and its turn, which alignment undoes, then two deformations that alignment keeps.
struct SquareModel {
  SquareModel() {
    const float h = 0.5f;
    const float q = 0.25f * std::sqrt(0.5f);
    map.avgE = {0, 0, 4, 0, 4, 4, 0, 4};
    map.refGraphE = Graph(map.avgE);
    map.eigenMatE = {{h, 0, h, 0, h, 0, h, 0},
                     {0, h, 0, h, 0, h, 0, h},
                     {-2 * q, -2 * q, 2 * q, -2 * q, 2 * q, 2 * q, -2 * q, 2 * q},
                     {2 * q, -2 * q, 2 * q, 2 * q, -2 * q, 2 * q, -2 * q, -2 * q},
                     {h, 0, -h, 0, h, 0, -h, 0},
                     {0, h, 0, -h, 0, h, 0, -h}};
  }
  vop_EigenShapeMap map;
};

TEST(EigenShapeMap, KeepsTheLeadingEigenShapesInTheInputsFrame) {
  SquareModel model;
  const ets_FloatVec deformed =
      model.map.avgE + model.map.eigenMatE[4] * 0.3f + model.map.eigenMatE[5] * 0.2f;
  egp_SpatialGraph output;

  model.map.map(Graph(Moved(model.map.avgE)), output);
  ExpectPositions(output, Moved(model.map.avgE));

  // With every shape kept, the input comes back; without the deformations, the moved square.
  for (const int32_t all : {-1, 0, 6}) {
    model.map.subDimE = all;
    model.map.map(Graph(Moved(deformed)), output);
    ExpectPositions(output, Moved(deformed));
  }
  model.map.subDimE = 4;
  model.map.map(Graph(Moved(deformed)), output);
  ExpectPositions(output, Moved(model.map.avgE));
}

TEST(EigenShapeMap, StoresItsModelAndRefusesAMeanOfTheWrongSize) {
  SquareModel model;
  model.map.subDimE = 1;
  const auto read = Parse<vop_EigenShapeMap>(TextOf(model.map));
  EXPECT_EQ(TextOf(read), TextOf(model.map));
  EXPECT_EQ(Parse<vop_EigenShapeMap>(BinaryOf(model.map)).subDimE, 1);

  model.map.avgE = {0, 0};
  egp_SpatialGraph output;
  EXPECT_THROW(model.map.map(model.map.refGraphE, output), ert_Error);
}

ebs_ObjectISet Weights(std::initializer_list<std::pair<int64_t, double>> weights) {
  ebs_ObjectISet set;
  for (const auto& [id, weight] : weights) set.set(id, ebs_DoubleObj(weight));
  return set;
}

TEST(InsertNodesGraphOp, PlacesNodesAtWeightedSumsAndMovesThemWhenPresent) {
  vop_InsertNodesGraphOp op;
  op.nodeParamE.set(101, Weights({{100, 1}, {2, 1}}));  // built from the node before it
  op.nodeParamE.set(100, Weights({{1, 0.5}, {2, 0.5}}));
  egp_SpatialGraph graph;
  graph.appendNode(1, {0, 0, 0});
  graph.appendNode(2, {2, 4, 6});

  op.apply(graph);
  ASSERT_EQ(graph.nodeCount(), 4);
  EXPECT_EQ(graph.node(2).idE, 100);
  EXPECT_EQ(graph.node(2).posE, ets_Float3DVec(1, 2, 3));
  EXPECT_EQ(graph.node(3).idE, 101);
  EXPECT_EQ(graph.node(3).posE, ets_Float3DVec(3, 6, 9));

  graph.node(1).posE = {4, 0, 0};
  op.apply(graph);
  EXPECT_EQ(graph.nodeCount(), 4);
  EXPECT_EQ(graph.node(2).posE, ets_Float3DVec(2, 0, 0));

  op.nodeParamE.set(102, Weights({{7, 1}}));
  EXPECT_TOOLKIT_ERROR(op.apply(graph), "node id 7 of the weights is not in the graph");
  op.nodeParamE.set(102, ebs_FloatObj(1));
  EXPECT_THROW(op.apply(graph), ert_Error);
}

TEST(InsertNodesGraphOp, ReadsPlainWeightsFromItsTextForm) {
  const auto op = Parse<vop_InsertNodesGraphOp>(
      "vop_InsertNodesGraphOp 1.00 { node param = ebs_ObjectISet 1.00 { 100 = ebs_ObjectISet 1.00 "
      "interpret { 1 = 0.25 2 = 3 } } }");
  egp_SpatialGraph graph;
  graph.appendNode(1, {4, 0, 0});
  graph.appendNode(2, {0, 1, 0});
  egp_SpatialGraph output;
  op.apply(graph, output);
  ASSERT_EQ(output.nodeCount(), 3);
  EXPECT_EQ(output.node(2).posE, ets_Float3DVec(1, 3, 0));
  EXPECT_EQ(graph.nodeCount(), 2);
  EXPECT_EQ(BinaryOf(Parse<vop_InsertNodesGraphOp>(TextOf(op))), BinaryOf(op));
}

TEST(InsertNodesGraphOp, TakesTheParametersOfAnotherThroughTheOperatorInterface) {
  vop_InsertNodesGraphOp source;
  source.nodeParamE.set(100, Weights({{1, 0.5}}));
  vop_InsertNodesGraphOp target;
  egp_GraphOperator& through = target;
  through = source;
  ASSERT_EQ(target.nodeParamE.size(), 1);
  EXPECT_EQ(target.nodeParamE.key(0), 100);

  egp_GraphOperator other;
  EXPECT_TOOLKIT_ERROR(through = other,
                       "cannot convert class 'egp_GraphOperator&' into "
                       "'vop_InsertNodesGraphOp&'");
}

}  // namespace
}  // namespace pictor
