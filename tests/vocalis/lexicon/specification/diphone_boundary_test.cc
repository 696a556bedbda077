#include "vocalis/lexicon/specification/diphone_boundary_calculator.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"

namespace speech::tts {
namespace {

TEST(DiphoneBoundaryCalculator, TakesTheMiddleOfThePhonemeOrOfItsCentralState) {
  const std::pair<std::vector<float>, float> cases[] = {
      {{}, 0.5f},                        // (start + end) / 2.
      {{0.2f}, 0.1f},                    // (start + b[0]) / 2.
      {{0.2f, 0.4f, 0.6f}, 0.3f},        // (b[0] + b[1]) / 2.
      {{0.2f, 0.4f, 0.6f, 0.8f}, 0.5f},  // (b[1] + b[2]) / 2.
  };
  for (const auto& [boundaries, central] : cases) {
    float mid;
    ASSERT_TRUE(DiphoneBoundaryCalculator::CalculateMidPoint(0, 1, true, boundaries, &mid));
    EXPECT_FLOAT_EQ(mid, central) << boundaries.size();
    ASSERT_TRUE(DiphoneBoundaryCalculator::CalculateMidPoint(0, 1, false, boundaries, &mid));
    EXPECT_FLOAT_EQ(mid, 0.5f);
  }
}

TEST(DiphoneBoundaryCalculator, RefusesBoundariesThatDoNotRise) {
  host::LogCapture log;
  float mid = 7;
  EXPECT_FALSE(DiphoneBoundaryCalculator::CalculateMidPoint(0, 1, true, {0.5f, 0.5f, 0.5f}, &mid));
  EXPECT_EQ(mid, 7);
  EXPECT_TRUE(log.Contains("state_boundaries[1] <= state_boundaries[0] (0.500000 <= 0.500000)"));
  EXPECT_TRUE(log.Contains("state_boundaries[2] <= state_boundaries[1] (0.500000 <= 0.500000)"));
  EXPECT_FALSE(
      DiphoneBoundaryCalculator::CalculateMidPoint(1, 1, false, std::vector<float>(), &mid));
  EXPECT_TRUE(log.Contains("phoneme_end <= phoneme_start (1.000000 > 1.000000)"));
  EXPECT_FALSE(
      DiphoneBoundaryCalculator::ValidateBoundaries(0, 1, std::vector<float>{NAN}.data(), 1));
}

}  // namespace
}  // namespace speech::tts
