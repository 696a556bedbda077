#include "pictor/face_toolkit/vin/int8_net_detector.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vin/net.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A network of 32 x 32 inputs whose map of two interleaved 32 x 32 channels is off (-2) but for
// the listed map columns and rows, which are at 1.
class BlobNet : public vin_Int8Net {
  EBS_CLASS(BlobNet, vin_Int8Net);

 public:
  BlobNet() = default;
  const vin_ImageSize& fArea() const override { return inE; }
  const vin_ImageSize& rArea() const override { return outE; }
  using vin_Int8Net::fwdMap;
  void fwdMap(const vin_Offset&, const vin_Offset&, const vin_Int8Image& fImg, vin_Int8Image& rImg,
              ebs_ObjectStack&) const override {
    EXPECT_EQ(fImg.exp(), -7);
    rImg.init(outE.w, outE.h, -128, -6);
    for (const ets_Int2DVec& p : onE) rImg.row(p.y)[p.x] = 64;
  }

  vin_ImageSize inE{32, 32};
  vin_ImageSize outE{64, 32};
  ert_TmplArr<ets_Int2DVec> onE;
};

EBS_DEFINE_UNLISTED_CLASS(BlobNet);
void BlobNet::describe(ebs_Schema<Self>& s) { s.copied(&Self::onE); }

// Eyes 1 and 2, 12 sample pixels apart, seen 24 pixels apart in the photo: the sample is the
// photo at half size, centred on the eyes' midpoint (112, 80).
struct Scene {
  Scene() {
    photo = eim_ByteImage(200, 160);
    photo.fill(128);
    graph.appendNode(1, {100, 80, 0});
    graph.appendNode(2, {124, 80, 0});
    egp_SpatialGraph reference;
    reference.appendNode(1, {10, 16, 0});
    reference.appendNode(2, {22, 16, 0});
    detector.refGraphE = reference;
    detector.refDistanceE.set(1, 2, 12);
    detector.netE.create<BlobNet>();
    detector.idArrE = {1, 2};
    detector.altArrE.append(ets_Float2DAlt::identity());
    detector.altArrE.append(ets_Float2DAlt::identity());
    detection.init(ebs_IntArr{2, 1});
  }

  BlobNet& net() { return detector.netE.object<BlobNet>(); }

  eim_ByteImage photo;
  egp_SpatialGraph graph;
  vin_Int8NetDetector detector;
  vtp_Detection detection;
};

TEST(Int8NetDetectorTest, ActivityBlobBecomesAMeasurementInThePhoto) {
  Scene scene;
  scene.detector.inputActivityE = 0;
  // Channel 0 (id 1): pixels (20, 18) to (21, 19), that is columns 2 j of the interleaved map.
  for (const ets_Int2DVec p : {ets_Int2DVec(40, 18), {42, 18}, {40, 19}, {42, 19}}) {
    scene.net().onE.append(p);
  }
  scene.net().onE.append({2 * 10 + 1, 5});  // one pixel of channel 1 (id 2)
  const float total = scene.detector.process(scene.photo, scene.graph, scene.detection);
  // Each on pixel weighs (1 + 0.6) * 9 / (1.2 * 16) = 0.75.
  EXPECT_FLOAT_EQ(total, 5 * 0.75f);

  // Slot 1 of the detection holds id 1: the blob's mean (20.5, 18.5) is 4.5 and 2.5 sample pixels
  // from the centre, 9 and 5 photo pixels; its variance of 1/4 map pixel is 1 photo pixel.
  ASSERT_EQ(scene.detection.measurementCount(1), 1);
  const ets_FloatVec& m = scene.detection.detArrE[1];
  EXPECT_NEAR(m[0], 112 + 9, 1e-3);
  EXPECT_NEAR(m[1], 80 + 5, 1e-3);
  EXPECT_NEAR(m[2], 1, 1e-3);
  EXPECT_NEAR(m[3], 0, 1e-3);
  EXPECT_NEAR(m[4], 1, 1e-3);
  // A single pixel has no spread: zero precision.
  EXPECT_EQ(scene.detection.detArrE[0][2], 0);
}

// Multiplied by 9, then divided by 16 (one act - zero act): for this value a factor taken first
// would give 0.0156249991 in place of 0.015625.
TEST(Int8NetDetectorTest, MapWeightsRoundAsWritten) {
  EXPECT_EQ(vin_mapWeight(0.125f, 0.1f, 1.0f), 0.015625f);
  EXPECT_EQ(vin_mapWeight(1.0f, -0.6f, 0.6f), 0.75f);
  EXPECT_EQ(vin_mapWeight(0.05f, 0.1f, 1.0f), 0.0f);
}

TEST(Int8NetDetectorTest, DarkMapsLeaveThePrior) {
  Scene scene;
  scene.detector.inputStdDevE = 2;
  scene.detector.precisionE = 3;
  EXPECT_FLOAT_EQ(scene.detector.process(scene.photo, scene.graph, scene.detection), 2);
  const ets_FloatVec& eye1 = scene.detection.detArrE[1];
  EXPECT_NEAR(eye1[0], 100, 1e-3);
  EXPECT_NEAR(eye1[1], 80, 1e-3);
  // Variance 4 map pixels is 16 photo pixels; times the precision factor.
  EXPECT_NEAR(eye1[2], 3.0f / 16, 1e-4);

  // Without prior and activity nothing is known.
  scene.detector.inputActivityE = 0;
  scene.detection.reset();
  EXPECT_EQ(scene.detector.process(scene.photo, scene.graph, scene.detection), 0);
  EXPECT_EQ(scene.detection.detArrE[1][2], 0);

  // A graph without an eye still gets its sample from the reference.
  egp_SpatialGraph oneEye;
  oneEye.appendNode(1, {100, 80, 0});
  scene.detection.reset();
  scene.detector.process(scene.photo, oneEye, scene.detection);
  EXPECT_EQ(scene.detection.detectionsE, 2);
}

// With one act below zero act an on pixel weighs (1 - 0.6) * 9 / (-1.2 * 16) = -0.1875, and it
// still counts: it takes its weight off the prior's.
TEST(Int8NetDetectorTest, NegativeMapWeightsCount) {
  Scene scene;
  scene.detector.oneActE = -0.6f;
  scene.detector.zeroActE = 0.6f;
  scene.net().onE.append({40, 18});  // channel 0 (id 1) at (20, 18)
  EXPECT_FLOAT_EQ(scene.detector.process(scene.photo, scene.graph, scene.detection), 2 - 0.1875f);
}

// The prior's sums are in double: at an expected position whose squares a float cannot hold,
// the prior alone still gives the variance input std dev^2 exactly enough.
TEST(Int8NetDetectorTest, PriorAtAnUnevenPositionKeepsItsVariance) {
  Scene scene;
  scene.detector.inputStdDevE = 2;
  scene.detector.precisionE = 3;
  scene.detector.inputActivityE = 0.7f;
  ets_Float2DAlt shifted = ets_Float2DAlt::identity();
  shifted.vec = ets_Float2DVec(0.3f, 0.7f);
  scene.detector.altArrE = ebs_ObjectArr();
  scene.detector.altArrE.append(shifted);
  scene.detector.altArrE.append(ets_Float2DAlt::identity());
  scene.detector.process(scene.photo, scene.graph, scene.detection);
  const ets_FloatVec& eye1 = scene.detection.detArrE[1];
  EXPECT_NEAR(eye1[0], 100, 1e-3);
  EXPECT_NEAR(eye1[1], 80, 1e-3);
  // Variance 4 map pixels, 16 photo pixels, times the precision factor.
  EXPECT_FLOAT_EQ(eye1[2], 3.0f / 16);
  EXPECT_NEAR(eye1[3], 0, 1e-9);
  EXPECT_FLOAT_EQ(eye1[4], 3.0f / 16);
}

// The reference graph is turned by the in-plane matrix times the product of pose and scale:
// ids the graph lacks take the turned reference's positions, shifted to the sample centre.
TEST(Int8NetDetectorTest, SampleTurnTakesPoseTimesScaleFirst) {
  Scene scene;
  egp_SpatialGraph reference = scene.detector.refGraphE.object<egp_SpatialGraph>();
  reference.appendNode(3, {13.7f, 21.3f, 5.1f});
  reference.appendNode(4, {19.1f, 25.9f, -3.3f});
  scene.detector.refGraphE = reference;
  scene.detector.refDistanceE.set(1, 2, 11.6f);
  scene.detector.idArrE = {3, 4};
  const ets_Float3DVec angles(0.031f, -0.081f, 0);
  scene.graph.principalMatE = vde_poseMat(angles, vde_CONVENTION_1);
  const ets_Float2DMat inPlane(0.93f, -0.37f, 0.37f, 0.93f);
  eim_ByteImage sample;
  ege_Cluster2D cluster;
  scene.detector.createSample(scene.photo, scene.graph, {32, 32}, inPlane, sample, cluster);

  const ets_Float3DVec pose = vde_poseVec(scene.graph.principalMatE, vde_CONVENTION_1);
  const ets_Float3DMat turn =
      ets_Float3DMat(0.93f, -0.37f, 0, 0.37f, 0.93f, 0, 0, 0, 1) *
      (vde_poseMat({pose.x, pose.y, 0}, vde_CONVENTION_1) * ets_Float3DMat::scaling(11.6f / 12));
  reference.rotate(turn, {0, 0, 0});
  ege_Cluster2D expected;
  expected.append(reference.findNode(3)->posE.xy());
  expected.append(reference.findNode(4)->posE.xy());
  expected.translate(ets_Float2DVec(16, 16) - expected.center());
  ASSERT_EQ(cluster.size(), 2);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(cluster[k].x, expected[k].x) << k;
    EXPECT_EQ(cluster[k].y, expected[k].y) << k;
  }
}

TEST(Int8NetDetectorTest, RefusesWhatItCannotRead) {
  Scene scene;
  vtp_Detection other;
  other.init(ebs_IntArr{1});
  EXPECT_TOOLKIT_ERROR(scene.detector.process(scene.photo, scene.graph, other),
                       "node id '2' not part of topology");
  eim_FloatImage floats;
  EXPECT_TOOLKIT_ERROR(scene.detector.process(floats, scene.graph, scene.detection),
                       "must be eim_ByteImage");
  scene.detector.altArrE.size(1);
  EXPECT_TOOLKIT_ERROR(scene.detector.process(scene.photo, scene.graph, scene.detection),
                       "1 channel transforms for 2 ids");
  Scene unplaced;
  unplaced.detector.refDistanceE.set(1, 7, 12);  // the ref graph has no node 7
  EXPECT_TOOLKIT_ERROR(
      unplaced.detector.process(unplaced.photo, unplaced.graph, unplaced.detection),
      "ref distance nodes (1,7) not apart in ref graph");
  vin_Int8Image input;
  EXPECT_TOOLKIT_ERROR(vin_createFImage(scene.photo, 190, 0, {32, 32}, input),
                       "offset (190,0) out of range");
}

TEST(Int8NetDetectorTest, TakesParametersAndStreams) {
  vin_Int8NetDetector detector;
  ebs_ObjectSSet params;
  params.set("precision", ebs_FloatObj(2.5f));
  params.set("allow mirroring", ebs_BoolObj(true));
  detector.assignFrom(params);
  EXPECT_EQ(detector.precisionE, 2.5f);
  EXPECT_TRUE(detector.allowMirroring());
  EXPECT_EQ(detector.inputStdDevE, 1);
  detector.idArrE = {4, 5};
  const auto read = Parse<vin_Int8NetDetector>(TextOf(detector));
  EXPECT_EQ(read.id(1), 5);
  EXPECT_EQ(read.precisionE, 2.5f);
  // Detectors compare as detectors: their settings do not enter.
  EXPECT_TRUE(detector == vin_Int8NetDetector());
  EXPECT_FALSE(detector == params);
}

}  // namespace
}  // namespace pictor
