// The single local detector puts its reference graph on a planted box at the box's place and
// size, weighs windows by the stages they pass, and refuses scans that would not advance.
#include "pictor/face_toolkit/vlf/single_local_detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "tests/pictor/face_toolkit/vlf/planted.h"
#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
using test_support::Parse;
using test_support::TextOf;
namespace {

constexpr int32_t kWindow = 20;

// The whole image as it is, and a graph of the two reference nodes' ids.
vlf_SingleLocalDetector Detector(const vlf_TestBoxFeature& feature) {
  vlf_SingleLocalDetector detector;
  detector.imageTrafoE = vde_DownscaleImageTrafo(ets_IntRect(), 1);
  detector.featureE = feature;
  detector.minScaleE = 1;
  detector.maxScaleE = 2.5f;
  detector.scaleStepE = 1.1f;
  detector.strideE = 1;
  egp_SpatialGraph graph;
  graph.appendNode(3, {5, 10, 0});
  graph.appendNode(4, {15, 10, 0});
  detector.refGraphE = graph;
  return detector;
}

vlf_TestBoxFeature BoxFeature() {
  vlf_TestBoxFeature feature(kWindow, kWindow, 10, 10);
  feature.thresholdE = 115;
  return feature;
}

egp_SpatialGraph RoughGraph() {
  egp_SpatialGraph graph;
  graph.appendNode(3, {30, 40, 0});
  graph.appendNode(4, {50, 42, 0});
  return graph;
}

TEST(SingleLocalDetector, PutsItsGraphOnThePlantedBox) {
  // A box of 15 pixels: the window's box of 10 at scale 1.5.
  const eim_ByteImage image = PlantedImage(90, 80, {{44, 37, 15, 15}});
  for (const int32_t stride : {1, 2}) {
    vlf_SingleLocalDetector detector = Detector(BoxFeature());
    detector.strideE = stride;
    detector.denseStageDropE = stride == 2 ? 0 : -1;
    egp_SpatialGraph found;
    const float confidence = detector.process(image, RoughGraph(), found);
    SCOPED_TRACE(testing::Message() << "stride " << stride);
    EXPECT_GT(confidence, 0);
    ASSERT_EQ(found.nodeCount(), 2);
    // The nodes lie 5 window pixels either side of the centre.
    EXPECT_EQ(found.node(0).idE, 3);
    EXPECT_NEAR(found.node(0).posE.x, 44 - 7.5, 1.5);
    EXPECT_NEAR(found.node(1).posE.x, 44 + 7.5, 1.5);
    EXPECT_NEAR(found.node(0).posE.y, 37, 1);
    EXPECT_NEAR(found.node(1).posE.y, 37, 1);
  }
}

TEST(SingleLocalDetector, WeighsAWindowByTheStagesItMissed) {
  // At scale 1 the 23 x 23 image is scanned as 22 x 22: with stride 2 the single window at (1, 1).
  const eim_ByteImage image = PlantedImage(23, 23, {{11, 11, 10, 10}});
  vlf_TestBoxFeature feature = BoxFeature();
  vlf_SingleLocalDetector detector = Detector(feature);
  detector.strideE = 2;
  detector.maxScaleE = 1.05f;
  detector.stageBaseE = 0.5f;
  eim_ByteImage cut;
  cut.copy(image, ets_IntRect(1, 1, 1 + kWindow, 1 + kWindow));
  const Window window(cut);
  vlf_Opinion opinion = vlf_Opinion::fresh();
  feature.process(window.patch, opinion);
  ASSERT_EQ(opinion.stageE, 3u);
  egp_SpatialGraph found;
  EXPECT_FLOAT_EQ(detector.process(image, RoughGraph(), found), opinion.confidenceE);

  // The same window failing its last two stages.
  feature.stageStepE = 1000;
  detector.featureE = feature;
  opinion = vlf_Opinion::fresh();
  feature.process(window.patch, opinion);
  ASSERT_EQ(opinion.stageE, 1u);
  EXPECT_FLOAT_EQ(detector.process(image, RoughGraph(), found), opinion.confidenceE / 4);

  // With stage base 0 it does not count; the graph then keeps the centre (0, 0) at scale 1.
  detector.stageBaseE = 0;
  EXPECT_EQ(detector.process(image, RoughGraph(), found), 0);
  EXPECT_FLOAT_EQ(found.node(0).posE.x, -5);
  EXPECT_FLOAT_EQ(found.node(1).posE.y, 0);
}

TEST(SingleLocalDetector, AnEmptyScaleRangeScansNothing) {
  const eim_ByteImage image = PlantedImage(60, 60, {{30, 30, 10, 10}});
  vlf_SingleLocalDetector detector = Detector(BoxFeature());
  detector.minScaleE = detector.maxScaleE = 1;
  detector.scaleStepE = 0;  // neither is needed without a range
  detector.strideE = 0;
  egp_SpatialGraph found;
  EXPECT_EQ(detector.process(image, RoughGraph(), found), 0);
  EXPECT_FLOAT_EQ(found.node(0).posE.x, -5);
}

// Answers the first graph's nodes followed by the second's.
class AppendingMerger : public egp_GraphMerger {
  EBS_CLASS(AppendingMerger, egp_GraphMerger);

 public:
  AppendingMerger() = default;
  using egp_GraphMerger::merge;
  void merge(const egp_SpatialGraph& first, const egp_SpatialGraph& second,
             egp_SpatialGraph& merged) const override {
    merged = first;
    for (const egp_SpatialNode& node : second.nodes()) merged.appendNode() = node;
  }
};

EBS_DEFINE_UNLISTED_CLASS(AppendingMerger);
void AppendingMerger::describe(ebs_Schema<Self>&) {}

TEST(SingleLocalDetector, AMergerJoinsTheInputGraphAndTheDetectedOne) {
  const eim_ByteImage image = PlantedImage(90, 80, {{44, 37, 15, 15}});
  vlf_SingleLocalDetector detector = Detector(BoxFeature());
  detector.graphMergerE.create<AppendingMerger>();
  egp_SpatialGraph found;
  detector.process(image, RoughGraph(), found);
  ASSERT_EQ(found.nodeCount(), 4);
  EXPECT_EQ(found.node(0).posE.x, 30);
  EXPECT_NEAR(found.node(2).posE.x, 44 - 7.5, 1.5);
}

TEST(SingleLocalDetector, RefusesWhatItCannotRun) {
  const eim_ByteImage image = PlantedImage(40, 40, {});
  egp_SpatialGraph found;
  const auto errorOf = [&](const vlf_SingleLocalDetector& detector) {
    return test_support::ErrorOf([&] { detector.process(image, RoughGraph(), found); });
  };
  vlf_SingleLocalDetector detector = Detector(BoxFeature());
  detector.imageTrafoE.release();
  EXPECT_NE(errorOf(detector).find("missing or invalid image trafo"), std::string::npos);
  detector = Detector(BoxFeature());
  detector.featureE = egp_SpatialGraph();
  EXPECT_NE(errorOf(detector).find("missing or invalid feature"), std::string::npos);
  detector = Detector(BoxFeature());
  detector.confMapE = egp_SpatialGraph();
  EXPECT_NE(errorOf(detector).find("invalid confidence map"), std::string::npos);
  detector = Detector(BoxFeature());
  detector.graphMergerE = egp_SpatialGraph();
  EXPECT_NE(errorOf(detector).find("invalid graph merger"), std::string::npos);
  detector = Detector(BoxFeature());
  detector.strideE = 0;
  EXPECT_NE(errorOf(detector).find("stride 0 does not advance"), std::string::npos);
  detector = Detector(BoxFeature());
  detector.scaleStepE = 1;
  EXPECT_NE(errorOf(detector).find("scale step must exceed 1"), std::string::npos);
}

TEST(SingleLocalDetector, TextWithoutTheOptionalLinesKeepsTheirDefaults) {
  const auto detector = Parse<vlf_SingleLocalDetector>(
      "vlf_SingleLocalDetector 1.00\n"
      "image trafo = NULL\nfeature = NULL\nstage base = 0.5\nmin scale = 1\nmax scale = 3\n"
      "scale step = 1.2\nstride = 2\nref graph = NULL\nconf map = NULL\n");
  EXPECT_EQ(detector.denseStageDropE, -1);
  EXPECT_FALSE(detector.graphMergerE);
  EXPECT_EQ(detector.strideE, 2);
  EXPECT_EQ(detector.scaleStepE, 1.2f);
}

}  // namespace
}  // namespace pictor
