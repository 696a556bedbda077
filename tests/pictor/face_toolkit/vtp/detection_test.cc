#include "pictor/face_toolkit/vtp/detection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

ebs_IntArr ids(std::initializer_list<int32_t> values) { return ebs_IntArr(values); }

// A detection's class test sees only the class: any detection, or a derived one, is equal, and so
// is any detector.
TEST(DetectionTest, EqualsAnyDetectionWhateverItMeasured) {
  vtp_Detection measured;
  measured.init(ids({4, 7}));
  measured.add(0, 1, 2, 1, 0, 1);
  EXPECT_TRUE(measured == vtp_Detection());
  EXPECT_FALSE(measured == ebs_IntArr());
}

TEST(DetectionTest, CountersFollowTheMeasurements) {
  vtp_Detection detection;
  detection.init(ids({4, 7}));
  detection.add(1, 1, 2, 1, 0, 1);
  EXPECT_EQ(detection.positionsE, 1);
  detection.add(1, 3, 4, 1, 0, 1);
  EXPECT_EQ(detection.positionsE, 1);
  EXPECT_EQ(detection.detectionsE, 2);

  detection.remove(4);  // no measurements: nothing changes
  EXPECT_EQ(detection.detectionsE, 2);
  detection.remove(99);
  detection.remove(7);
  EXPECT_EQ(detection.detectionsE, 0);
  EXPECT_EQ(detection.positionsE, 0);
}

TEST(DetectionTest, GraphMeasurementsAreIsotropic) {
  egp_SpatialGraph graph;
  graph.appendNode(7, {10, 20, 0});
  graph.appendNode(5, {1, 1, 0});  // not a slot
  vtp_Detection detection;
  detection.init(ids({4, 7}), graph, 2);
  ASSERT_EQ(detection.detArrE[1].size(), 5);
  EXPECT_EQ(detection.detArrE[1][2], 0.25f);
  EXPECT_EQ(detection.detArrE[1][3], 0);
  EXPECT_EQ(detection.positionsE, 1);

  // A deviation of 0 counts, but weighs nothing.
  detection.init(ids({4, 7}), graph, 0);
  EXPECT_EQ(detection.detectionsE, 1);
  ets_FloatMat sum(6, 6);
  detection.precisionSum3D(sum);
  EXPECT_EQ(sum[3][3], 0);
}

TEST(DetectionTest, CovariancesAreInverted) {
  vtp_Detection detection;
  detection.init(ids({1}));
  detection.addCovariance(0, 5, 6, 4, 0, 1);
  EXPECT_EQ(detection.detArrE[0][2], 0.25f);
  EXPECT_EQ(detection.detArrE[0][3], 0);
  EXPECT_EQ(detection.detArrE[0][4], 1);
  detection.addCovariance(0, 5, 6, 1, 1, 1);  // singular
  EXPECT_EQ(detection.detectionsE, 1);
}

TEST(DetectionTest, MirrorTwiceRestoresAndTransformMovesPrecision) {
  vtp_Detection detection;
  detection.init(ids({1}));
  detection.add(0, 3, 4, 2, 0.5f, 1);
  detection.mirror(10);
  EXPECT_EQ(detection.detArrE[0][0], 7);
  EXPECT_EQ(detection.detArrE[0][3], -0.5f);
  detection.mirror(10);
  EXPECT_EQ(detection.detArrE[0][0], 3);
  EXPECT_EQ(detection.detArrE[0][3], 0.5f);

  // Doubling distances quarters the precision.
  detection.transform(ets_Float2DAlt({1, 0}, ets_Float2DMat::scaling(2)));
  EXPECT_EQ(detection.detArrE[0][0], 7);
  EXPECT_FLOAT_EQ(detection.detArrE[0][2], 0.5f);
  EXPECT_FLOAT_EQ(detection.detArrE[0][4], 0.25f);
}

TEST(DetectionTest, MergesByIdAndRenames) {
  vtp_Detection a;
  a.init(ids({1, 2}));
  a.add(0, 1, 1, 1, 0, 1);
  vtp_Detection b;
  b.init(ids({2, 1}));
  b.add(0, 5, 5, 1, 0, 1);
  b.add(1, 6, 6, 1, 0, 1);
  a.add(b);
  EXPECT_EQ(a.detArrE[0].size(), 10);
  EXPECT_EQ(a.detArrE[0][5], 6);
  EXPECT_EQ(a.detArrE[1][0], 5);
  EXPECT_EQ(a.detectionsE, 3);
  EXPECT_EQ(a.positionsE, 2);

  ebs_ObjectISet map;
  map.set(1, ebs_IntObj(2));
  map.set(2, ebs_IntObj(1));
  a.mapIds(map);
  EXPECT_EQ(a.idArrE[0], 2);
  EXPECT_EQ(a.idArrE[1], 1);
}

TEST(DetectionTest, SumsAddressTheSlots) {
  vtp_Detection detection;
  detection.init(ids({1, 2}));
  detection.add(1, 2, 3, 1, 0.5f, 3);
  detection.add(1, 4, 1, 1, 0, 1);
  ets_FloatMat mat(6, 6);
  detection.precisionSum3D(mat);
  EXPECT_EQ(mat[3][3], 2);
  EXPECT_EQ(mat[3][4], 0.5f);
  EXPECT_EQ(mat[4][3], 0.5f);
  EXPECT_EQ(mat[4][4], 4);
  ets_FloatVec vec;
  vec.size(6);
  detection.weightedPosSum3D(vec);
  EXPECT_EQ(vec[3], 2 + 1.5f + 4);
  EXPECT_EQ(vec[4], 1 + 9 + 1);

  ets_FloatMat iso(2, 2);
  detection.isoPrecisionSum(iso);
  EXPECT_EQ(iso[1][1], 3);
  ets_FloatVec xs;
  ets_FloatVec ys;
  detection.isoWeightedPosSum(xs, ys);
  EXPECT_EQ(xs[1], 2 * 2 + 4);
  EXPECT_EQ(ys[1], 2 * 3 + 1);
}

// Each slot's weighted positions are summed first and added to the vector once: two halves of
// the vector's last place survive together where one at a time each rounds away.
TEST(DetectionTest, WeightedPositionsAreAddedAsOneSlotSum) {
  const float half = std::ldexp(1.0f, -24);
  vtp_Detection detection;
  detection.init(ids({1}));
  detection.add(0, half, half, 1, 0, 1);
  detection.add(0, half, half, 1, 0, 1);
  ets_FloatVec vec;
  vec.size(3);
  vec[0] = 1;
  vec[1] = 1;
  detection.weightedPosSum3D(vec);
  EXPECT_EQ(vec[0], 1 + 2 * half);
  EXPECT_EQ(vec[1], 1 + 2 * half);
}

TEST(DetectionTest, StreamsAndRefusesOthers) {
  vtp_Detection detection;
  detection.init(ids({3}));
  detection.add(0, 1, 2, 3, 4, 5);
  const auto read = Parse<vtp_Detection>(TextOf(detection));
  EXPECT_EQ(read.detArrE[0][4], 5);
  EXPECT_EQ(read.detectionsE, 1);
  EXPECT_EQ(Parse<vtp_Detection>(BinaryOf(detection)).idArrE[0], 3);
  EXPECT_NE(TextOf(detection).find("detections = 1"), std::string::npos);

  EXPECT_TOOLKIT_ERROR(vtp_Detector().process(eim_ByteImage(), egp_SpatialGraph(), detection),
                       "Function is not available in vtp_Detector");
}

}  // namespace
}  // namespace pictor
