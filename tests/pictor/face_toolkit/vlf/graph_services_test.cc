// The merger of two landmark graphs and the pose from two fitted model landmarks.
#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vlf/graph_merger.h"
#include "pictor/face_toolkit/vlf/pose_estimator.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

egp_SpatialGraph Graph(std::initializer_list<std::pair<int32_t, ets_Float3DVec>> nodes) {
  egp_SpatialGraph graph;
  for (const auto& [id, position] : nodes) graph.appendNode(id, position);
  return graph;
}

ebs_IntArr Ids(std::initializer_list<int32_t> ids) {
  ebs_IntArr arr;
  for (const int32_t id : ids) arr.append(id);
  return arr;
}

TEST(SelectiveGraphMerger, TakesChosenLandmarksAndBlendsTheShared) {
  egp_SpatialGraph first = Graph({{1, {0, 0, 0}}, {2, {10, 0, 0}}, {3, {0, 10, 0}}});
  first.principalMatE = ets_Float3DMat::scaling(2);
  egp_SpatialGraph second =
      Graph({{4, {5, 5, 5}}, {2, {20, 10, 0}}, {7, {1, 1, 1}}, {5, {3, 3, 3}}});
  vlf_SelectiveGraphMerger merger;
  merger.idArr1E = Ids({3, 2, 5, 9});
  merger.idArr2E = Ids({2, 5, 4});
  merger.matBalanceE = 0.25f;
  merger.nodeBalanceE = 0.5f;
  const egp_SpatialGraph merged = merger.merge(first, second);

  // The first graph's chosen nodes in its order, 2 halfway; then the second's others in its order;
  // 5 is chosen from the first graph but missing there, so the second supplies it.
  const std::vector<std::pair<int32_t, ets_Float3DVec>> expected = {
      {2, {15, 5, 0}}, {3, {0, 10, 0}}, {4, {5, 5, 5}}, {5, {3, 3, 3}}};
  ASSERT_EQ(merged.nodeCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(merged.node(i).idE, expected[i].first) << i;
    EXPECT_EQ(merged.node(i).posE, expected[i].second) << i;
  }
  EXPECT_FLOAT_EQ(merged.principalMatE.m[0][0], 0.75f * 2 + 0.25f);
  EXPECT_FLOAT_EQ(merged.principalMatE.m[0][1], 0);

  // Without choices only the blended matrix remains; a node balance of 1 takes the second's place.
  vlf_SelectiveGraphMerger none;
  none.matBalanceE = 1;
  const egp_SpatialGraph empty = none.merge(first, second);
  EXPECT_EQ(empty.nodeCount(), 0);
  EXPECT_EQ(empty.principalMatE.m[0][0], 1);
  merger.nodeBalanceE = 1;
  merger.merge(first, second, first);  // into one of its inputs
  EXPECT_EQ(first.findNode(2)->posE, ets_Float3DVec(20, 10, 0));
}

TEST(SelectiveGraphMerger, TextFieldsAreEachOptional) {
  vlf_SelectiveGraphMerger merger;
  merger.idArr1E = Ids({4});
  merger.nodeBalanceE = 0.125f;
  const std::string text = TextOf(merger);
  EXPECT_NE(text.find("node balance = 0.125"), std::string::npos) << text;
  const auto read = Parse<vlf_SelectiveGraphMerger>(text);
  EXPECT_EQ(read.idArr1E[0], 4);
  EXPECT_EQ(read.nodeBalanceE, 0.125f);
  const auto partial = Parse<vlf_SelectiveGraphMerger>(text.substr(0, text.find("id arr 2")) +
                                                       "node balance = 0.25\n");
  EXPECT_EQ(partial.idArr1E.size(), 1);
  EXPECT_EQ(partial.nodeBalanceE, 0.25f);
  EXPECT_EQ(partial.matBalanceE, 0);
}

// A flat face model: eyes, nose and mouth.
egp_SpatialGraph Model() {
  return Graph({{0, {-10, 0, 0}}, {1, {10, 0, 0}}, {2, {0, 8, 0}}, {3, {0, 16, 0}}});
}

egp_SpatialGraph Observed(float scale, float x, float y) {
  egp_SpatialGraph graph = Model();
  graph.scale(scale, ets_Float3DVec(), graph);
  graph.translate3D(ets_Float3DVec(x, y, 0));
  return graph;
}

void ExpectRows(const ets_Float3DMat& mat, const ets_Float3DMat& expected) {
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(mat.m[r][c], expected.m[r][c], 1e-4) << r << c;
  }
}

TEST(TwoPointPoseEstimator, TakesTheDirectionBetweenTheFittedLandmarks) {
  vlf_TwoPointPoseEstimator estimator;
  estimator.graph1E = Model();
  estimator.graph2E = Model();
  ets_Float3DMat pose;

  // One landmark twice: no direction at all.
  estimator.id1E = estimator.id2E = 2;
  estimator.process(Observed(2, 50, 40), pose);
  ExpectRows(pose, ets_Float3DMat());

  // Frontal: the direction lies in the image plane.
  estimator.id1E = 0;
  estimator.id2E = 2;  // (10, 8) apart in the model
  estimator.process(Observed(2, 50, 40), pose);
  const float dx = 10 / std::sqrt(164.0f), dy = 8 / std::sqrt(164.0f);
  ExpectRows(pose, {0, 0, -dx, 0, 0, -dy, dx, dy, 0});

  // A second model with a landmark in front of the first's: depth alone, the identity.
  egp_SpatialGraph deep = Model();
  deep.appendNode(9, {-10, 0, 7});
  estimator.graph2E = deep;
  estimator.id2E = 9;
  for (const bool spheric : {false, true}) {
    estimator.sphericZCorrectionE = spheric;
    estimator.process(Observed(2, 50, 40), pose);
    ExpectRows(pose, ets_Float3DMat::identity());
  }

  // The spheric correction puts back the depth that keeps the model distance, at the fit's scale:
  // (3, 0, 4) apart in the model, (6, 0) apart in the image at scale 2, so 8 deep.
  deep.appendNode(8, {-7, 0, 4});
  estimator.graph2E = deep;
  estimator.id2E = 8;
  estimator.process(Observed(2, 50, 40), pose);
  ExpectRows(pose, {0.8f, 0, -0.6f, 0, 0.8f, 0, 0.6f, 0, 0.8f});
}

TEST(TwoPointPoseEstimator, RefusesMissingModels) {
  vlf_TwoPointPoseEstimator estimator;
  ets_Float3DMat pose;
  estimator.graph1E = Model();
  EXPECT_TOOLKIT_ERROR(estimator.process(Observed(1, 0, 0), pose), "missing or incorrect graph 2");
  estimator.graph2E = ebs_IntArr();
  EXPECT_TOOLKIT_ERROR(estimator.process(Observed(1, 0, 0), pose), "missing or incorrect graph 2");
  estimator.graph1E.release();
  EXPECT_TOOLKIT_ERROR(estimator.process(Observed(1, 0, 0), pose), "missing or incorrect graph 1");
  estimator.graph1E = estimator.graph2E = Model();
  estimator.id2E = 9;
  EXPECT_TOOLKIT_ERROR(estimator.process(Observed(1, 0, 0), pose), "graph 2 has no node with id 9");

  estimator.sphericZCorrectionE = true;
  const auto read = Parse<vlf_TwoPointPoseEstimator>(TextOf(estimator));
  EXPECT_EQ(read.id2E, 9);
  EXPECT_TRUE(read.sphericZCorrectionE);
  EXPECT_NE(read.graph1E.as<egp_SpatialGraph>(), nullptr);
  EXPECT_NE(TextOf(estimator).find("spheric z correction = "), std::string::npos);
}

}  // namespace
}  // namespace pictor
