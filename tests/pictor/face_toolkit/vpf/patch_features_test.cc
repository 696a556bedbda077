#include "pictor/face_toolkit/vpf/patch_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A 2 x 2 pixel feature that votes +1 for each pixel above the mean.
vpf_PixelFeature Votes() {
  vpf_PixelFeature feature;
  feature.patchWidthE = feature.patchHeightE = 2;
  feature.thrArrE = ebs_FloatArr({0, 0, 0, 0});
  feature.wgtArrE = ebs_FloatArr({1, 1, 1, 1});
  return feature;
}

TEST(PatchFeatures, PixelVotesCompareNormalisedValues) {
  const uint8_t patch[] = {10, 200, 10, 200};
  EXPECT_EQ(Votes().activity(patch, 2), 0);  // two above the mean, two below
  const uint8_t flat[] = {50, 50, 50, 50};
  EXPECT_EQ(Votes().activity(flat, 2), -4);  // a flat patch normalises to 0 everywhere

  vpf_Sample sample;
  sample.dataE = ebs_ByteArr({10, 200, 10, 200});
  sample.avgE = 5;
  sample.invDevE = 1;
  EXPECT_EQ(Votes().activity(sample), 4);
  sample.dataE.size(3);
  EXPECT_TOOLKIT_ERROR(Votes().activity(sample), "smaller than the 2 x 2 window");
  EXPECT_TOOLKIT_ERROR(Votes().activity(static_cast<const uint32_t*>(nullptr), 3, 1),
                       "function is not implemented in 'vpf_PixelFeature'");
}

// 289 pixels of 255 under weights of 255 sum to 18792225, which no float holds: the logistic takes
// the sum as it is, so the mean's term of 18792224 leaves 1 of it.
TEST(PatchFeatures, ALogisticFeatureTakesItsWeightedSumUnrounded) {
  constexpr int kSide = 17;
  vpf_LogisticFeature logistic;
  logistic.patchWidthE = logistic.patchHeightE = kSide;
  logistic.dataE.size(kSide * kSide);
  logistic.dataE.fill(255);
  logistic.ffcE = 1;
  logistic.sumE = 18792224;
  const std::vector<uint8_t> patch(kSide * kSide, 255);
  EXPECT_FLOAT_EQ(logistic.activity(patch.data(), kSide, 1, 1), std::tanh(0.5f));
  logistic.postFacE = 2;
  logistic.thrE = 1;
  EXPECT_EQ(logistic.activity(patch.data(), kSide, 1, 1), 0);
}

TEST(PatchFeatures, ASequenceStopsAtItsThresholdsAndSeparatesItsOutcomes) {
  vpf_Sequence sequence;
  sequence.patchWidthE = sequence.patchHeightE = 2;
  for (int i = 0; i < 3; ++i) sequence.featureArrE.append(Votes());
  const uint8_t up[] = {200, 200, 200, 10};  // three votes up: +2 per element
  const uint8_t down[] = {10, 10, 10, 200};  // -2 per element
  EXPECT_EQ(sequence.activity(up, 2), 6);
  sequence.accThrArrE = ebs_FloatArr({1});
  EXPECT_EQ(sequence.activity(up, 2), 2);  // accepted after the first
  sequence.rejThrArrE = ebs_FloatArr({-100, -3});
  EXPECT_EQ(sequence.activity(down, 2), -4);  // rejected after the second

  sequence.normalizedOutputE = true;
  const float accepted = sequence.activity(up, 2);
  const float rejected = sequence.activity(down, 2);
  sequence.accThrArrE.size(0);
  sequence.rejThrArrE.size(0);
  const float undecided = sequence.activity(down, 2);
  EXPECT_GE(accepted, 0.5f);
  EXPECT_LT(accepted, 1.5f);
  EXPECT_GT(rejected, -1.5f);
  EXPECT_LT(rejected, -0.5f);
  EXPECT_GT(undecided, -0.5f);
  EXPECT_LT(undecided, 0.5f);
}

TEST(PatchFeatures, TablesAndTemplatesAnswerByBin) {
  vpf_NdpFeature ndp;
  ndp.patchWidthE = 2;
  ndp.patchHeightE = 1;
  ndp.hSizeE = 3;
  ndp.facE = 1;
  ndp.wgtArrE = ebs_FloatArr({1, 2, 3, 10, 20, 30});
  const uint8_t pair[] = {0, 2};
  EXPECT_EQ(ndp.activity(pair, 2, 0, 1), 1 + 30);  // bins 0 and 2 (clamped)

  vpf_GlpFeature glp;
  glp.patchWidthE = 3;
  glp.patchHeightE = 2;
  glp.widthE = 2;
  glp.heightE = 2;
  glp.tblSizeE = 3;
  glp.ptcArrE = ebs_ByteArr({0, 100, 0, 100});
  glp.idxArrE = ebs_ShortArr({1});
  glp.facArrE = ebs_FloatArr({1});
  glp.thrArrE = ebs_FloatArr({-1});
  glp.actArrE = ebs_FloatArr({5, 6, 7});
  const uint8_t matching[] = {9, 0, 100, 9, 0, 100};
  const uint8_t flat[] = {9, 50, 50, 9, 50, 50};
  EXPECT_EQ(glp.activity(matching, 3, 0, 0), 7);  // correlation 1, bin 2
  EXPECT_EQ(glp.activity(flat, 3, 0, 0), 6);      // correlation 0, bin 1
  EXPECT_EQ(Parse<vpf_GlpFeature>(TextOf(glp)).activity(matching, 3, 0, 0), 7);
}

// The spectrum's magnitudes straight from the definition, over the faded and standardised patch.
float DirectFourierActivity(const vpf_FourierFeature& feature, const uint8_t* patch) {
  const int32_t n = feature.patchWidthE;
  eim_FloatImage image;
  image.size(n, n);
  for (int32_t i = 0; i < n * n; ++i) image.data()[i] = patch[i];
  image.fadeToMean();
  image.standardize();
  float sum = 0;
  for (int32_t i = 0; i < feature.coefficientCount(); ++i) {
    const int32_t u = i / n;
    const int32_t v = i % n;
    std::complex<double> value = 0;
    for (int32_t y = 0; y < n; ++y) {
      for (int32_t x = 0; x < n; ++x) {
        const double angle = -2 * M_PI * ((u - n / 2) * y + (v - n / 2) * x) / n;
        value += static_cast<double>(image.at(x, y)) * std::polar(1.0, angle);
      }
    }
    const double magnitude = std::abs(value) / (n * n);
    const double position = magnitude * feature.facArrE[i] - feature.thrArrE[i];
    const int32_t bin = std::clamp<int32_t>(std::lrint(position), 0, feature.tblSizeE - 1);
    sum += feature.actArrE[i * feature.tblSizeE + bin];
  }
  return sum;
}

TEST(PatchFeatures, FourierTablesReadTheMagnitudesOfTheSpectrum) {
  constexpr int32_t kSide = 8;
  constexpr int32_t kBins = 4;
  vpf_FourierFeature feature;
  feature.patchWidthE = feature.patchHeightE = kSide;
  feature.tblSizeE = kBins;
  std::mt19937 random(4);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int32_t i = 0; i < feature.coefficientCount(); ++i) {
    feature.facArrE.append(20 * unit(random));
    feature.thrArrE.append(unit(random));
    for (int32_t b = 0; b < kBins; ++b) feature.actArrE.append(unit(random) - 0.5f);
  }
  std::vector<uint8_t> patch(kSide * kSide);
  for (uint8_t& pixel : patch) pixel = static_cast<uint8_t>(random() % 256);
  EXPECT_NEAR(feature.activity(patch.data(), kSide, 0, 0),
              DirectFourierActivity(feature, patch.data()), 1e-4);
  EXPECT_NEAR(Parse<vpf_FourierFeature>(TextOf(feature)).activity(patch.data(), kSide, 0, 0),
              feature.activity(patch.data(), kSide, 0, 0), 1e-4);

  feature.actArrE.size(3);
  EXPECT_TOOLKIT_ERROR(Parse<vpf_FourierFeature>(TextOf(feature)),
                       "act arr holds 3 values, not 128");
}

// A patch at (x, y) of a wider image answers as the same patch on its own.
TEST(PatchFeatures, ReadThePatchWithTheRowWidthOfItsImage) {
  std::mt19937 random(8);
  std::uniform_real_distribution<float> unit(0, 1);
  vpf_PixelFeature pixels;
  pixels.patchWidthE = pixels.patchHeightE = 8;
  vpf_NdpFeature ndp;
  ndp.patchWidthE = ndp.patchHeightE = 8;
  ndp.hSizeE = 3;
  ndp.facE = 1;
  for (int i = 0; i < 64; ++i) {
    pixels.thrArrE.append(unit(random) - 0.5f);
    pixels.wgtArrE.append(unit(random));
    for (int b = 0; b < 3; ++b) ndp.wgtArrE.append(unit(random));
  }
  vpf_FourierFeature fourier;
  fourier.patchWidthE = fourier.patchHeightE = 8;
  fourier.tblSizeE = 2;
  for (int32_t i = 0; i < fourier.coefficientCount(); ++i) {
    fourier.facArrE.append(20 * unit(random));
    fourier.thrArrE.append(unit(random));
    fourier.actArrE.append(unit(random));
    fourier.actArrE.append(-unit(random));
  }
  vpf_GlpFeature glp;
  glp.patchWidthE = glp.patchHeightE = 8;
  glp.widthE = glp.heightE = 2;
  glp.tblSizeE = 3;
  glp.ptcArrE = ebs_ByteArr({0, 100, 30, 60});
  glp.idxArrE = ebs_ShortArr({5});
  glp.facArrE = ebs_FloatArr({1});
  glp.thrArrE = ebs_FloatArr({-1});
  glp.actArrE = ebs_FloatArr({5, 6, 7});

  constexpr int kWidth = 15, kX = 3, kY = 2;
  std::vector<uint8_t> image(kWidth * 12);
  for (uint8_t& pixel : image) pixel = static_cast<uint8_t>(random() % 256);
  std::vector<uint8_t> patch;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) patch.push_back(image[(kY + y) * kWidth + kX + x]);
  }
  const uint8_t* inImage = image.data() + kY * kWidth + kX;
  for (const vpf_Feature* feature :
       std::vector<const vpf_Feature*>{&pixels, &ndp, &fourier, &glp}) {
    SCOPED_TRACE(feature->className());
    EXPECT_FLOAT_EQ(feature->activity(inImage, kWidth), feature->activity(patch.data(), 8));
  }
}

TEST(PatchFeatures, RefuseArraysThatDoNotFitTheirWindow) {
  vpf_LogisticFeature logistic;
  logistic.patchWidthE = 2;
  logistic.patchHeightE = 2;
  logistic.dataE.size(3);
  EXPECT_TOOLKIT_ERROR(Parse<vpf_LogisticFeature>(TextOf(logistic)), "data holds 3 values, not 4");
  vpf_PixelFeature pixels = Votes();
  pixels.wgtArrE.size(5);
  EXPECT_TOOLKIT_ERROR(Parse<vpf_PixelFeature>(TextOf(pixels)), "wgt arr holds 5 values");
  vpf_GlpFeature glp;
  glp.patchWidthE = 3;
  glp.patchHeightE = 2;
  glp.widthE = glp.heightE = 2;
  glp.tblSizeE = 1;
  glp.ptcArrE.size(4);
  glp.idxArrE = ebs_ShortArr({2});
  glp.facArrE.size(1);
  glp.thrArrE.size(1);
  glp.actArrE.size(1);
  EXPECT_TOOLKIT_ERROR(Parse<vpf_GlpFeature>(TextOf(glp)), "template 0 at 2 leaves the patch");
  vpf_Sequence sequence;
  sequence.featureArrE.append(vpf_Sample());
  EXPECT_TOOLKIT_ERROR(Parse<vpf_Sequence>(TextOf(sequence)), "element 0 is no vpf_Feature");
}

}  // namespace
}  // namespace pictor
