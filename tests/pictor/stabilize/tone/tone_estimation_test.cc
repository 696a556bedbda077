#include "pictor/stabilize/tone/tone_estimation.h"

#include <gtest/gtest.h>

#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(320, 240);

// The change between a frame and a previous one that is shifted and has the given gains.
ToneChange EstimateFor(const ToneEstimationOptions& options, const cv::Scalar& gains) {
  const cv::Mat canvas = MakeCanvas({400, 300});
  const cv::Mat curr = CutFrame(canvas, Shift(20, 10), kSize) * 0.85;
  cv::Mat prev;
  cv::multiply(CutFrame(canvas, Shift(0, 0), kSize) * 0.85, gains, prev);
  ToneChange change;
  ToneEstimation(options, kSize.width, kSize.height)
      .EstimateToneChange(GridFeatures(kSize, 20, AsPointMap(Shift(20, 10))), curr, &prev, &change);
  return change;
}

TEST(ToneEstimation, RecoversPlantedGainsAtFullAndHalfSize) {
  ToneEstimationOptions options;
  for (const auto mode : {options.DOWNSAMPLE_NONE, options.DOWNSAMPLE_BY_FACTOR}) {
    options.set_downsample_mode(mode);
    const ToneChange change = EstimateFor(options, {1.2, 1, 0.9});
    EXPECT_EQ(change.type(), ToneChange::VALID);
    EXPECT_NEAR(change.gain_bias().gain_c1(), 1.2, 0.02);
    EXPECT_NEAR(change.gain_bias().gain_c2(), 1.0, 0.02);
    EXPECT_NEAR(change.gain_bias().gain_c3(), 0.9, 0.02);
    EXPECT_NEAR(change.gain_bias().bias_c1(), 0, 0.01);
  }
}

TEST(ToneEstimation, RejectsAChangeBeyondTheBounds) {
  const ToneChange change = EstimateFor({}, cv::Scalar::all(1.4));
  EXPECT_EQ(change.type(), ToneChange::INVALID);
  EXPECT_EQ(change.gain_bias().gain_c1(), 1);
}

TEST(ToneEstimation, StatisticsLeaveOutClippedPixels) {
  // Rows of the levels 51 to 150, and a white half that is clipped.
  cv::Mat frame(100, 40, CV_8UC3, cv::Scalar::all(255));
  for (int y = 0; y < 100; ++y) frame.row(y).colRange(0, 20) = cv::Scalar::all(51 + y);
  ToneEstimation estimation({}, 40, 100);
  ToneChange change;
  estimation.EstimateToneChange({}, frame, nullptr, &change);
  EXPECT_FLOAT_EQ(change.frac_clipped(), (2000 + 2 * 94) / 4000.0);
  EXPECT_NEAR(change.low_percentile() * 255, 55, 1.01);
  EXPECT_NEAR(change.mid_percentile() * 255, 100, 1.01);
  EXPECT_NEAR(change.high_percentile() * 255, 145, 1.01);
  EXPECT_FALSE(change.has_gain_bias());

  change.Clear();
  estimation.EstimateToneChange({}, cv::Mat::zeros(100, 40, CV_8UC3), nullptr, &change);
  EXPECT_FALSE(change.has_mid_percentile());
}

// A channel's gain and bias solve the rows (w curr, w) . (gain, bias) = w prev of its matches
// in the least-squares sense, in single precision by singular-value decomposition.
TEST(ToneMatches, AChannelFitSolvesItsWeightedRowsInSinglePrecision) {
  cv::RNG random(41);
  ColorToneMatches matches(1);
  cv::Mat rows(0, 2, CV_32F);
  cv::Mat targets(0, 1, CV_32F);
  for (int p = 0; p < 30; ++p) {
    PatchToneMatch& patch = matches[0].emplace_back();
    for (int m = 0; m < 8; ++m) {
      ToneMatch* match = patch.add_tone_match();
      match->set_curr_val(random.uniform(0.05f, 0.95f));
      match->set_prev_val(1.1f * match->curr_val() - 0.02f + random.uniform(-0.01f, 0.01f));
      const float row[] = {match->curr_val(), 1};
      rows.push_back(cv::Mat(1, 2, CV_32F, const_cast<float*>(row)));
      targets.push_back(match->prev_val());
    }
  }
  cv::Mat solution;
  ASSERT_TRUE(cv::solve(rows, targets, solution, cv::DECOMP_SVD));
  GainBiasModel model;
  EstimateGainBiasModel(1, &matches, &model);
  EXPECT_EQ(model.gain_c1(), solution.at<float>(0));
  EXPECT_EQ(model.bias_c1(), solution.at<float>(1));
}

TEST(ToneMatches, SaturatedPatchesAreNoEvidence) {
  const cvx::Mat white(kSize, CV_8UC1, cvx::Scalar(255));
  ClipMask clip_mask;
  ComputeClipMask<1>({}, white, &clip_mask);
  ColorToneMatches matches;
  ComputeToneMatches<1>({}, GridFeatures(kSize, 20, AsPointMap(Homography())), white, white,
                        clip_mask, clip_mask, &matches);
  EXPECT_EQ(matches[0].size(), 14 * 10);  // The outer ring of features is too near the border.
  GainBiasModel model;
  EstimateGainBiasModel(5, &matches, &model);
  EXPECT_EQ(model.gain_c1(), 1);
  EXPECT_FALSE(IsStableGainBiasModel({}, model, matches));
}

}  // namespace
}  // namespace video::stabilization
