#include "pictor/face_toolkit/epi/pose_estimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr float kDegree = 3.14159265f / 180;

// A model of six landmarks, not all in one plane, with ids 10 to 15.
egp_SpatialGraph Model() {
  egp_SpatialGraph model;
  const ets_Float3DVec points[] = {{0, 0, 0},    {40, 0, 5},  {20, 30, 10},
                                   {10, 50, -8}, {35, 45, 3}, {20, 15, 25}};
  for (int32_t i = 0; i < 6; ++i) model.appendNode(10 + i, points[i]);
  return model;
}

// Turns about x (tilt), then y (pan), then z (roll).
ets_Float3DMat Turn(float tilt, float pan, float roll) {
  const auto c = [](float a) { return std::cos(a * kDegree); };
  const auto s = [](float a) { return std::sin(a * kDegree); };
  const ets_Float3DMat x(1, 0, 0, 0, c(tilt), -s(tilt), 0, s(tilt), c(tilt));
  const ets_Float3DMat y(c(pan), 0, s(pan), 0, 1, 0, -s(pan), 0, c(pan));
  const ets_Float3DMat z(c(roll), -s(roll), 0, s(roll), c(roll), 0, 0, 0, 1);
  return z * y * x;
}

// The model seen through the pose, orthographically, shifted to (100, 80).
egp_SpatialGraph Seen(const ets_Float3DMat& pose) {
  egp_SpatialGraph seen;
  const egp_SpatialGraph model = Model();
  for (const egp_SpatialNode& node : model.nodes()) {
    const ets_Float3DVec p = pose * node.posE;
    seen.appendNode(node.idE, {p.x + 100, p.y + 80, 0});
  }
  return seen;
}

epi_PoseEst Estimator() {
  epi_PoseEst estimator;
  estimator.referenceGraphE = Model();
  estimator.triangleArrE.append({0, 1, 2});
  estimator.triangleArrE.append({1, 3, 4});
  estimator.triangleArrE.append({0, 4, 5});
  return estimator;
}

const ets_Float3DMat& PoseIn(const epi_CommonDCR& carrier) {
  return carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMatE;
}

void ExpectRows(const ets_Float3DMat& actual, const ets_Float3DMat& expected, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 2e-3) << r << c;
  }
}

epi_CommonDCR CarrierWith(const egp_SpatialGraph& graph) {
  epi_CommonDCR carrier;
  carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH) = graph;
  carrier.approved(true);
  return carrier;
}

TEST(PoseEstTest, RecoversAScaledTurnFromAnExactProjection) {
  const struct { float tilt, pan, roll; } cases[] = {{0, 0, 30}, {15, -20, 30}, {-25, 35, -10}};
  for (const auto& turn : cases) {
    SCOPED_TRACE(::testing::Message() << turn.tilt << " " << turn.pan << " " << turn.roll);
    const ets_Float3DMat pose = 2.0f * Turn(turn.tilt, turn.pan, turn.roll);
    epi_CommonDCR carrier = CarrierWith(Seen(pose));
    const epi_PoseEst estimator = Estimator();
    estimator.in(carrier);
    EXPECT_TRUE(estimator.found());
    ExpectRows(PoseIn(carrier), pose, 3);
  }
}

TEST(PoseEstTest, MatchesTheNodesOfEveryGraphAnew) {
  const epi_PoseEst estimator = Estimator();
  epi_CommonDCR first = CarrierWith(Seen(2.0f * Turn(0, 0, 30)));
  estimator.in(first);
  // The next face has the same number of nodes, in another order and with one id unknown to
  // the model: the first graph's map would pair the wrong nodes.
  const ets_Float3DMat pose = 1.5f * Turn(10, 20, -15);
  const egp_SpatialGraph seen = Seen(pose);
  egp_SpatialGraph shuffled;
  for (int32_t i = seen.nodeCount() - 1; i > 0; --i) shuffled.appendNode() = seen.node(i);
  shuffled.appendNode(99, {0, 0, 0});
  epi_CommonDCR second = CarrierWith(shuffled);
  estimator.in(second);
  EXPECT_TRUE(estimator.found());
  ExpectRows(PoseIn(second), pose, 3);
}

TEST(PoseEstTest, KeepsTheTrianglesOfItsFirstRunWhenNewParametersAreRead) {
  epi_PoseEst estimator = Estimator();
  epi_CommonDCR first = CarrierWith(Seen(2.0f * Turn(0, 0, 30)));
  estimator.in(first);
  // New parameters name a node that the model lacks; the prepared triangles stay in use.
  epi_PoseEst changed = Estimator();
  changed.triangleArrE.size(0);
  changed.triangleArrE.append({0, 9, 2});
  const std::string text = TextOf(changed);
  esm_InMemStream in(text);
  in >> estimator;
  ASSERT_EQ(estimator.triangleArrE.size(), 1);
  const ets_Float3DMat pose = 1.5f * Turn(10, 20, -15);
  epi_CommonDCR second = CarrierWith(Seen(pose));
  estimator.in(second);
  EXPECT_TRUE(estimator.found());
  ExpectRows(PoseIn(second), pose, 3);
}

TEST(PoseEstTest, JudgesByTheNodesThatShareABitWithEachMask) {
  // Every node carries both flags, one for each mask: all of them form triangles and judge.
  const ets_Float3DMat pose = 2.0f * Turn(15, -20, 30);
  egp_SpatialGraph seen = Seen(pose);
  for (egp_SpatialNode& node : seen.nodes()) node.bfE = 0x3;
  epi_CommonDCR carrier = CarrierWith(seen);
  epi_PoseEst estimator = Estimator();
  estimator.selectGroupMaskE = 0x1;
  estimator.evaluationGroupMaskE = 0x2;
  estimator.in(carrier);
  EXPECT_TRUE(estimator.found());
  ExpectRows(PoseIn(carrier), pose, 3);
}

TEST(PoseEstTest, FitsLinearlyWhenNoTriangleIsSeen) {
  const ets_Float3DMat pose = 2.0f * Turn(10, 20, 30);
  egp_SpatialGraph seen = Seen(pose);
  seen.node(0).idE = 20;  // the model's node 0 is missing, and with it every triangle
  seen.node(4).idE = 24;
  epi_CommonDCR carrier = CarrierWith(seen);
  const epi_PoseEst estimator = Estimator();
  estimator.in(carrier);
  EXPECT_FALSE(estimator.found());
  ExpectRows(PoseIn(carrier), pose, 2);  // four nodes fix the image rows exactly
}

TEST(PoseEstTest, AveragesTheSolutionsWithinTheDeviation) {
  const ets_Float3DMat pose = 2.0f * Turn(0, 0, 30);
  epi_CommonDCR carrier = CarrierWith(Seen(pose));
  epi_PoseEst estimator = Estimator();
  estimator.maxAverageNodeDeviationE = 0.5f;  // only the true solutions are this close
  estimator.in(carrier);
  EXPECT_TRUE(estimator.found());
  ExpectRows(PoseIn(carrier), pose, 3);
  // Far above every deviation, the mirror solutions count too; all have the same scale.
  estimator.maxAverageNodeDeviationE = 1e6f;
  estimator.in(carrier);
  for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(PoseIn(carrier).column(c).norm(), 2, 1e-3);
}

// Records the dots of the nodes and the end of each drawing.
class DotRecorder : public egr_Graphics {
 public:
  int32_t width() const override { return 200; }
  int32_t height() const override { return 200; }
  void setColor(int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) const override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) const override {}
  void drawMarker(int32_t, int32_t, int32_t) const override {}
  void drawCircle(int32_t, int32_t, int32_t) const override {}
  void drawDot(int32_t x, int32_t y, int32_t) const override { ++dots; }
  void drawBitmap(const egr_Bitmap&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) const override {}
  void flush() const override { ++flushes; }

  mutable int32_t dots = 0;
  mutable int32_t flushes = 0;
};

TEST(PoseEstTest, PaintsTheGraphIntoAnAttachedSurface) {
  epi_CommonDCR carrier = CarrierWith(Seen(2.0f * Turn(0, 0, 30)));
  epi_PoseEst estimator = Estimator();
  const auto surface = ert_make<DotRecorder>();
  estimator.graphics(egr_GraphicsPtr(surface));
  estimator.in(carrier);
  EXPECT_EQ(surface->dots, 6);
  EXPECT_EQ(surface->flushes, 1);
}

TEST(PoseEstTest, RefusesBadModelsAndTriangles) {
  epi_CommonDCR carrier = CarrierWith(Seen(Turn(0, 0, 0)));
  EXPECT_NE(ErrorOf([&] {
              epi_PoseEst().in(carrier);
            }).find("no reference graph specified, or file '' not accessible"),
            std::string::npos);

  epi_PoseEst outside = Estimator();
  outside.triangleArrE.append({0, 9, 2});
  EXPECT_NE(ErrorOf([&] { outside.in(carrier); })
                .find("linearRansacInit() const: triangle 3 names node 9 of a reference graph "
                      "with 6 nodes"),
            std::string::npos);

  epi_PoseEst collinear = Estimator();
  egp_SpatialGraph model = Model();
  model.appendNode(16, {40, 0, 0});
  model.appendNode(17, {80, 0, 0});  // on the line through nodes 0 and 16
  collinear.referenceGraphE = model;
  collinear.triangleArrE.append({0, 6, 7});
  EXPECT_NE(ErrorOf([&] { collinear.in(carrier); })
                .find("cannot compute transformation into image plane because vectors are "
                      "colinear"),
            std::string::npos);

  epi_PoseEst empty = Estimator();
  empty.triangleArrE.size(0);
  EXPECT_NE(ErrorOf([&] {
              empty.in(carrier);
            }).find("cannot apply RANSAC algorithm because triangle array is empty"),
            std::string::npos);

  epi_PoseEst elsewhere = Estimator();
  elsewhere.outGraphIdE = epi_USER1;
  EXPECT_NE(ErrorOf([&] {
              elsewhere.in(carrier);
            }).find("cannot write result to graph object of type 'epi_USER1'"),
            std::string::npos);
}

TEST(PoseEstTest, StreamsRoundTripAndOldDataDropsTheThreshold) {
  epi_PoseEst estimator = Estimator();
  estimator.maxAverageNodeDeviationE = 3;
  estimator.evaluationGroupMaskE = 0x10;
  const std::string text = TextOf(estimator);
  EXPECT_NE(text.find("epi_PoseEst version =            2.02 \n"), std::string::npos);
  for (const std::string& bytes : {text, BinaryOf(estimator)}) {
    const auto back = Parse<epi_PoseEst>(bytes);
    EXPECT_EQ(back.triangleArrE.size(), 3);
    EXPECT_EQ(back.maxAverageNodeDeviationE, 3);
    EXPECT_EQ(back.evaluationGroupMaskE.word(), 0x10u);
    EXPECT_EQ(back.referenceGraphE.object<egp_SpatialGraph>().nodeCount(), 6);
    EXPECT_TRUE(back.processApprovedOnlyE);
  }
  std::string old = text;
  old.replace(old.find("2.02"), 4, "2.01");
  old.insert(old.find("maximal average"), "trafo threshold = 0.5\n");
  EXPECT_EQ(Parse<epi_PoseEst>(old).maxAverageNodeDeviationE, 3);
}

}  // namespace
}  // namespace pictor
