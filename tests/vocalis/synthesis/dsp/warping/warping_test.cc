#include <gmock/gmock.h>

#include <Eigen/LU>
#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"
#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/dsp/warping/band_ap_frequency_warper.h"
#include "vocalis/synthesis/dsp/warping/mcep_converter.h"
#include "vocalis/synthesis/dsp/warping/mcep_frequency_warper.h"

namespace speech::fenra {
namespace {

using Eigen::MatrixXf;
using ::testing::HasSubstr;

float Distance(const MatrixXf& a, const MatrixXf& b) { return (a - b).cwiseAbs().maxCoeff(); }

TEST(AllpassWarping, StretchesLowFrequenciesByARateDependentConstant) {
  EXPECT_NEAR(AllpassWarpFrequency(M_PI / 4, 0.42f), 1.5848, 1e-4);
  EXPECT_NEAR(AllpassWarpFrequency(M_PI / 2, 0.46f), 2.4331, 1e-4);
  EXPECT_NEAR(AllpassWarpFrequency(M_PI, 0.42f), M_PI, 1e-6);
  EXPECT_NEAR(AllpassWarpSlope(1, 0.42f),
              (AllpassWarpFrequency(1.01, 0.42f) - AllpassWarpFrequency(0.99, 0.42f)) / 0.02, 1e-3);
  AllpassApproximation approximation;
  for (const auto& [rate, alpha] :
       {std::pair{4000, 0.31}, {11025, 0.36025}, {16000, 0.42}, {20000, 0.44645}, {96000, 0.46}}) {
    approximation.Initialize(rate);
    EXPECT_NEAR(approximation.alpha(), alpha, 1e-5);
  }
}

TEST(McepConverter, FitsBackTheCepstrumOfASpectrum) {
  McepConverter converter;
  ASSERT_TRUE(converter.Initialize(257, 80, 0.42f));
  EXPECT_NEAR(converter.cc_lm()(64, 3), std::cos(3 * 1.5848), 1e-3);
  EXPECT_LT(Distance(converter.cc_ml() * converter.cc_lm(), MatrixXf::Identity(80, 80)), 1e-4);

  // With one coefficient the fit is the mean over the warped axis, where the lower half of the
  // spectrum takes 2.3661 radians.
  ASSERT_TRUE(converter.Initialize(2000, 1, 0.42f));
  EXPECT_NEAR(converter.cc_ml().leftCols(1000).sum(), 2.3661 / M_PI, 1e-3);
  EXPECT_FALSE(converter.Initialize(1, 1, 0.42f));
  EXPECT_FALSE(converter.Initialize(10, -1, 0.42f));

  // No coefficients: two empty matrices, which is no failure.
  ASSERT_TRUE(converter.Initialize(10, 0, 0.42f));
  EXPECT_EQ(converter.cc_ml().rows(), 0);
  EXPECT_EQ(converter.cc_ml().cols(), 10);
  EXPECT_EQ(converter.cc_lm().rows(), 10);
  EXPECT_EQ(converter.cc_lm().cols(), 0);
}

TEST(McepFrequencyWarper, MovesAFormant) {
  constexpr int kOrder = 39;
  constexpr int kPoints = 315;  // A hundredth of a radian apart.
  McepConverter converter;
  ASSERT_TRUE(converter.Initialize(kPoints, kOrder + 1, 0.42f));
  MatrixXf spectrum(kPoints, 1);
  for (int i = 0; i < kPoints; ++i) spectrum(i) = std::exp(-std::pow((i - 60) / 20.0, 2));
  const MatrixXf cepstrum = converter.cc_ml() * spectrum;
  const auto formant_after = [&](const MatrixXf& transform) {
    const MatrixXf warped = transform * cepstrum;
    const MatrixXf moved = converter.cc_lm() * warped;
    int peak;
    EXPECT_NEAR(moved.col(0).maxCoeff(&peak), 1, 0.02);
    return peak;
  };

  McepFrequencyWarper warper;
  warper.Initialize(kOrder, 2048, 0.42f);
  MatrixXf transform;
  for (const float factor : {0.5f, 1.25f, 2.0f}) {
    ASSERT_TRUE(warper.ComputeTransformMatrix(factor, &transform));
    EXPECT_NEAR(formant_after(transform), 60 * factor, 1);
  }
  ASSERT_TRUE(warper.ComputeTransformMatrix({0.3f, 0.9f}, {0.5f, 1.1f}, &transform));
  EXPECT_NEAR(formant_after(transform), 80, 1);
  ASSERT_TRUE(warper.ComputeTransformMatrix(1, &transform));
  EXPECT_LT(Distance(transform, MatrixXf::Identity(kOrder + 1, kOrder + 1)), 1e-4);
  ASSERT_TRUE(warper.ComputeTransformMatrix({}, {}, &transform));
  EXPECT_LT(Distance(transform, MatrixXf::Identity(kOrder + 1, kOrder + 1)), 1e-4);
  // Just inside the factors allowed.
  EXPECT_TRUE(warper.ComputeTransformMatrix(0.2501f, &transform));
  EXPECT_TRUE(warper.ComputeTransformMatrix(2.999f, &transform));
}

TEST(McepFrequencyWarper, RefusesBadMaps) {
  EngineLogCapture log;
  McepFrequencyWarper warper;
  warper.Initialize(4, 64, 0.42f);
  MatrixXf transform;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(warper.ComputeTransformMatrix(0.25f, &transform));
  EXPECT_FALSE(warper.ComputeTransformMatrix(3, &transform));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("condition failed: frequency_warping_factor (3) < 3.0f (3)."));
  EXPECT_FALSE(warper.ComputeTransformMatrix({1, 2}, {1, 2, 3}, &transform));
  EXPECT_THAT(log.Take(), HasSubstr("source frequencies size (2) != target frequencies size (3)"));
  EXPECT_FALSE(warper.ComputeTransformMatrix({1, 2}, {1, 4}, &transform));
  EXPECT_EQ(transform.size(), 0);
}

TEST(BandApFrequencyWarper, AveragesTheBandsThatLandOnEachBand) {
  BandApFrequencyWarper warper;
  ASSERT_TRUE(warper.Initialize(2048, 16000));
  const std::pair<float, MatrixXf> kCases[] = {
      {1, MatrixXf::Identity(5, 5)},
      {2,
       MatrixXf{
           {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}},
      {0.5, MatrixXf{{.5, .5, 0, 0, 0},
                     {0, 0, 1, 0, 0},
                     {0, 0, 0, .5, .5},
                     {0, 0, 0, 0, 1},
                     {0, 0, 0, 0, 1}}},
  };
  MatrixXf transform, merged;
  for (const auto& [factor, expected] : kCases) {
    ASSERT_TRUE(warper.ComputeTransformMatrix(factor, &transform));
    EXPECT_EQ(Distance(transform, expected), 0) << factor;
  }
  ASSERT_TRUE(warper.ComputeTransformMatrix({}, {}, &transform));
  EXPECT_EQ(Distance(transform, MatrixXf::Identity(5, 5)), 0);
  ASSERT_TRUE(warper.ComputeTransformMatrix({1000, 1000, 3000}, {1100, 1300, 3000}, &transform));
  ASSERT_TRUE(warper.ComputeTransformMatrix({1000, 3000}, {1200, 3000}, &merged));
  EXPECT_EQ(Distance(transform, merged), 0);
  ASSERT_TRUE(warper.ComputeTransformMatrix({1000, 3000}, {-1e30f, 1e30f}, &transform));
  EXPECT_LE(transform.maxCoeff(), 1);
}

TEST(ApBands, AdjoinFromZeroToNyquistAtTheKnownRates) {
  const struct {
    double rate;
    std::vector<double> edges;
  } cases[] = {
      {8000, {0, 1000, 1500, 2000, 3000, 4000}},
      {16000, {0, 1000, 2000, 4000, 6000, 8000}},
      {22050, {0, 900, 2400, 4400, 6200, 8000, 10000, 11025}},
      {24000, {0, 900, 2400, 4400, 6200, 8000, 10000, 12000}},
      {48000, {0, 900, 2400, 4400, 6200, 8000, 10000, 12000, 14000, 16000, 18000, 24000}},
      {44100, {}},
  };
  for (const auto& c : cases) {
    ApBands bands(c.rate);
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(bands.Initialize(), !c.edges.empty()) << c.rate;
      std::vector<double> edges;
      for (const ApBands::Band& band : bands.bands()) {
        if (edges.empty()) edges.push_back(band.low_hz);
        EXPECT_EQ(band.low_hz, edges.back()) << c.rate;
        edges.push_back(band.high_hz);
      }
      EXPECT_EQ(edges, c.edges) << c.rate << " call " << call;
      EXPECT_EQ(bands.num_bands(), bands.bands().size());
    }
  }
}

// The transform as the product of the bins-to-bands projection and the moved bands, built from the
// band edges; bands of other than a power of two bins make its float rounding show.
MatrixXf ProjectedTransform(int num_bins, int rate, float factor) {
  ApBands bands(rate);
  bands.Initialize();
  const int num_bands = bands.num_bands();
  const float bins_per_hz = 2.0f * num_bins / rate;
  const float top = rate / 2;
  const std::vector<float> sources =
      factor > 1 ? std::vector<float>{0, 1e-5f, top / factor - 1e-5f, top + 1}
                 : std::vector<float>{0, 1e-5f, top - 1e-5f, top + 1};
  const std::vector<float> targets =
      factor > 1 ? std::vector<float>{0, 1e-5f, top - 1e-5f, top + 1}
                 : std::vector<float>{0, 1e-5f, factor * top - 1e-5f, top + 1};
  InterpolatorLinear target_of_source;
  target_of_source.Initialize(sources, targets);
  MatrixXf in_band = MatrixXf::Zero(num_bins, num_bands);
  MatrixXf moved = MatrixXf::Zero(num_bins, num_bands);
  const auto bin_of = [](double position) { return static_cast<int>(position); };
  for (int i = 0; i < num_bands; ++i) {
    const ApBands::Band& band = bands.bands()[i];
    const int first = bin_of(double{bins_per_hz} * band.low_hz);
    in_band.col(i).segment(first, bin_of(double{bins_per_hz} * band.high_hz) - first).setOnes();
    const int begin = bin_of(bins_per_hz * target_of_source.Interpolate(band.low_hz));
    const int end = i + 1 < num_bands
                        ? bin_of(bins_per_hz * target_of_source.Interpolate(band.high_hz))
                        : num_bins;
    moved.col(i).segment(begin, end - begin).setOnes();
  }
  const MatrixXf normal = in_band.transpose() * in_band;
  return normal.partialPivLu().inverse() * in_band.transpose() * moved;
}

TEST(BandApFrequencyWarper, ProjectsTheMovedBandsInFloat) {
  BandApFrequencyWarper warper;
  MatrixXf transform;
  for (const int rate : {22050, 48000}) {
    ASSERT_TRUE(warper.Initialize(2048, rate));
    for (const float factor : {0.9f, 1.1f}) {
      ASSERT_TRUE(warper.ComputeTransformMatrix(factor, &transform));
      EXPECT_EQ(Distance(transform, ProjectedTransform(2048, rate, factor)), 0)
          << rate << " " << factor;
    }
  }
}

TEST(BandApFrequencyWarper, RefusesBadMapsAndRates) {
  EngineLogCapture log;
  BandApFrequencyWarper warper;
  for (const int rate : {8000, 22050, 24000, 48000}) EXPECT_TRUE(warper.Initialize(2048, rate));
  MatrixXf transform;
  EXPECT_FALSE(warper.ComputeTransformMatrix({1}, {1, 2}, &transform));
  EXPECT_FALSE(warper.ComputeTransformMatrix({3000, 2000}, {1, 2}, &transform));
  EXPECT_EQ(transform.size(), 0);
  EXPECT_FALSE(warper.Initialize(2048, 11025));
  EXPECT_FALSE(warper.Initialize(2, 16000));
}

}  // namespace
}  // namespace speech::fenra
