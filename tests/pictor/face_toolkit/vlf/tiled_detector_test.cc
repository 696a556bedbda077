// The tiled detector: which quadrants a roll range scans, the global distance, and detections of
// a planted bright disc found at the same place through every scale, turn, region and exclusion.
#include "pictor/face_toolkit/vlf/tiled_detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/tracer.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;

// Accepts a way point on a bright pixel with activity 1 and confidence 3 after one stage.
class BrightTracer : public vlf_Tracer {
  EBS_CLASS(BrightTracer, vlf_Tracer);

 public:
  BrightTracer() = default;
  void getSpecs(vlf_Specs& specs) const override { specs = vlf_Specs(); }
  void getRefGraph(egp_SpatialGraph& graph) const override {
    graph = egp_SpatialGraph();
    graph.appendNode(1, ets_Float3DVec(-2, 0, 0));
  }
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& point) const override {
    const auto x = static_cast<int32_t>(std::lrint(point.posE.x));
    const auto y = static_cast<int32_t>(std::lrint(point.posE.y));
    const bool inside = x >= 0 && y >= 0 && x < image.width() && y < image.height();
    const bool bright = inside && image.at(x, y) > 200;
    point.statusE = bright ? 0 : -1;
    point.stageE += bright ? 1 : 0;
    point.confidenceE += bright ? 3.0f : 0.5f;
    point.activityE += bright ? 1.0f : 0.0f;
    return point.statusE;
  }
};

EBS_DEFINE_UNLISTED_CLASS(BrightTracer);
void BrightTracer::describe(ebs_Schema<Self>&) {}

// The same with a reference distance of 0, by which no face size can be divided.
class UnitlessTracer : public BrightTracer {
  EBS_CLASS(UnitlessTracer, BrightTracer);

 public:
  UnitlessTracer() = default;
  void getSpecs(vlf_Specs& specs) const override {
    specs = vlf_Specs();
    specs.refDistanceE.valueE = 0;
  }
};

EBS_DEFINE_UNLISTED_CLASS(UnitlessTracer);
void UnitlessTracer::describe(ebs_Schema<Self>&) {}

// A bright disc of radius 7 at (40, 20) on grey.
eim_ByteImage Disc() {
  eim_ByteImage image(64, 48);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const int32_t dx = x - 40;
      const int32_t dy = y - 20;
      image.at(x, y) = dx * dx + dy * dy <= 49 ? 255 : 100;
    }
  }
  return image;
}

vlf_TiledDetector Detector() {
  vlf_TiledDetector detector;
  detector.scanTracerE = BrightTracer();
  detector.localTracerE = BrightTracer();
  detector.tileSizeE = vlf_PatchSize(2, 2);
  detector.scalesPerOctaveE = 1;
  detector.minDistanceE = 1;
  detector.maxDistanceE = 2;  // levels at scales 1 and 2
  detector.localLoggerE.collectDistanceE = 30;
  detector.globalLoggerE.collectDistanceE = 30;
  detector.patchWidthE = 10;
  detector.patchHeightE = 10;
  return detector;
}

ets_Float2DVec CentreOf(const vde_DetInfo& info, const vlf_TiledDetector& detector) {
  const float s = info.ulsE.z;
  return ets_Float2DVec(info.ulsE.x + s * detector.patchWidthE / 2,
                        info.ulsE.y + s * detector.patchHeightE / 2);
}

TEST(TiledDetector, FindsThePlantedDiscInEveryQuadrant) {
  for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
    SCOPED_TRACE(testing::Message() << "quadrant " << quadrant);
    vlf_TiledDetector detector = Detector();
    detector.quadrantsE = ebs_BoolArr(4);
    detector.quadrantsE.fill(false);
    detector.quadrantsE[quadrant] = true;
    vde_DetInfoArr detections;
    ASSERT_EQ(detector.process(Disc(), ets_IntRect(), detections), 1);
    const ets_Float2DVec centre = CentreOf(detections[0], detector);
    EXPECT_NEAR(centre.x, 40, 1.5);
    EXPECT_NEAR(centre.y, 20, 1.5);
    EXPECT_GT(detections[0].actE, 0);
    const float roll[] = {0, -90, -180, 90};
    EXPECT_NEAR(std::remainder(detections[0].rollE - roll[quadrant], 360.0f), 0, 1e-3);
  }
}

TEST(TiledDetector, FullWayPointStateFindsTheDiscToo) {
  vlf_TiledDetector detector = Detector();
  detector.tiledMethodE = 2;
  vde_DetInfoArr detections;
  ASSERT_EQ(detector.process(Disc(), ets_IntRect(), detections), 1);
  EXPECT_NEAR(CentreOf(detections[0], detector).x, 40, 1.5);
  // The local tracer continues from each cluster's stage 1 and confidence 3: 2^2 x (6 - 2) for
  // each of the two levels, so v = log2(32) = 5.
  EXPECT_NEAR(detections[0].actE, 5 / 6.0, 1e-5);
}

TEST(TiledDetector, RegionAndExclusionsAreInImageCoordinates) {
  vlf_TiledDetector detector = Detector();
  vde_DetInfoArr detections;
  ASSERT_EQ(detector.process(Disc(), ets_IntRect(20, 4, 60, 40), detections), 1);
  const ets_Float2DVec centre = CentreOf(detections[0], detector);
  EXPECT_NEAR(centre.x, 40, 1.5);
  EXPECT_NEAR(centre.y, 20, 1.5);
  // A region turned inside out has a positive area but no pixels: nothing is searched, as for a
  // region beside the image, and only the best candidate comes back.
  for (const ets_IntRect& outside : {ets_IntRect(60, 40, 20, 4), ets_IntRect(90, 4, 120, 40)}) {
    ASSERT_EQ(detector.process(Disc(), outside, detections), 1);
    EXPECT_EQ(detections[0].actE, -1);
  }

  detector.addExcludedRegion(ets_IntRect(30, 10, 50, 30));
  detector.process(Disc(), ets_IntRect(), detections);
  ASSERT_EQ(detections.size(), 1);
  EXPECT_EQ(detections[0].actE, -1);  // only the best rejected way point is left
  detector.clearExcludedRegions();
  detector.process(Disc(), ets_IntRect(), detections);
  EXPECT_GT(detections[0].actE, 0);

  // The excluded rectangle turns with each quadrant's level images.
  detector.addExcludedRegion(ets_IntRect(30, 10, 50, 30));
  for (int32_t quadrant = 1; quadrant < 4; ++quadrant) {
    detector.quadrantsE = ebs_BoolArr(4);
    detector.quadrantsE.fill(false);
    detector.quadrantsE[quadrant] = true;
    detector.process(Disc(), ets_IntRect(), detections);
    ASSERT_EQ(detections.size(), 1);
    EXPECT_EQ(detections[0].actE, -1) << "quadrant " << quadrant;
  }
}

TEST(TiledDetector, ImageBelowTheTileSizeGivesTheCentreWithActMinusOne) {
  vlf_TiledDetector detector = Detector();
  detector.tileSizeE = vlf_PatchSize(100, 100);
  vde_DetInfoArr detections;
  ASSERT_EQ(detector.process(Disc(), ets_IntRect(), detections), 1);
  EXPECT_EQ(detections[0].actE, -1);
  EXPECT_EQ(detections[0].ulsE.z, 1);
  EXPECT_FLOAT_EQ(CentreOf(detections[0], detector).x, 32);
  EXPECT_FLOAT_EQ(CentreOf(detections[0], detector).y, 24);
}

TEST(TiledDetector, ALargestScaleJustBelowTheSmallestStillScansItsLevel) {
  vlf_TiledDetector detector = Detector();
  detector.minImageSizeE = vlf_PatchSize(65, 1);  // largest usable scale 64 / 65, level 0
  vde_DetInfoArr detections;
  ASSERT_EQ(detector.process(Disc(), ets_IntRect(), detections), 1);
  EXPECT_GT(detections[0].actE, 0);
  EXPECT_NEAR(CentreOf(detections[0], detector).x, 40, 1.5);

  detector.minImageSizeE = vlf_PatchSize(100, 1);  // 0.64: over half a level below, none
  ASSERT_EQ(detector.process(Disc(), ets_IntRect(), detections), 1);
  EXPECT_EQ(detections[0].actE, -1);
}

// Copies work with the very tracers of the original.
TEST(TiledDetector, CopiesShareTheirTracers) {
  const vlf_TiledDetector detector = Detector();
  const vlf_TiledDetector copy = detector;
  EXPECT_EQ(copy.scanTracerE.get(), detector.scanTracerE.get());
  EXPECT_EQ(copy.localTracerE.get(), detector.localTracerE.get());
  vlf_TiledDetector assigned;
  static_cast<ebs_Object&>(assigned) = detector;
  EXPECT_EQ(assigned.scanTracerE.get(), detector.scanTracerE.get());
  EXPECT_EQ(assigned.tileSizeE.widthE, 2);
}

TEST(TiledDetector, RefusesTileSizesAndScaleStepsBelowOne) {
  vde_DetInfoArr detections;
  vlf_TiledDetector detector = Detector();
  detector.tileSizeE = vlf_PatchSize(0, 2);
  EXPECT_TOOLKIT_ERROR(detector.process(Disc(), ets_IntRect(), detections), "tile size (0x2)");
  detector = Detector();
  detector.scalesPerOctaveE = 0;
  EXPECT_TOOLKIT_ERROR(detector.process(Disc(), ets_IntRect(), detections),
                       "scales per octave (0)");
  detector = Detector();
  detector.scanTracerE = UnitlessTracer();
  EXPECT_TOOLKIT_ERROR(detector.process(Disc(), ets_IntRect(), detections),
                       "the scan tracer's reference distance (0) must be positive");
}

TEST(TiledDetector, RollRangesChooseQuadrants) {
  const struct {
    float start, range;
    std::vector<bool> expected;
  } cases[] = {
      {-45, 90, {true, false, false, false}},
      {0, 10, {true, false, false, false}},  // 7 steps: the largest count anyway
      {45, 90, {false, false, false, true}},
      {-135, 90, {false, true, false, false}},
      {0, 360, {true, true, true, true}},
      {-30, 60, {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.range);
    const ebs_BoolArr quadrants = vlf_TiledDetector::quadrantsOf(c.start, c.range);
    ASSERT_EQ(quadrants.size(), 4);
    for (int32_t q = 0; q < 4; ++q) EXPECT_EQ(quadrants[q], c.expected[q]) << q;
  }
}

TEST(TiledDetector, GlobalDistanceWeighsScaleDifferences) {
  const ets_FloatVec a{3, 4, 1, 1, 0, 0, 0, 1, 0, 2.5f};
  ets_FloatVec b = a;
  EXPECT_EQ(vlf_TiledDetector::globalDev(vlf_Hit(a, 1), vlf_Hit(b, 1)), 0);
  b[2] = 2;  // twice the scale
  EXPECT_FLOAT_EQ(vlf_TiledDetector::globalDev(vlf_Hit(a, 1), vlf_Hit(b, 1)), 2.5f * 2.5f);
  b[2] = 1;
  b[0] = 7;  // 4 apart at scales 2 and 2: 16 / 4
  EXPECT_FLOAT_EQ(vlf_TiledDetector::globalDev(vlf_Hit(a, 1), vlf_Hit(b, 1)), 4);
  EXPECT_TOOLKIT_ERROR(
      vlf_TiledDetector::globalDev(vlf_Hit(ets_Float2DVec(1, 1), 1), vlf_Hit(b, 1)),
      "incorrect vector size");
}

TEST(TiledDetector, TextWithOnlyTheTiledMethodKeepsTheRest) {
  const auto detector =
      Parse<vlf_TiledDetector>("vlf_TiledDetector 1.03\n{\n\ttiled method = 2\n}\n");
  EXPECT_EQ(detector.tiledMethodE, 2);
  EXPECT_EQ(detector.minDistanceE, 10);
  EXPECT_EQ(detector.scalesPerOctaveE, 2);
  EXPECT_EQ(detector.patchWidthE, 28);
  // Text of an older version may name the later fields: only binary data leaves them out.
  const auto older = Parse<vlf_TiledDetector>(
      "vlf_TiledDetector 1.00\n{\n\tpatch width = 30\n\ttiled method = 2\n}\n");
  EXPECT_EQ(older.patchWidthE, 30);
  EXPECT_EQ(older.tiledMethodE, 2);
  // Both forms round-trip.
  vlf_TiledDetector stored;
  stored.tiledMethodE = 2;
  stored.patchHeightE = 31;
  for (const std::string& bytes : {test_support::TextOf(stored), test_support::BinaryOf(stored)}) {
    const auto back = Parse<vlf_TiledDetector>(bytes);
    EXPECT_EQ(back.tiledMethodE, 2);
    EXPECT_EQ(back.patchHeightE, 31);
  }
}

TEST(TiledDetector, OlderBinaryDataEndsBeforeTheLaterFields) {
  vlf_TiledDetector stored;
  stored.minStageE = 3;
  stored.patchWidthE = 30;
  stored.patchHeightE = 31;
  stored.tiledMethodE = 2;
  const std::string current = test_support::BinaryOf(stored);
  const std::string version = test_support::Bytes(int32_t{103});
  const auto at = current.find(version);
  ASSERT_NE(at, std::string::npos);
  const size_t sharedData = test_support::BinaryOf(ebs_ObjectRef()).size();
  const size_t patch = 2 * sizeof(int32_t);
  // Each version ends before what it lacks; those fields keep their values.
  const struct {
    int32_t version;
    size_t cut;
    bool hasPatch;
  } cases[] = {
      {102, sizeof(int32_t), true},
      {101, sizeof(int32_t) + sharedData, true},
      {100, sizeof(int32_t) + sharedData + patch, false},
  };
  const vlf_TiledDetector defaults;
  for (const auto& c : cases) {
    std::string bytes = current.substr(0, current.size() - c.cut);
    bytes.replace(at, version.size(), test_support::Bytes(c.version));
    const auto old = Parse<vlf_TiledDetector>(bytes);
    EXPECT_EQ(old.minStageE, 3) << c.version;
    EXPECT_EQ(old.patchWidthE, c.hasPatch ? 30 : defaults.patchWidthE) << c.version;
    EXPECT_EQ(old.patchHeightE, c.hasPatch ? 31 : defaults.patchHeightE) << c.version;
    EXPECT_EQ(old.tiledMethodE, defaults.tiledMethodE) << c.version;
  }
}

TEST(TiledDetector, GraphIsPlacedOnTheDetectionWindow) {
  vlf_TiledDetector detector = Detector();
  const vde_DetInfo info(ets_Float3DVec(10, 20, 2), 1, 0, 0, 0, 0, 1);
  egp_SpatialGraph graph;
  EXPECT_TRUE(detector.createGraph(info, graph));
  EXPECT_FLOAT_EQ(graph.node(0).posE.x, 10 + 10 - 4);
  EXPECT_FLOAT_EQ(graph.node(0).posE.y, 20 + 10);
}

}  // namespace
}  // namespace pictor
