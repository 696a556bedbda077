// The channel detector finds planted boxes at their places and scales, whole or in sections, lets
// its prescan channels gate the main ones, and builds its channels from groups and instructions.
#include "pictor/face_toolkit/vlf/channel_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "tests/pictor/face_toolkit/vlf/planted.h"
#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
using test_support::Parse;
using test_support::TextOf;
namespace {

constexpr int32_t kWindow = 20;
constexpr int32_t kBox = 10;  // a box of 10 s pixels fits the window at scale s

vlf_TestBoxFeature BoxFeature(float roll = 0, float rollDev = 20) {
  vlf_TestBoxFeature feature(kWindow, kWindow, kBox, kBox);
  feature.specsE.transDevE = 1;  // grid step 2
  feature.specsE.rollE = roll;
  feature.specsE.rollDevE = rollDev;
  // Only windows close to a box in place and size pass.
  feature.thresholdE = 115;
  return feature;
}

ebs_ObjectList Group(const char* name, const std::vector<const vlf_Feature*>& features) {
  ebs_ObjectList group;
  group.append(ebs_ObjectRef(ebs_StringObj(ebs_String(name))));
  for (const vlf_Feature* feature : features) group.append(ebs_ObjectRef(*feature));
  return group;
}

ebs_StringListObj Instruction(const char* name, const std::vector<const char*>& strings) {
  ebs_StringListObj entry;
  entry.listE.append(name);
  for (const char* text : strings) entry.listE.append(text);
  return entry;
}

vlf_ChannelDetector Detector(const std::vector<const vlf_Feature*>& group,
                             const std::vector<const char*>& instructions = {"reference;"}) {
  vlf_ChannelDetector detector;
  detector.patchSizeE = {kWindow, kWindow};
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
  detector.featureListE.append(ebs_ObjectRef(Group("box", group)));
  detector.channelInstructionsE.append(ebs_ObjectRef(Instruction("box", instructions)));
  return detector;
}

void ExpectFound(const vde_DetInfo& info, const PlantedBox& box) {
  const float scale = box.width / kBox;
  const float cx = info.ulsE.x + info.ulsE.z * kWindow / 2;
  const float cy = info.ulsE.y + info.ulsE.z * kWindow / 2;
  EXPECT_NEAR(cx, box.cx, 1 + 0.05 * box.width);
  EXPECT_NEAR(cy, box.cy, 1 + 0.05 * box.width);
  // The box cascade also passes windows a little smaller than the box, so the scale leans low.
  EXPECT_NEAR(info.ulsE.z / scale, 0.95, 0.1);
  EXPECT_GT(info.actE, 0);
}

const std::vector<PlantedBox> kBoxes = {{60, 50, 15, 15}, {150, 100, 30, 30}};

TEST(ChannelDetector, FindsPlantedBoxesAtTheirPlacesAndScalesWholeOrInSections) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  const vlf_TestBoxFeature feature = BoxFeature();
  for (const int32_t section : {0, 24}) {
    vlf_ChannelDetector detector = Detector({&feature});
    detector.sectionHeightE = section;
    vde_DetInfoArr found;
    ASSERT_EQ(detector.process(image, ets_IntRect(), found), 2) << "section " << section;
    const bool firstIsSmall = found[0].ulsE.z < found[1].ulsE.z;
    ExpectFound(found[firstIsSmall ? 0 : 1], kBoxes[0]);
    ExpectFound(found[firstIsSmall ? 1 : 0], kBoxes[1]);
  }
}

TEST(ChannelDetector, WindowsThatTheCascadeAcceptsEarlyAreNoHits) {
  // The windows that would pass all three stages are accepted after the first, so none runs every
  // active stage: no face, and the best window with confidence -1.
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  vlf_TestBoxFeature feature = BoxFeature();
  feature.acceptanceE = feature.thresholdE + 2 * feature.stageStepE;
  vlf_ChannelDetector detector = Detector({&feature});
  vde_DetInfoArr found;
  ASSERT_EQ(detector.process(image, ets_IntRect(), found), 1);
  EXPECT_EQ(found[0].actE, -1);
  EXPECT_GT(found[0].ulsE.z, 0);
}

TEST(ChannelDetector, ReportsARegionsFacesInImageCoordinates) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  const vlf_TestBoxFeature feature = BoxFeature();
  vlf_ChannelDetector detector = Detector({&feature});
  vde_DetInfoArr found;
  ASSERT_EQ(detector.process(image, ets_IntRect(100, 40, 230, 160), found), 1);
  ExpectFound(found[0], kBoxes[1]);
  // A region turned inside out stands for the whole image.
  EXPECT_EQ(detector.process(image, ets_IntRect(230, 160, 100, 40), found), 2);
}

TEST(ChannelDetector, WithoutAFaceReportsTheBestWindowWithConfidenceMinusOne) {
  // No window passes the second stage; the best one lies on the box, in the coordinates of the
  // region.
  eim_ByteImage image = PlantedImage(120, 100, {{70, 60, 12, 12}});
  vlf_TestBoxFeature feature = BoxFeature();
  feature.thresholdE = 100;
  feature.stageStepE = 200;
  vlf_ChannelDetector detector = Detector({&feature});
  vde_DetInfoArr found;
  ASSERT_EQ(detector.process(image, ets_IntRect(30, 20, 120, 100), found), 1);
  EXPECT_EQ(found[0].actE, -1);
  EXPECT_NEAR(found[0].ulsE.x + found[0].ulsE.z * kWindow / 2, 70 - 30, 3);
  EXPECT_NEAR(found[0].ulsE.y + found[0].ulsE.z * kWindow / 2, 60 - 20, 3);

  // An image smaller than the window at every scale evaluates nothing.
  ASSERT_EQ(detector.process(eim_ByteImage(15, 40), ets_IntRect(), found), 1);
  EXPECT_EQ(found[0].actE, -1);
  EXPECT_EQ(found[0].ulsE.z, 0);
}

TEST(ChannelDetector, PrescanChannelsGateTheMainChannels) {
  const eim_ByteImage image = PlantedImage(220, 160, kBoxes);
  int64_t mainEvaluations = 0;
  vlf_TestBoxFeature main = BoxFeature();
  main.evaluationsE = &mainEvaluations;
  vlf_TestBoxFeature prescan = BoxFeature();
  prescan.stagesE = prescan.activeE = 1;
  prescan.thresholdE = 80;

  vlf_ChannelDetector gated = Detector({&prescan, &main});
  vde_DetInfoArr found;
  ASSERT_EQ(gated.process(image, ets_IntRect(), found), 2);
  EXPECT_EQ(gated.prescanChannelCount(), 1);
  const int64_t gatedEvaluations = mainEvaluations;

  mainEvaluations = 0;
  vlf_ChannelDetector alone = Detector({&main});
  ASSERT_EQ(alone.process(image, ets_IntRect(), found), 2);
  // The main channel runs only around the few grid points that the prescan accepts, though on
  // their whole 3 x 3 neighbourhood.
  EXPECT_LT(gatedEvaluations, mainEvaluations / 5);

  // A flat window never reaches the prescan channel.
  mainEvaluations = 0;
  gated.minVarianceE = 1e6f;
  ASSERT_EQ(gated.process(image, ets_IntRect(), found), 1);
  EXPECT_EQ(mainEvaluations, 0);
  EXPECT_EQ(found[0].actE, -1);
}

// The prescan screens windows of more pixels than the 32-bit square sum holds by the variance of
// their pixels: every 300 x 300 window of bright random pixels (variance near 261) reaches the
// prescan channel under a minimal variance of 230, as under none, and none under 300.
TEST(ChannelDetector, ScreensWindowsBeyondTheSquareSumLimitByTheirVariance) {
  const eim_ByteImage image = RandomImage(320, 320, 3, 200);
  int64_t prescanEvaluations = 0;
  vlf_TestBoxFeature prescan(300, 300, 100, 100);
  prescan.specsE.transDevE = 1;
  prescan.evaluationsE = &prescanEvaluations;
  const vlf_TestBoxFeature main(300, 300, 100, 100);
  vlf_ChannelDetector detector = Detector({&prescan, &main});
  detector.patchSizeE = {300, 300};
  const auto screened = [&](float minVariance) {
    prescanEvaluations = 0;
    detector.minVarianceE = minVariance;
    vde_DetInfoArr found;
    detector.process(image, ets_IntRect(), found);
    return prescanEvaluations;
  };
  const int64_t gridPoints = screened(0);
  EXPECT_GT(gridPoints, 0);
  EXPECT_EQ(screened(230), gridPoints);
  EXPECT_EQ(screened(300), 0);
}

TEST(ChannelDetector, InstructionsMakeTheChannelsThatMeetTheRollRange) {
  const vlf_TestBoxFeature feature = BoxFeature(0, 20);
  vlf_ChannelDetector detector = Detector({&feature}, {"reference;", "roll 90;", "roll -90;"});
  detector.init();
  ASSERT_EQ(detector.mainChannelCount(), 1);
  EXPECT_EQ(detector.mainChannel(0).specs().rollE, 0);

  // [60, 120] meets the turn by 90 only; a changed range rebuilds the channels.
  detector.setRollRange(60, 60);
  detector.init();
  ASSERT_EQ(detector.mainChannelCount(), 1);
  EXPECT_EQ(detector.mainChannel(0).specs().rollE, 90);
}

TEST(ChannelDetector, SettingsFollowTheSensitivityAndTheFaceSizes) {
  const vlf_TestBoxFeature feature = BoxFeature();
  vlf_ChannelDetector detector = Detector({&feature});
  detector.setSensitivity(2.4f);
  EXPECT_EQ(detector.hitLimitE, 1);
  EXPECT_EQ(detector.clippedStagesE, 2);
  detector.init();
  EXPECT_EQ(detector.mainChannel(0).activeStages(), 1);
  detector.setSensitivity(-2.6f);
  EXPECT_EQ(detector.hitLimitE, 4);
  EXPECT_EQ(detector.clippedStagesE, 0);
  detector.init();
  EXPECT_EQ(detector.hitLimit(), 4);
  // The clipping of the earlier build is undone.
  EXPECT_EQ(detector.mainChannel(0).activeStages(), 3);

  // The reference nodes lie 10 apart.
  detector.setRange(30, 20);
  EXPECT_EQ(detector.minScaleE, 2);
  EXPECT_EQ(detector.maxScaleE, 2);
  detector.setRange(1, 100);
  EXPECT_FLOAT_EQ(detector.minScaleE, 0.2f);
  EXPECT_EQ(detector.maxScaleE, 10);
  detector.refId2E = 7;
  EXPECT_TOOLKIT_ERROR(detector.setRange(1, 100), "Could not determine reference distance");
}

TEST(ChannelDetector, RefusesModelsThatCannotBeScanned) {
  const eim_ByteImage image = PlantedImage(60, 60, {});
  vde_DetInfoArr found;
  const vlf_TestBoxFeature feature = BoxFeature();

  vlf_ChannelDetector empty;
  EXPECT_TOOLKIT_ERROR(empty.process(image, ets_IntRect(), found), "no active channels");

  // An instruction without a group name gives no channels and no error.
  vlf_ChannelDetector blank = Detector({&feature});
  blank.channelInstructionsE.append(ebs_ObjectRef(ebs_StringListObj()));
  EXPECT_EQ(blank.process(image, ets_IntRect(), found), 1);

  vlf_ChannelDetector unknown = Detector({&feature});
  unknown.channelInstructionsE.append(ebs_ObjectRef(Instruction("eyes", {"reference;"})));
  EXPECT_TOOLKIT_ERROR(unknown.process(image, ets_IntRect(), found),
                       "could not find feature of name 'eyes'");
  // A failed build is not taken as done: the next detection fails the same way.
  EXPECT_TOOLKIT_ERROR(unknown.process(image, ets_IntRect(), found),
                       "could not find feature of name 'eyes'");

  vlf_ChannelDetector uneven = Detector({&feature, &feature});
  uneven.featureListE.append(ebs_ObjectRef(Group("solo", {&feature})));
  uneven.channelInstructionsE.append(ebs_ObjectRef(Instruction("solo", {"reference;"})));
  EXPECT_TOOLKIT_ERROR(uneven.process(image, ets_IntRect(), found),
                       "numbers of prescan features and main features differ");

  // A channel larger than the window would read beyond it; once mended, the next call rebuilds.
  vlf_TestBoxFeature large = BoxFeature();
  large.widthE = kWindow + 4;
  vlf_ChannelDetector oversized = Detector({&large});
  EXPECT_TOOLKIT_ERROR(oversized.process(image, ets_IntRect(), found), "exceeds the patch size");
  oversized.patchSizeE = {kWindow + 4, kWindow};
  EXPECT_EQ(oversized.process(image, ets_IntRect(), found), 1);
  // A window set after a first call is checked as well: the built channels would read past it.
  oversized.patchSizeE = {kWindow, kWindow};
  for (int32_t call = 0; call < 2; ++call) {
    EXPECT_TOOLKIT_ERROR(oversized.process(image, ets_IntRect(), found), "exceeds the patch size");
  }
  oversized.patchSizeE = {kWindow + 4, kWindow};
  EXPECT_EQ(oversized.process(image, ets_IntRect(), found), 1);

  // A translation tolerance below 1/2 gives a grid step of 0, which would never advance.
  vlf_TestBoxFeature still = BoxFeature();
  still.specsE.transDevE = 0.4f;
  vlf_ChannelDetector stuck = Detector({&still});
  EXPECT_TOOLKIT_ERROR(stuck.process(image, ets_IntRect(), found), "grid step 0");
}

TEST(ChannelDetector, RefinesTheRollOfATurnedTarget) {
  // A bar turned by 12 degrees; the channel trained upright tolerates 25 degrees, and the
  // refinement tries 0, +-10 and +-20.
  vlf_TestBoxFeature bar(kWindow, kWindow, 16, 6);
  bar.specsE.transDevE = 1;
  bar.specsE.rollDevE = 25;
  bar.thresholdE = 30;
  const PlantedBox planted{80, 70, 32, 12, 12};
  const eim_ByteImage image = PlantedImage(160, 140, {planted});
  vlf_ChannelDetector detector = Detector({&bar});
  detector.rollRefinementE = true;
  vde_DetInfoArr found;
  ASSERT_EQ(detector.process(image, ets_IntRect(), found), 1);
  EXPECT_EQ(found[0].rollE, 10);

  // The graph placed on the detection turns the same way: the bar's ends are its nodes' place.
  egp_SpatialGraph graph;
  graph.appendNode(0, {2, 10, 0});
  graph.appendNode(1, {18, 10, 0});
  detector.refGraphE = graph;
  egp_SpatialGraph placed;
  ASSERT_TRUE(detector.createGraph(found[0], placed));
  const ets_Float3DVec axis = placed.node(1).posE - placed.node(0).posE;
  EXPECT_NEAR(std::atan2(axis.y, axis.x) * 180 / 3.14159265, 10, 0.5);
}

TEST(ChannelDetector, ReadsOldDataAndTheTableForms) {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = kWindow;
  feature.patchHeightE = kWindow;
  const std::string text =
      "vlf_ChannelDetector 1.00\n"
      "patch size = ( 20, 20 )\n"
      "min default scale = 1\nmax default scale = -1\ndefault hit limit = 2\n"
      "default clipped stages = 0\nmin variance = 4\nscale step = 1.2\n"
      "border width = 2\nborder height = 3\noverlap thr = 0.3\noutlier roll dev = 10\n"
      "outlier log scale dev = 0.3\noutlier center dev = 0.5\n"
      "ref graph = NULL\nref id 1 = 0\nref id 2 = 1\n"
      "feature table:\n  \"front\" = ( " +
      TextOf(feature) +
      " change: \"roll 90;\" )\nend_of_table\n"
      "channel table:\n  \"front\" : ( \"reference;\", \"roll -90;\" )\nend_of_table\n";
  const auto detector = Parse<vlf_ChannelDetector>(text);
  EXPECT_EQ(detector.defaultHitLimitE, 2);
  EXPECT_EQ(detector.outlierCenterDevE, 0.25f);
  EXPECT_EQ(detector.borderSofteningE, 0);
  EXPECT_TRUE(detector.rollRefinementE);
  ASSERT_EQ(detector.featureListE.size(), 1);
  const auto& group = detector.featureListE.object<ebs_ObjectList>(0);
  ASSERT_EQ(group.size(), 2);
  EXPECT_EQ(group.object<ebs_StringObj>(0).valueE, ebs_String("front"));
  EXPECT_EQ(group.object<vlf_Feature>(1).specs().rollE, 90);
  const auto& entry = detector.channelInstructionsE.object<ebs_StringListObj>(0).listE;
  ASSERT_EQ(entry.size(), 3);
  EXPECT_EQ(entry[2], ebs_String("roll -90;"));

  // Written in the list forms, which read back alike.
  const auto again = Parse<vlf_ChannelDetector>(TextOf(detector));
  EXPECT_EQ(TextOf(again), TextOf(detector));
  EXPECT_EQ(again.outlierCenterDevE, 0.25f);
}

}  // namespace
}  // namespace pictor
