#include "pictor/face_toolkit/vpf/patch_features.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(vpf_sampleActivity(Votes(), sample), 4);
  sample.dataE.size(3);
  EXPECT_TOOLKIT_ERROR(vpf_sampleActivity(Votes(), sample), "smaller than the 2 x 2 window");
  EXPECT_TOOLKIT_ERROR(Votes().activity(static_cast<const uint32_t*>(nullptr), 3, 1),
                       "function is not implemented in 'vpf_PixelFeature'");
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
