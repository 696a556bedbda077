// The network features: how a patch becomes the network's front image, the single stage's
// decision and confidence, the checks, and the 8-bit feature's conversion of a float network.
#include "pictor/face_toolkit/vin/feature.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/vin/conv_layers.h"
#include "pictor/face_toolkit/vin/int8_conv_layers.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

// A window over the caller's pixels, `w` wide and as tall as they need.
vlf_Patch PatchOf(const std::vector<uint8_t>& pixels, int32_t w) {
  const auto h = static_cast<int32_t>(pixels.size()) / w;
  vlf_Patch patch(w, h, w, h, w + 1);
  patch.pixelE = pixels.data();
  return patch;
}

// One output: the sum of the front image's values times `weight`.
vin_FullLayer SumLayer(int32_t w, int32_t h, float weight) {
  vin_FullLayer layer;
  layer.fAreaE = vin_ImageSize(w, h);
  layer.rAreaE = vin_ImageSize(1, 1);
  layer.weightsE.size(1);
  layer.weightsE[0].init(w, h, weight);
  return layer;
}

vin_Feature SumFeature(float weight) {
  vin_Feature feature;
  feature.patchWidthE = 2;
  feature.patchHeightE = 2;
  feature.netE = SumLayer(2, 2, weight);
  return feature;
}

TEST(NetFeature, ScalesPixelsByTheTrainedConstant) {
  const vin_Feature feature = SumFeature(1);
  const std::vector<uint8_t> pixels{228, 128, 28, 129};
  vin_Image image;
  feature.patchImage(PatchOf(pixels, 2), image);
  EXPECT_EQ(image.at(0, 0), 100 * 0.0078f);  // not 100 / 128
  EXPECT_EQ(image.at(0, 1), -100 * 0.0078f);
  EXPECT_NEAR(feature.activity(PatchOf(pixels, 2)), 0.0078f, 1e-6);
}

TEST(NetFeature, NormalisesContrastWithGroundAndMinimumVariance) {
  vin_Feature feature = SumFeature(1);
  feature.normalizeVarianceE = true;
  const std::vector<uint8_t> pixels{118, 138, 138, 118};  // mean 128, variance 100
  vin_Image image;
  feature.patchImage(PatchOf(pixels, 2), image);
  EXPECT_FLOAT_EQ(image.at(0, 0), -1);
  EXPECT_FLOAT_EQ(image.at(1, 0), 1);
  feature.groundVarianceE = 300;  // variance 400
  feature.patchImage(PatchOf(pixels, 2), image);
  EXPECT_FLOAT_EQ(image.at(1, 0), 0.5f);
  feature.groundVarianceE = 0;
  feature.minVarianceE = 2500;
  feature.patchImage(PatchOf(pixels, 2), image);
  EXPECT_FLOAT_EQ(image.at(1, 0), 0.2f);
  // A flat patch without minimum: scale 0.
  feature.minVarianceE = 0;
  const std::vector<uint8_t> flat(4, 90);
  feature.patchImage(PatchOf(flat, 2), image);
  EXPECT_EQ(image.at(1, 1), 0);
}

TEST(NetFeature, OneStageRejectsUnlessTheActivityExceedsTheThreshold) {
  const std::vector<uint8_t> grey(4, 128);  // output exactly 0
  vin_Feature feature = SumFeature(1);
  vlf_Opinion opinion = vlf_Opinion::fresh();
  EXPECT_EQ(feature.process(PatchOf(grey, 2), opinion), vlf_kRejected);
  EXPECT_EQ(opinion.stageE, 1u);  // a rejected patch still counts as a passed stage
  EXPECT_EQ(opinion.stagesE, 1u);
  EXPECT_EQ(opinion.confidenceE, 0);

  // Output 4 x 100 x 0.0078 = 3.12, times factor 0.5.
  const std::vector<uint8_t> bright(4, 228);
  feature.factorE = 0.5f;
  feature.rejThrE = 1;
  opinion = vlf_Opinion::fresh();
  EXPECT_EQ(feature.process(PatchOf(bright, 2), opinion), vlf_kPassed);
  EXPECT_NEAR(opinion.activityE, 1.56f, 1e-6);
  EXPECT_NEAR(opinion.confidenceE, 0.56f, 1e-6);

  // Without the classic confidence: margin + 1 when accepted, 1 / (1 - margin) when rejected.
  feature.classicConfidenceE = false;
  feature.rejThrE = 1.06f;
  opinion = vlf_Opinion::fresh();
  feature.process(PatchOf(bright, 2), opinion);
  EXPECT_NEAR(opinion.confidenceE, 1.5f, 1e-6);
  feature.rejThrE = 2.56f;
  opinion = vlf_Opinion::fresh();
  EXPECT_EQ(feature.process(PatchOf(bright, 2), opinion), vlf_kRejected);
  EXPECT_NEAR(opinion.confidenceE, 0.5f, 1e-6);

  vin_Feature empty;
  opinion = vlf_Opinion::fresh();
  EXPECT_EQ(empty.process(PatchOf(bright, 2), opinion), vlf_kPassed);
  EXPECT_EQ(opinion.stagesE, 0u);
  EXPECT_EQ(empty.activity(PatchOf(bright, 2)), 0);
}

TEST(NetFeature, ChecksItsNetworkAndPatch) {
  vin_Feature feature;
  EXPECT_TOOLKIT_ERROR(feature.checkIntegrity(),
                       "vin_Feature::checkIntegrity() const:\nnetwork is missing");
  feature.netE = vin_BundledConvInt8Layer();
  EXPECT_TOOLKIT_ERROR(feature.checkIntegrity(),
                       "incorrect network (vin_BundledConvInt8Layer); vin_Net expected.");
  feature.netE = SumLayer(3, 2, 1);
  feature.patchWidthE = 2;
  feature.patchHeightE = 2;
  EXPECT_TOOLKIT_ERROR(feature.checkIntegrity(),
                       "network front area (3x2) differs from patch size (2x2).");
  feature.netE = SumLayer(2, 2, 1);
  feature.checkIntegrity();
  const std::vector<uint8_t> wide(6, 128);
  EXPECT_TOOLKIT_ERROR(
      feature.activity(PatchOf(wide, 3)),
      "float vin_Feature::activity( const vlf_Patch& patchA ) const:\npatch size mismatch");
  // A patch as read from a stream points at no pixels.
  const vlf_Patch unplaced(2, 2, 2, 2, 3);
  EXPECT_TOOLKIT_ERROR(feature.activity(unplaced),
                       "void vin_Feature::patchImage( const vlf_Patch& patchA, vin_Image& imageA ) "
                       "const:\npatch is not placed on an image");
  for (const float angle : {90.0f, 0.0f}) {
    EXPECT_TOOLKIT_ERROR(feature.roll(angle),
                         "void vin_Feature::roll( float angleA ):\nFunction is not implemented");
    vin_Int8Feature int8;
    EXPECT_TOOLKIT_ERROR(int8.mirror(angle), "void vin_Int8Feature::mirror( float angleA )");
  }
}

TEST(Int8NetFeature, ConvertsAStoredFloatNetworkWhenRead) {
  const vin_Feature floatFeature = SumFeature(0.25f);
  std::string text = TextOf(floatFeature);
  text.replace(0, std::string("vin_Feature").size(), "vin_Int8Feature");
  const auto feature = Parse<vin_Int8Feature>(text);
  ASSERT_TRUE(ebs_cast<vin_FullInt8Layer>(feature.netE.get()));
  feature.checkIntegrity();
  const std::vector<uint8_t> pixels{228, 128, 28, 192};
  // (100 + 0 - 100 + 64) / 128 x 0.25 = 0.125, exactly representable on both sides.
  EXPECT_FLOAT_EQ(feature.activity(PatchOf(pixels, 2)), 0.125f);
  EXPECT_NEAR(floatFeature.activity(PatchOf(pixels, 2)), 64 * 0.0078f * 0.25f, 1e-6);

  vin_Int8Feature foreign;
  foreign.netE = vin_ImageSize(2, 2);
  EXPECT_TOOLKIT_ERROR(Parse<vin_Int8Feature>(TextOf(foreign)),
                       "esm_InStream& vin_Int8Feature::read( esm_InStream& inA ):\ninvalid network "
                       "(vin_ImageSize)");
}

TEST(Int8NetFeature, BringsTheNormalisingScaleIntoTheUpperQuarter) {
  vin_Int8Feature feature;
  feature.normalizeVarianceE = true;
  vin_Int8Image image;
  // Variance 100: scale 0.1, which is 0.4 x 2^-2.
  const std::vector<uint8_t> pixels{118, 138, 138, 118};
  feature.patchImage(PatchOf(pixels, 2), image);
  EXPECT_EQ(image.exp(), -2);
  EXPECT_EQ(image[0], -4);
  EXPECT_EQ(image[1], 4);
  // A flat patch has no scale: it is taken as it is, at exponent -7.
  const std::vector<uint8_t> flat(4, 200);
  feature.patchImage(PatchOf(flat, 2), image);
  EXPECT_EQ(image.exp(), -7);
  EXPECT_EQ(image[3], 72);
  feature.normalizeVarianceE = false;
  const std::vector<uint8_t> dark{0, 255, 128, 1};
  feature.patchImage(PatchOf(dark, 2), image);
  EXPECT_EQ(image[0], -128);
  EXPECT_EQ(image[1], 127);
  EXPECT_EQ(image[2], 0);
}

}  // namespace
}  // namespace pictor
