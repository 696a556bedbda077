#include "pictor/face_toolkit/vpf/scan_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/vpf/patch_features.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using samples::GreyImage;

GreyImage TwoFaces() {
  GreyImage picture(200, 120, 90);
  samples::DrawFace(picture, 10, 20, 1.5f);
  samples::DrawFace(picture, 120, 30, 2.0f);
  samples::AddNoise(picture, 3, 5);
  return picture;
}

// A 24 x 24 pixel classifier that votes the same way at every pixel, for or against.
vpf_PixelFeature Unanimous(bool accept) {
  vpf_PixelFeature feature;
  feature.patchWidthE = feature.patchHeightE = 24;
  for (int i = 0; i < 24 * 24; ++i) {
    feature.thrArrE.append(accept ? -1e30f : 1e30f);
    feature.wgtArrE.append(0.01f);
  }
  return feature;
}

vpf_ScanDetector FromBitDetector(const vbf_ScanDetector& bits) {
  vpf_ScanDetector detector;
  detector = static_cast<const ebs_Object&>(bits);
  return detector;
}

TEST(PatchVerifiedScan, WithoutAPatchFeatureFindsWhatTheBitDetectorFinds) {
  const vbf_ScanDetector bits = vbf_testing::PatternDetector();
  const vpf_ScanDetector detector = Parse<vpf_ScanDetector>(BinaryOf(FromBitDetector(bits)));
  // The window sizes were resolved from the feature.
  EXPECT_EQ(detector.patchWidthE, 24);
  const eim_ByteImage picture = vbf_testing::ToImage(TwoFaces());
  ets_Float3DVecArr expected, found;
  ebs_FloatArr expectedActs, foundActs;
  bits.process(picture, expected, expectedActs);
  detector.process(picture, found, foundActs);
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(foundActs, expectedActs);
}

TEST(PatchVerifiedScan, ThePatchFeatureKeepsOrRejectsTheSurvivors) {
  vpf_ScanDetector detector = FromBitDetector(vbf_testing::PatternDetector());
  const eim_ByteImage picture = vbf_testing::ToImage(TwoFaces());
  ets_Float3DVecArr uls;
  ebs_FloatArr activities;

  detector.patchFeatureE = Unanimous(true);
  detector.process(picture, uls, activities);
  ASSERT_EQ(activities.size(), 2);
  // The patch's vote, tanh(5.76 / 2), averages with the bit features' activity.
  for (float activity : activities) EXPECT_GT(activity, 0.5f);

  detector.patchFeatureE = Unanimous(false);
  detector.process(picture, uls, activities);
  // Nothing is found: the one entry is the best rejected window of all scales.
  ASSERT_EQ(activities.size(), 1);
  EXPECT_LE(activities[0], 0);
  EXPECT_GE(activities[0], std::tanh(-5.76 / 2) - 1e-5);
}

TEST(PatchVerifiedScan, VerifiesGivenWindowsByTheBitFeaturesAlone) {
  vpf_ScanDetector detector = FromBitDetector(vbf_testing::PatternDetector());
  const eim_ByteImage picture = vbf_testing::ToImage(TwoFaces());
  ets_Float3DVecArr uls, verified;
  ebs_FloatArr activities;
  detector.process(picture, uls, activities);
  std::sort(uls.begin(), uls.end(),
            [](const ets_Float3DVec& a, const ets_Float3DVec& b) { return a.z < b.z; });
  detector.patchFeatureE = Unanimous(false);
  detector.process(picture, uls, verified, activities);
  EXPECT_EQ(std::count_if(activities.begin(), activities.end(), [](float a) { return a > 0; }), 2);

  eim_ByteImage image = picture;
  vde_DetInfoArr detections;
  EXPECT_TOOLKIT_ERROR(detector.process(image, ets_IntRect(), detections),
                       "Function is not implemented in vpf_ScanDetector");
}

TEST(PatchVerifiedScan, ItsScannerChecksTheBorderWhenItFramesTheGreyImage) {
  vpf_Scanner scanner;
  scanner.borderHeightE = 32;
  EXPECT_TOOLKIT_ERROR(scanner.init(vbf_testing::ToImage(TwoFaces()), vbf_BitParam(1, 0)),
                       "void vpf_Scanner::createWorkImage() const:\n borderHeightE >= 32");
}

}  // namespace
}  // namespace pictor
