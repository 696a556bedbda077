#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"
#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

namespace speech::fenra {
namespace {

TEST(MelFrequencyWarper, TabulatesTheHarmonicsOfEveryPeriod) {
  MelFrequencyWarper warper;
  ASSERT_TRUE(warper.Initialize(16000));
  EXPECT_EQ(warper.table_size(), 641);  // Down to the period of 25 Hz, 640 samples.
  EXPECT_EQ(warper.Harmonics(640).size(), 320u);
  EXPECT_TRUE(warper.Harmonics(1).empty());
  const std::vector<float>& row = warper.Harmonics(160);
  ASSERT_EQ(row.size(), 80u);
  const float alpha = warper.get_freq_warp_factor();
  EXPECT_FLOAT_EQ(row[0], AllpassWarpFrequency(2 * M_PI / 160, alpha));
  EXPECT_NEAR(row[79], M_PI, 1e-5);  // The 80th harmonic of 100 Hz is the Nyquist frequency.
}

TEST(MelFrequencyWarper, TakesTheMelFormulaAbove22050Hz) {
  MelFrequencyWarper low;
  ASSERT_TRUE(low.Initialize(22050));
  EXPECT_FLOAT_EQ(low.Warp(1), AllpassWarpFrequency(1, low.get_freq_warp_factor()));

  MelFrequencyWarper high;
  ASSERT_TRUE(high.Initialize(24000));
  const float hz = 1 * 12000 / M_PI;
  EXPECT_NEAR(high.Warp(1), M_PI * std::log(1 + hz / 700) / std::log(1 + 12000.0 / 700), 1e-5);
  EXPECT_NEAR(high.Warp(M_PI), M_PI, 1e-5);
  EXPECT_NEAR(high.Harmonics(100)[9], high.Warp(10 * 2 * M_PI / 100), 1e-6);
}

TEST(FrequencyScaleConverter, RefusesRatesBelow1000Hz) {
  EngineLogCapture log;
  FrequencyScaleConverter<kMelScale> converter;
  EXPECT_FALSE(converter.Initialize(800));
  MelFrequencyWarper warper;
  EXPECT_FALSE(warper.Initialize(800));
}

TEST(LumethPrerequisiteData, HoldsThePostfilterCosines) {
  LumethPrerequisiteData data;
  ASSERT_TRUE(data.Initialize(16000, 40));
  EXPECT_EQ(data.postfilter_columns(), 40);
  const float alpha = data.mel_warper().get_freq_warp_factor();
  const float w = AllpassWarpFrequency(21 * M_PI / 256, alpha);
  EXPECT_FLOAT_EQ(data.postfilter_row(10)[0], 1);
  EXPECT_NEAR(data.postfilter_row(10)[7], std::cos(7 * w), 1e-6);
  EXPECT_NEAR(data.postfilter_row(127)[3],
              std::cos(3 * AllpassWarpFrequency(255 * M_PI / 256, alpha)), 1e-6);
}

}  // namespace
}  // namespace speech::fenra
