#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/dsp/dynamic_range_compression.h"
#include "vocalis/synthesis/dsp/low_shelf_equalizer.h"
#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {
namespace {

TEST(DynamicRangeCompressor, ClipsOrFollowsItsCurve) {
  DynamicRangeCompressor compressor;
  EXPECT_EQ(compressor.Process(-40000), -32767);
  ASSERT_TRUE(compressor.Initialize("linear", 1, 16000));
  EXPECT_FALSE(compressor.Initialize(3, 1, 16000));
  EXPECT_EQ(compressor.Process(10000), 10000);
  EXPECT_NEAR(compressor.Process(20000), 19096.14, 0.01);
  EXPECT_EQ(compressor.Process(-100000), -32767);

  EngineLogCapture log;
  EXPECT_FALSE(compressor.Initialize("none", 1, 16000));
  EXPECT_THAT(log.Take(), testing::HasSubstr("algorithm `none` is not supported"));
  EXPECT_EQ(compressor.Process(20000), 20000);
  EXPECT_TRUE(compressor.Initialize("non", 1, 16000));
  EXPECT_EQ(compressor.Process(40000), 32767);
  EXPECT_TRUE(compressor.Initialize("adaptive", 1, 16000));
  EXPECT_LT(compressor.Process(30000), 30000);
}

TEST(AdaptiveCompressor, CompressesSevenToOneWithItsAttackAndRelease) {
  AdaptiveCompressor compressor;
  compressor.Initialize(3.5, 16000);
  EXPECT_EQ(compressor.threshold_db(), -8.75);
  const auto log_gain_after = [&](int count, float sample) {
    for (int i = 0; i < count; ++i) compressor.Process(i % 2 ? sample : -sample);
    return std::log(compressor.gain());
  };
  const double threshold = 32767 * std::pow(10, -8.75 / 20);
  const double settled = -6.0 / 7 * std::log(60000 / threshold);
  EXPECT_EQ(log_gain_after(1000, 11000), 0);
  EXPECT_NEAR(log_gain_after(16, 60000), settled * (1 - 1 / M_E), 0.01);
  EXPECT_NEAR(log_gain_after(1000, 60000), settled, 0.01);
  EXPECT_NEAR(log_gain_after(240, 0), settled / M_E, 0.01);
}

// The time constants in samples are formed in double; in float they come out a step apart at some
// rates, and the gain with them.
TEST(AdaptiveCompressor, FormsItsTimeConstantsInDouble) {
  AdaptiveCompressor compressor;
  compressor.Initialize(1, 16001);
  compressor.Process(60000);
  EXPECT_EQ(compressor.gain(), 0x1.d8e808p-1f);
}

TEST(LowShelfEqualizer, AmplifiesAllFrequenciesAlike) {
  for (const float rate : {8000, 16000, 48000}) {
    LowShelfEqualizer equalizer;
    equalizer.Process(1000);
    equalizer.Initialize(rate);
    Rand48 random;
    for (int i = 0; i < 2000; ++i) {
      const float sample = 1 + random.RandomSymmetric();
      ASSERT_NEAR(equalizer.Process(sample), 5.5 * sample, 1e-3);
    }
  }
}

}  // namespace
}  // namespace speech::fenra
