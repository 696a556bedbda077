#include "vocalis/synthesis/dsp/polyphase_resampler.h"

#include <gmock/gmock.h>

#include <cmath>

namespace speech::fenra {
namespace {

std::vector<double> Sine(double hz, int rate, int length) {
  std::vector<double> samples(length);
  for (int i = 0; i < length; ++i) samples[i] = 1000 * std::sin(2 * M_PI * hz * i / rate);
  return samples;
}

void ExpectSameAwayFromTheEnds(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = a.size() / 4; i < a.size() * 3 / 4; ++i) ASSERT_NEAR(a[i], b[i], 2) << i;
}

TEST(PolyphaseResampler, AResampledSineMatchesTheAnalyticOne) {
  for (const auto& [from, to] : {std::pair{22050, 16000}, {16000, 22050}, {8000, 8000}}) {
    std::vector<double> narrow, wide;
    ASSERT_TRUE(PolyphaseResampler(from, to, false).Resample(Sine(3100, from, from / 5), &narrow));
    ASSERT_TRUE(PolyphaseResampler(from, to, true).Resample(Sine(3100, from, from / 5), &wide));
    ExpectSameAwayFromTheEnds(narrow, Sine(3100, to, to / 5));
    EXPECT_EQ(narrow, wide);
  }
}

TEST(PolyphaseResampler, RemovesWhatTheLowerRateCannotHold) {
  std::vector<double> output;
  ASSERT_TRUE(PolyphaseResampler(16000, 8000, false).Resample(Sine(4200, 16000, 4000), &output));
  ExpectSameAwayFromTheEnds(output, std::vector<double>(2000, 0));
}

TEST(PolyphaseResampler, ConvertsEmptyAndSilentBuffers) {
  const PolyphaseResampler resampler(16000, 22050, false);
  EXPECT_EQ(resampler.OutputLength(1000), 1378);
  std::vector<double> output = {1};
  ASSERT_TRUE(resampler.Resample({}, &output));
  EXPECT_TRUE(output.empty());
  ASSERT_TRUE(resampler.Resample({0, 0, 0}, &output));
  EXPECT_THAT(output, testing::ElementsAre(0, 0, 0, 0));
}

TEST(PolyphaseResampler, RefusesRatesBeyondItsLimits) {
  const struct {
    int from, to;
    const char* message;
  } kCases[] = {
      {96000, 16000, "condition failed: fir_length_ (6199) <= kMaxFilterLength (4096)."},
      {16000, 44101, "condition failed: up_sample_factor_ (44101) <= kMaxUpSampleFactor (8192)."},
      {16000, 0, "condition failed: up_sample_factor_ (0) >= 1 (1)."},
      {16000, -5, "condition failed: down_sample_factor_"},
  };
  for (const auto& [from, to, message] : kCases) {
    testing::internal::CaptureStderr();
    std::vector<double> output;
    EXPECT_FALSE(PolyphaseResampler(from, to, false).Resample({1, 2, 3}, &output));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(message));
  }
}

}  // namespace
}  // namespace speech::fenra
