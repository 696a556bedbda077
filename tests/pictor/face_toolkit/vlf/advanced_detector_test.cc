// The advanced detector finds planted boxes through its two channel arrays, whose channels cover
// the roll range with turned and mirrored copies, and it leaves excluded rectangles alone.
#include "pictor/face_toolkit/vlf/advanced_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "tests/pictor/face_toolkit/vlf/planted.h"
#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
using test_support::Parse;
using test_support::TextOf;
namespace {

constexpr int32_t kWindow = 20;
constexpr int32_t kBox = 10;

vlf_TestBoxFeature BoxFeature(float pan = 0) {
  vlf_TestBoxFeature feature(kWindow, kWindow, kBox, kBox);
  feature.specsE.transDevE = 1;
  feature.specsE.rollDevE = 20;
  feature.specsE.panE = pan;
  feature.specsE.panDevE = 10;
  feature.thresholdE = 115;
  return feature;
}

vlf_ChannelArr Channels(const std::vector<const vlf_Feature*>& features) {
  vlf_ChannelArr channels;
  for (const vlf_Feature* feature : features) channels.featureListE.append(ebs_ObjectRef(*feature));
  return channels;
}

vlf_AdvancedDetector Detector(const std::vector<const vlf_Feature*>& pre,
                              const std::vector<const vlf_Feature*>& main) {
  vlf_AdvancedDetector detector;
  detector.patchSizeE = {kWindow, kWindow};
  detector.minDistanceE = 10;  // scale 1
  detector.externalSensitivityE = 0;
  detector.scaleStepE = 1.1f;
  detector.overlapThrE = 0.3f;
  detector.outlierRollDevE = 180;
  detector.outlierLogScaleDevE = 1;
  detector.outlierCenterDevE = 1;
  detector.rollRefinementE = false;
  egp_SpatialGraph graph;
  graph.appendNode(0, {5, 10, 0});
  graph.appendNode(1, {15, 10, 0});
  detector.refGraphE = graph;
  detector.refId2E = 1;
  detector.preChannelsE = Channels(pre);
  detector.mainChannelsE = Channels(main);
  return detector;
}

const std::vector<PlantedBox> kBoxes = {{60, 50, 15, 15}, {150, 100, 30, 30}};

void ExpectBoxesFound(const vde_DetInfoArr& found) {
  ASSERT_EQ(found.size(), 2);
  for (const vde_DetInfo& info : found) {
    const PlantedBox& box = info.ulsE.z < 2 ? kBoxes[0] : kBoxes[1];
    EXPECT_NEAR(info.ulsE.x + info.ulsE.z * kWindow / 2, box.cx, 1 + 0.05 * box.width);
    EXPECT_NEAR(info.ulsE.y + info.ulsE.z * kWindow / 2, box.cy, 1 + 0.05 * box.width);
    EXPECT_NEAR(info.ulsE.z / (box.width / kBox), 0.95, 0.1);
    EXPECT_GT(info.actE, 0);
  }
}

TEST(AdvancedDetector, FindsPlantedBoxesWithOrWithoutPreChannelsWholeOrInSections) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  vlf_TestBoxFeature pre = BoxFeature();
  pre.stagesE = pre.activeE = 1;
  pre.thresholdE = 80;
  // Early: the windows that would pass all three stages are accepted after the first.
  vlf_TestBoxFeature early = BoxFeature();
  early.acceptanceE = early.thresholdE + 2 * early.stageStepE;
  vlf_TestBoxFeature main = BoxFeature();
  for (const int32_t section : {0, 24}) {
    for (const bool screened : {false, true}) {
      for (const vlf_TestBoxFeature* channel : {&main, &early}) {
        std::vector<const vlf_Feature*> preChannels;
        if (screened) preChannels.push_back(&pre);
        vlf_AdvancedDetector detector = Detector(preChannels, {channel});
        detector.sectionHeightE = section;
        vde_DetInfoArr found;
        detector.process(image, ets_IntRect(), found);
        SCOPED_TRACE(testing::Message() << "section " << section << " screened " << screened
                                        << " early " << (channel == &early));
        ExpectBoxesFound(found);
      }
    }
  }
}

TEST(AdvancedDetector, PreChannelsSelectTheMainChannelsOfTheirPose) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  vlf_TestBoxFeature pre = BoxFeature();
  pre.stagesE = pre.activeE = 1;
  pre.thresholdE = 80;
  // A main channel of another pan is never selected; one of the pre channel's pose is.
  int64_t otherPose = 0, samePose = 0;
  vlf_TestBoxFeature other = BoxFeature(40);
  other.evaluationsE = &otherPose;
  vlf_TestBoxFeature same = BoxFeature();
  same.evaluationsE = &samePose;
  vlf_AdvancedDetector detector = Detector({&pre}, {&other, &same});
  vde_DetInfoArr found;
  detector.process(image, ets_IntRect(), found);
  EXPECT_EQ(otherPose, 0);
  EXPECT_GT(samePose, 0);
  ExpectBoxesFound(found);
}

TEST(ChannelArr, TurnsAndMirrorsItsFeaturesToCoverTheRollRange) {
  struct Case {
    float pan, rollStart, rollRange;
    std::vector<std::pair<float, float>> active;  // (roll, pan) of each channel, in order
  };
  const Case cases[] = {
      {0, -45, 90, {{0, 0}}},
      {0, 45, 90, {{90, 0}}},
      {0, -180, 360, {{0, 0}, {90, 0}, {180, 0}, {-90, 0}}},
      {30, -45, 90, {{0, 30}, {0, -30}}},
      {30, 45, 90, {{90, 30}, {90, -30}}},
  };
  for (const Case& c : cases) {
    const vlf_TestBoxFeature feature = BoxFeature(c.pan);
    const vlf_ChannelArr channels = Channels({&feature});
    channels.init(c.rollStart, c.rollRange, kWindow, kWindow);
    SCOPED_TRACE(testing::Message() << "pan " << c.pan << " range " << c.rollStart);
    ASSERT_EQ(channels.activeCount(), static_cast<int32_t>(c.active.size()));
    for (int32_t k = 0; k < channels.activeCount(); ++k) {
      EXPECT_EQ(channels.active(k).specs().rollE, c.active[k].first);
      EXPECT_EQ(channels.active(k).specs().panE, c.active[k].second);
    }
  }
  // The listed feature itself is the unturned channel; the others are copies.
  const vlf_TestBoxFeature feature = BoxFeature();
  const vlf_ChannelArr channels = Channels({&feature});
  channels.init(-180, 360, kWindow, kWindow);
  EXPECT_EQ(&channels.active(0), &channels.featureListE.object<vlf_Feature>(0));

  // A failed build keeps the channels of the features before the inconsistent one.
  vlf_TestBoxFeature wider = BoxFeature();
  wider.widthE = kWindow + 2;
  const vlf_ChannelArr uneven = Channels({&feature, &wider});
  EXPECT_TOOLKIT_ERROR(uneven.init(-45, 90, kWindow, kWindow), "inconsistent feature patch size");
  EXPECT_EQ(uneven.activeCount(), 1);
}

// The prescan screens a window of more pixels than the 32-bit square sum holds by the variance of
// its pixels: 300 x 300 bright random pixels, of variance near 261, pass a minimal variance of 230
// and not one of 300.
TEST(ChannelArr, ScreensWindowsBeyondTheSquareSumLimitByTheirVariance) {
  const Window window(RandomImage(300, 300, 8, 200));
  vlf_TestBoxFeature feature(300, 300, 100, 100);
  feature.thresholdE = -1e9f;
  feature.specsE.rollDevE = 20;
  const vlf_ChannelArr channels = Channels({&feature});
  channels.init(-45, 90, 300, 300);
  ASSERT_EQ(channels.activeCount(), 1);
  EXPECT_EQ(channels.prescan(window.patch, 230), 1);
  EXPECT_EQ(channels.prescan(window.patch, 300), 0);
}

TEST(AdvancedDetector, DerivesScalesHitLimitAndClippingFromItsSettings) {
  const vlf_TestBoxFeature feature = BoxFeature();
  vlf_AdvancedDetector detector = Detector({}, {&feature});
  detector.externalSensitivityE = -1;
  detector.init();
  EXPECT_EQ(detector.hitLimit(), 2);
  EXPECT_EQ(detector.mainChannelsE.active(0).activeStages(), 3);
  detector.setSensitivity(3);
  detector.init();
  EXPECT_EQ(detector.hitLimit(), 1);
  EXPECT_EQ(detector.mainChannelsE.active(0).activeStages(), 0);

  // Reference nodes 100 apart.
  egp_SpatialGraph wide;
  wide.appendNode(0, {0, 0, 0});
  wide.appendNode(1, {100, 0, 0});
  detector.refGraphE = wide;
  detector.setRange(1, 2);
  detector.init();
  EXPECT_FLOAT_EQ(detector.minScale(), 0.2f);
  EXPECT_FLOAT_EQ(detector.maxScale(), 0.2f);

  // Changes of no more than 0.1 are ignored.
  detector.setRollRange(-44.95f, 90);
  EXPECT_EQ(detector.minRollE, -45);
  detector.setRollRange(-40, 90);
  EXPECT_EQ(detector.minRollE, -40);
  EXPECT_EQ(detector.maxRollE, 50);
}

TEST(AdvancedDetector, RefusesModelsThatCannotBeScanned) {
  const eim_ByteImage image = PlantedImage(60, 60, {});
  vde_DetInfoArr found;
  const vlf_TestBoxFeature feature = BoxFeature();
  vlf_TestBoxFeature wider = BoxFeature();
  wider.widthE = kWindow + 2;

  EXPECT_TOOLKIT_ERROR(Detector({}, {}).process(image, ets_IntRect(), found), "no active channels");
  EXPECT_TOOLKIT_ERROR(Detector({}, {&feature, &wider}).process(image, ets_IntRect(), found),
                       "inconsistent feature patch size");
  vlf_AdvancedDetector mismatched = Detector({&wider}, {&feature});
  EXPECT_TOOLKIT_ERROR(mismatched.process(image, ets_IntRect(), found), "patch size mismatch");
  // Mended, the next call builds the arrays again.
  mismatched.preChannelsE = Channels({&feature});
  EXPECT_EQ(mismatched.process(image, ets_IntRect(), found), 1);
  // A window set after a first call is checked as well: the built channels would read past it.
  mismatched.patchSizeE = {kWindow - 4, kWindow - 4};
  for (int32_t call = 0; call < 2; ++call) {
    EXPECT_TOOLKIT_ERROR(mismatched.process(image, ets_IntRect(), found), "patch size mismatch");
  }
  mismatched.patchSizeE = {kWindow, kWindow};
  EXPECT_EQ(mismatched.process(image, ets_IntRect(), found), 1);

  vlf_AdvancedDetector noNodes = Detector({}, {&feature});
  noNodes.refId2E = 5;
  EXPECT_TOOLKIT_ERROR(noNodes.process(image, ets_IntRect(), found),
                       "Could not determine reference distance");
  // A failed build is not taken as done.
  EXPECT_TOOLKIT_ERROR(noNodes.process(image, ets_IntRect(), found),
                       "Could not determine reference distance");
}

TEST(AdvancedDetector, ExcludedRectanglesSuppressScreenedGridPoints) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  vlf_TestBoxFeature pre = BoxFeature();
  pre.stagesE = pre.activeE = 1;
  pre.thresholdE = 80;
  const vlf_TestBoxFeature main = BoxFeature();
  vde_DetInfoArr found;

  vlf_AdvancedDetector screened = Detector({&pre}, {&main});
  // The small box only: the large one stays.
  screened.addExcludedRegion(ets_IntRect(40, 30, 80, 70));
  screened.process(image, ets_IntRect(), found);
  ASSERT_EQ(found.size(), 1);
  EXPECT_GT(found[0].ulsE.z, 2);
  // Everything: only the best window remains, with confidence -1.
  screened.addExcludedRegion(ets_IntRect(0, 0, 220, 160));
  screened.process(image, ets_IntRect(), found);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].actE, -1);
  screened.clearExcludedRegions();
  EXPECT_EQ(screened.process(image, ets_IntRect(), found), 2);

  // Without pre channels the rectangles are not consulted.
  vlf_AdvancedDetector unscreened = Detector({}, {&main});
  unscreened.addExcludedRegion(ets_IntRect(0, 0, 220, 160));
  unscreened.process(image, ets_IntRect(), found);
  ExpectBoxesFound(found);
}

TEST(AdvancedDetector, WithoutAFaceReportsTheBestWindowWhereItLiesInTheRegion) {
  // No window passes the second stage. The best one lies on the box, which the region's corner at
  // (30, 20) moves to (40, 40); faces would be moved into image coordinates.
  const eim_ByteImage image = PlantedImage(120, 100, {{70, 60, 12, 12}});
  vlf_TestBoxFeature feature = BoxFeature();
  feature.thresholdE = 100;
  feature.stageStepE = 200;
  vlf_AdvancedDetector detector = Detector({}, {&feature});
  vde_DetInfoArr found;
  ASSERT_EQ(detector.process(image, ets_IntRect(30, 20, 120, 100), found), 1);
  EXPECT_EQ(found[0].actE, -1);
  EXPECT_NEAR(found[0].ulsE.x + found[0].ulsE.z * kWindow / 2, 40, 3);
  EXPECT_NEAR(found[0].ulsE.y + found[0].ulsE.z * kWindow / 2, 40, 3);
}

// Moves every node right by 1 and answers 0.6.
class ShiftingDetector : public vde_LocalDetector {
  EBS_CLASS(ShiftingDetector, vde_LocalDetector);

 public:
  ShiftingDetector() = default;
  using vde_LocalDetector::process;
  float process(const eim_ByteImage&, const egp_SpatialGraph& in,
                egp_SpatialGraph& out) const override {
    out = in;
    out.translate2D({1, 0});
    return 0.6f;
  }
};

EBS_DEFINE_UNLISTED_CLASS(ShiftingDetector);
void ShiftingDetector::describe(ebs_Schema<Self>&) {}

TEST(AdvancedDetector, ALocalDetectorRefinesThePlacedGraph) {
  const vlf_TestBoxFeature feature = BoxFeature();
  vlf_AdvancedDetector detector = Detector({}, {&feature});
  vde_DetInfo info(ets_Float3DVec(30, 40, 2), 0.8f, 0, 0, 0, 0, 1);
  const eim_ByteImage image(100, 100);
  egp_SpatialGraph graph;
  float confidence = 0;
  ASSERT_TRUE(detector.createGraph(info, image, graph, &confidence));
  EXPECT_EQ(confidence, 0.8f);
  EXPECT_FLOAT_EQ(graph.node(0).posE.x, 40);
  EXPECT_FLOAT_EQ(graph.node(0).posE.y, 60);

  detector.localDetectorE.create<ShiftingDetector>();
  ASSERT_TRUE(detector.createGraph(info, image, graph, &confidence));
  EXPECT_EQ(confidence, 0.6f);
  EXPECT_FLOAT_EQ(graph.node(0).posE.x, 41);

  // A stored object of another class could refine nothing: it is refused when read.
  vlf_AdvancedDetector stored;
  stored.localDetectorE.create<egp_SpatialGraph>();
  EXPECT_TOOLKIT_ERROR(Parse<vlf_AdvancedDetector>(TextOf(stored)),
                       "local detector must be a vde_LocalDetector");
}

TEST(AdvancedDetector, ReadsTheSingleSensitivityOfOldData) {
  vlf_AdvancedDetector stored;
  stored.internalSensitivityE = 4;
  std::string text = TextOf(stored);
  const auto cut = [&text](const std::string& line) {
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    text.erase(at, text.find('\n', at) + 1 - at);
  };
  text.replace(text.find("1.02"), 4, "1.01");
  cut("internal sensitivity");
  const size_t external = text.find("external sensitivity");
  text.replace(external, text.find('\n', external) - external, "sensitivity = 2");
  const auto old = Parse<vlf_AdvancedDetector>(text);
  EXPECT_EQ(old.externalSensitivityE, 2);
  EXPECT_EQ(old.internalSensitivityE, 0);

  // 1.00 data has no local detector either.
  cut("local detector");
  text.replace(text.find("1.01"), 4, "1.00");
  EXPECT_EQ(Parse<vlf_AdvancedDetector>(text).externalSensitivityE, 2);
}

}  // namespace
}  // namespace pictor
