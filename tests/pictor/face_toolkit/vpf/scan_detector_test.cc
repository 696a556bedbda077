#include "pictor/face_toolkit/vpf/scan_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// A 24 x 24 bit feature that looks at no bit: each vote counts for or against with its weight,
// whatever the window.
vbf_FullFeature Constant(const std::vector<float>& votes) {
  vbf_FullFeature feature;
  feature.patchWidthE = feature.patchHeightE = 24;
  for (float vote : votes) {
    for (int k = 0; k < 24; ++k) {
      feature.mpArrE.append(0);
      feature.mpArrE.append(0);
    }
    feature.thrArrE.append(static_cast<int16_t>(vote > 0 ? 0 : -1));
    feature.ffcArrE.append(std::fabs(vote));
  }
  return feature;
}

// When every window fails, the bit detector reports (a + k + 1 - n) / n for the best activity a
// of stage k of n; the patch-verified one reports a itself, and never less than -1.
TEST(PatchVerifiedScan, AFailedSearchReportsTheLastFeaturesRawActivity) {
  const struct {
    std::vector<std::vector<float>> features;  // the votes of each bit feature, in order
    float bitDetector;
    float patchDetector;
  } kCases[] = {
      {{{-0.25f}}, -0.25f, -0.25f},
      {{{0.5f}, {-0.25f}}, -0.125f, -0.25f},
      {{{-0.5f}, {0.5f}, {0.5f}}, -2.5f / 3, -0.5f},
      {{{0.5f}, {0.25f, 0.25f}, {-0.5f, -0.25f}}, (-0.75f + 2 + 1 - 3) / 3, -0.75f},
      {{{0.5f}, {-0.5f, -0.5f, -0.5f}}, -0.75f, -1.0f},
  };
  const eim_ByteImage picture = vbf_testing::ToImage(TwoFaces());
  for (const auto& [votes, bitActivity, patchActivity] : kCases) {
    ebs_ObjectArr features, params;
    for (const std::vector<float>& feature : votes) {
      features.append(ebs_ObjectRef(Constant(feature)));
      params.append(ebs_ObjectRef(vbf_testing::kBits));
    }
    vbf_ScanDetector bits;
    bits.featureE = features;
    bits.bitParamE = params;
    bits.scaleStepE = 1.1f;
    bits.borderWidthE = bits.borderHeightE = 0;
    const vpf_ScanDetector patches = FromBitDetector(bits);

    ets_Float3DVecArr bitUls, patchUls;
    ebs_FloatArr bitActs, patchActs;
    ASSERT_EQ(bits.process(picture, bitUls, bitActs), 1) << votes.size() << " features";
    ASSERT_EQ(patches.process(picture, patchUls, patchActs), 1);
    EXPECT_FLOAT_EQ(bitActs[0], bitActivity) << votes.size() << " features";
    EXPECT_FLOAT_EQ(patchActs[0], patchActivity) << votes.size() << " features";
    // The first window of the first scale, or none where the activity stays below the start.
    EXPECT_EQ(bitUls[0], ets_Float3DVec(0, 0, 1));
    EXPECT_EQ(patchUls[0], patchActivity > -1 ? bitUls[0] : ets_Float3DVec(0, 0, 0));
  }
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
