#include "pictor/face_toolkit/vbf/local_detectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using samples::GreyImage;
using vbf_testing::ToImage;

using vbf_testing::EyeDetector;
using vbf_testing::Eyes;
using vbf_testing::kEyeBits;

// A face of scale 2 whose eyes lie at (54, 58) and (74, 58).
eim_ByteImage FacePicture() {
  GreyImage picture(140, 120, 90);
  samples::DrawFace(picture, 40, 40, 2);
  samples::AddNoise(picture, 3, 9);
  return ToImage(picture);
}

void ExpectEyes(const egp_SpatialGraph& graph, float tolerance) {
  EXPECT_NEAR(graph.findNode(0)->posE.x, 54, tolerance);
  EXPECT_NEAR(graph.findNode(0)->posE.y, 58, tolerance);
  EXPECT_NEAR(graph.findNode(1)->posE.x, 74, tolerance);
  EXPECT_NEAR(graph.findNode(1)->posE.y, 58, tolerance);
}

TEST(BitLandmarks, PullADisplacedGraphBackOntoTheEyes) {
  const vbf_LocalScanDetector detector = EyeDetector<vbf_LocalScanDetector>();
  for (const egp_SpatialGraph& start :
       {Eyes(57, 55, 77, 55), Eyes(51, 60, 71, 60), Eyes(55, 57, 76, 59)}) {
    egp_SpatialGraph graph = start;
    const float confidence = detector.detect(FacePicture(), graph, graph);
    ExpectEyes(graph, 1.5f);
    EXPECT_GT(confidence, 0.5f);
    EXPECT_EQ(detector.actArr().size(), 2);
  }
}

TEST(BitLandmarks, TheAdvancedDetectorDoesTheSameInEachOfItsSearches) {
  struct Setting {
    bool staged, weighted;
    int scaleExp;
  };
  for (const Setting& setting :
       {Setting{false, false, 0}, Setting{true, false, 0}, Setting{true, true, 0}}) {
    SCOPED_TRACE(setting.staged);
    vbf_AdvancedLocalScanDetector detector = EyeDetector<vbf_AdvancedLocalScanDetector>();
    detector.sequentialFilterE = setting.staged;
    detector.weightedPositionE = setting.weighted;
    detector.scaleExpE = setting.scaleExp;
    egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
    detector.detect(FacePicture(), graph, graph);
    ExpectEyes(graph, 1.5f);
  }
}

TEST(BitLandmarks, KeepsInputNodesAndNodesNotFoundWhereAsked) {
  vbf_AdvancedLocalScanDetector detector = EyeDetector<vbf_AdvancedLocalScanDetector>();
  detector.keepInputNodesE = true;
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  graph.appendNode(9, {60, 80, 0});
  egp_SpatialGraph out;
  detector.detect(FacePicture(), graph, out);
  ASSERT_NE(out.findNode(9), nullptr);
  EXPECT_EQ(out.findNode(9)->posE, ets_Float3DVec(60, 80, 0));

  // On a blank picture nothing is found: the graph keeps its place and the confidence is 0.
  detector.keepInputNodesE = false;
  detector.resetUndetectedPositionsE = true;
  const float confidence = detector.detect(ToImage(GreyImage(140, 120, 90)), graph, out);
  EXPECT_FLOAT_EQ(confidence, 0);
  EXPECT_NEAR(out.findNode(0)->posE.x, 57, 0.01f);
  EXPECT_NEAR(out.findNode(1)->posE.y, 55, 0.01f);
}

TEST(BitLandmarks, ANodeNamedDashIsDroppedOnReading) {
  vbf_AdvancedLocalScanDetector detector = EyeDetector<vbf_AdvancedLocalScanDetector>();
  detector.nodeNameArrE[1] = "-";
  const auto read = Parse<vbf_AdvancedLocalScanDetector>(TextOf(detector));
  EXPECT_EQ(read.scanNodesE.size(), 1);
  EXPECT_EQ(read.nodeNameArrE.size(), 1);
  EXPECT_EQ(read.featureArrE.object<ebs_ObjectCollection>().size(), 1);
  // The text form of the nodes reads back as written.
  const vbf_LocalScanDetector basic = EyeDetector<vbf_LocalScanDetector>();
  EXPECT_EQ(TextOf(Parse<vbf_LocalScanDetector>(TextOf(basic))), TextOf(basic));
}

TEST(BitLandmarks, RefuseModelsWithoutBitParametersOrFeatures) {
  vbf_AdvancedLocalScanDetector detector = EyeDetector<vbf_AdvancedLocalScanDetector>();
  detector.bitParamE = Eyes(0, 0, 1, 1);
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  EXPECT_TOOLKIT_ERROR(detector.detect(FacePicture(), graph, graph),
                       "Incorrect bit parameter attached");
  detector = EyeDetector<vbf_AdvancedLocalScanDetector>();
  detector.sequentialFilterE = true;
  detector.scaleExpE = 1;
  EXPECT_TOOLKIT_ERROR(detector.detect(FacePicture(), graph, graph), "scannerE.scaleExp() != 0");
  vbf_LocalScanDetector basic = EyeDetector<vbf_LocalScanDetector>();
  basic.featureArrE.object<ebs_ObjectArr>().size(1, true);
  EXPECT_TOOLKIT_ERROR(basic.detect(FacePicture(), graph, graph), "1 features for 2 scan nodes");
  EXPECT_TOOLKIT_ERROR(basic.vbf_LocalDetector::actArr(), "Function is not implemented");
}

// ---- the local scanner and its records

eim_ByteImage Ramp(int width, int height) {
  eim_ByteImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
  return image;
}

TEST(LocalBitScanner, VisitsEverySubPixelPhaseOfItsReduction) {
  vbf_LocalScanner scanner;
  scanner.patchWidthE = 4;
  scanner.patchHeightE = 4;
  scanner.scaleExpE = 1;
  scanner.init(Ramp(41, 31), vbf_BitParam(1, 0));
  std::vector<ets_Float2DVec> corners{scanner.imagePosition(0)};
  while (scanner.nextPhase()) corners.push_back(scanner.imagePosition(0));
  EXPECT_EQ(corners, (std::vector<ets_Float2DVec>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  vbf_LocalScanner single;
  single.patchWidthE = 4;
  single.patchHeightE = 4;
  single.init(Ramp(20, 20), vbf_BitParam(1, 0));
  EXPECT_FALSE(single.nextPhase());
  // A region smaller than the window holds no position.
  single.setRegion(ets_IntRect(2, 2, 5, 5));
  EXPECT_FALSE(single.hasWindow());
  EXPECT_FALSE(single.next());
  single.setRegion(ets_IntRect(2, 2, 12, 12));
  EXPECT_TOOLKIT_ERROR(single.goTo(9, 2), "xA out of range");
  EXPECT_TOOLKIT_ERROR(single.goTo(3, 9), "yA out of range");

  // A new bit parameter builds the bits anew over the whole image; the same one keeps the region.
  const auto windows = [&] {
    int count = 0;
    if (single.hasWindow()) {
      do ++count;
      while (single.next());
    }
    return count;
  };
  single.setBitParam(vbf_BitParam(1, 0));
  EXPECT_EQ(windows(), 6 * 6);
  single.setBitParam(vbf_BitParam(2, 0));
  EXPECT_EQ(windows(), 16 * 16);
}

TEST(LocalBitScanInfo, ADeeperStageBeatsAHigherActivity) {
  vbf_LocalScanner scanner;
  scanner.patchWidthE = 4;
  scanner.patchHeightE = 4;
  scanner.init(Ramp(20, 20), vbf_BitParam(1, 0));
  vbf_LocalScanInfo record;
  record.reset();
  record.add(0, 0.9f);
  record.add(1, 0.4f);
  record.add(2, -0.3f);
  record.finishStage(0, scanner);
  EXPECT_EQ(record.idxArrE.size(), 2);
  EXPECT_FLOAT_EQ(record.value(), 0.9f);
  record.update(1, 0, -0.5f);
  record.update(1, 1, -0.2f);
  record.finishStage(1, scanner);
  EXPECT_TRUE(record.idxArrE.empty());
  EXPECT_EQ(record.bestIdxE, 1);
  // Failing at the last of two stages scores half the activity.
  EXPECT_FLOAT_EQ(record.value(), -0.1f);
}

TEST(LocalBitScanInfo, TheWeightedPositionWeighsTheSurvivorsByTheirFirstStage) {
  vbf_LocalScanner scanner;
  scanner.patchWidthE = 4;
  scanner.patchHeightE = 4;
  scanner.init(Ramp(20, 20), vbf_BitParam(1, 0));
  vbf_LocalScanInfo record;
  record.weightedE = true;
  record.reset();
  // Windows (0, 0), (1, 0) and (0, 1): a row holds 20 - 4 positions.
  record.add(0, 0.8f);
  record.add(1, 0.2f);
  record.add(16, 0.5f);
  record.finishStage(0, scanner);
  record.update(1, 0, 0.5f);
  record.update(1, 1, 0.5f);
  record.update(1, 2, -0.1f);
  record.finishStage(1, scanner);
  ASSERT_EQ(record.idxArrE.size(), 2);
  // (0.8 (0, 0) + 0.2 (1, 0)) / 1 plus half the window; 1 - 0.2 * 0.8.
  EXPECT_FLOAT_EQ(record.bestPosE.x, 2.2f);
  EXPECT_FLOAT_EQ(record.bestPosE.y, 2.0f);
  EXPECT_FLOAT_EQ(record.value(), 0.84f);
}

}  // namespace
}  // namespace pictor
