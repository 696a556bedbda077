// The feature base, its specs and opinions, the configuration commands and the left/right pairing
// of landmark names.
#include "pictor/face_toolkit/vlf/feature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

TEST(Specs, MirrorAboutEitherAxisAndRefuseOtherAngles) {
  struct Case {
    float angle, roll, expectedRoll;
  };
  for (const Case& c :
       {Case{0, 30, -30}, Case{90, 0, -180}, Case{90, 30, 150}, Case{90, -30, -150}}) {
    vlf_Specs specs;
    specs.rollE = c.roll;
    specs.panE = 12;
    specs.mirror(c.angle);
    EXPECT_EQ(specs.rollE, c.expectedRoll) << c.angle << " " << c.roll;
    EXPECT_EQ(specs.panE, -12);
  }
  vlf_Specs specs;
  specs.rollE = 10;
  EXPECT_TOOLKIT_ERROR(specs.mirror(45), "only angle values 0, 90 are allowed");
  EXPECT_EQ(specs.rollE, 10);
  specs.addRoll(175);
  EXPECT_EQ(specs.rollE, -175);
}

TEST(Specs, OldDataKeepsTheDefaultReferenceDistanceAndNewerIsRefused) {
  vlf_Specs specs;
  specs.refDistanceE.set(3, 4, 20);
  specs.tiltE = 5;
  const vlf_Specs back = Parse<vlf_Specs>(TextOf(specs));
  EXPECT_EQ(back.refDistanceE.id1E, 3);
  EXPECT_EQ(back.refDistanceE.valueE, 20);

  std::string old = TextOf(specs);
  old.replace(old.find("1.01"), 4, "1.00");
  old.erase(old.find("ref distance"));
  const vlf_Specs fromOld = Parse<vlf_Specs>(old);
  EXPECT_EQ(fromOld.tiltE, 5);
  EXPECT_EQ(fromOld.refDistanceE.id2E, 0);
  EXPECT_EQ(fromOld.refDistanceE.valueE, 1);

  std::string newer = TextOf(specs);
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE(test_support::ErrorOf([&] { Parse<vlf_Specs>(newer); }), "no error");
}

TEST(Opinion, ScoreCountsPassedStagesAndALogisticFractionOfTheConfidence) {
  vlf_Opinion opinion;
  EXPECT_DOUBLE_EQ(opinion.score(), 0.5);
  opinion.stageE = 5;
  opinion.stagesE = 9;
  EXPECT_DOUBLE_EQ(opinion.score(), 5.5);
  opinion.confidenceE = 1000;
  EXPECT_NEAR(opinion.score(), 5 + 1 / (1 + std::exp(-1.0)), 1e-6);
  opinion.statusE = vlf_kAccepted;
  EXPECT_NEAR(opinion.score(), 9 + 1 / (1 + std::exp(-1.0)), 1e-6);
  opinion.hitE = 7;
  EXPECT_EQ(Parse<vlf_Opinion>(TextOf(opinion)).hitE, 7);
}

// A ten-stage feature whose stages are empty, to watch what the commands do.
vlf_CompactRectFeature TenStages() {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = 8;
  feature.patchHeightE = 6;
  for (int32_t i = 0; i < 10; ++i) {
    feature.stageSizeArrE.append(0);
    feature.rejThrArrE.append(0);
  }
  feature.resetActiveStages();
  return feature;
}

TEST(Configure, CommandsApplyLeftToRightAndBadOnesAreRefused) {
  vlf_CompactRectFeature feature = TenStages();
  vlf_configure(feature, " clip stages = 2 ;");
  EXPECT_EQ(feature.activeStages(), 8);
  vlf_configure(feature, "active stages = all; roll -90;");
  EXPECT_EQ(feature.activeStages(), 10);
  EXPECT_EQ(feature.patchWidth(), 6);
  EXPECT_EQ(feature.specs().rollE, -90);
  vlf_configure(feature, "mirror hor;mirror vert;");
  EXPECT_EQ(feature.specs().rollE, 90);  // -90, then 90, then 180 - 90

  vlf_configure(feature, "specs roll = 15; specs pan = 7.5;");
  EXPECT_EQ(feature.specs().rollE, 15);
  EXPECT_EQ(feature.specs().panE, 7);
  EXPECT_EQ(feature.patchWidth(), 6);  // the specs alone change

  EXPECT_TOOLKIT_ERROR(vlf_configure(feature, "roll 90"), "must terminate with ';'");
  EXPECT_EQ(feature.patchWidth(), 6);
  EXPECT_TOOLKIT_ERROR(vlf_configure(feature, "active stages = 3; spin;"), "Could not parse");
  EXPECT_EQ(feature.activeStages(), 3);
  vlf_configure(feature, "");
  EXPECT_TOOLKIT_ERROR(vlf_configure(feature, " \t "), "command '' must terminate with ';'");
}

TEST(Feature, BaseOperationsThatAFeatureLacksThrow) {
  const vlf_CompactRectFeature feature = TenStages();
  const vlf_Feature& base = feature;
  EXPECT_TOOLKIT_ERROR(base.fpr(1), "function is not available in vlf_CompactRectFeature");
}

TEST(LeftRight, NamesDifferingInLeftAndRightArePaired) {
  ebs_IntAssoc registry;
  registry.add("LeftEyeCenter", 3);
  registry.add("RightEyeCenter", 4);
  registry.add("NoseTip", 9);
  registry.add("LeftEar", 11);
  const ebs_IntArr pairs = vlf_leftRightIdMap(registry);
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[0], 3);
  EXPECT_EQ(pairs[1], 4);
  EXPECT_EQ(vlf_mirrorId(registry, 3), 4);
  EXPECT_EQ(vlf_mirrorId(registry, 4), 3);
  EXPECT_EQ(vlf_mirrorId(registry, 9), 9);
  EXPECT_EQ(vlf_mirrorId(registry, 11), 11);
  EXPECT_EQ(vlf_mirrorId(registry, 42), 42);
  registry.add("Left####", 12);
  EXPECT_TOOLKIT_ERROR(vlf_leftRightIdMap(registry), "partial string '####'");
}

}  // namespace
}  // namespace pictor
