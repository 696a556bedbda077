#include "pictor/stabilize/tone/tone_stabilization.h"

#include <gmock/gmock.h>

#include <cmath>

#include "pictor/stabilize/tone/tone_models.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

GainBiasModel Gain(float gain) {
  return GainBiasModelAdapter::FromParameters({gain, 0, gain, 0, gain, 0});
}

// The change that takes frame f, of brightness `brightness[f]`, to frame f - 1.
std::vector<ToneChange> ChangesOf(const std::vector<float>& brightness) {
  std::vector<ToneChange> changes;
  for (size_t f = 0; f < brightness.size(); ++f) {
    ToneChange change;
    *change.mutable_gain_bias() = Gain(f == 0 ? 1 : brightness[f - 1] / brightness[f]);
    const float b = brightness[f];
    change.set_low_percentile(0.1f * b);
    change.set_low_mid_percentile(0.3f * b);
    change.set_mid_percentile(0.45f * b);
    change.set_high_mid_percentile(0.6f * b);
    change.set_high_percentile(0.8f * b);
    changes.push_back(change);
  }
  return changes;
}

float Deviation(const std::vector<float>& values) {
  float mean = 0;
  for (float v : values) mean += v / values.size();
  float sum = 0;
  for (float v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / values.size());
}

TEST(ToneStabilization, PlantedFlickerShrinks) {
  std::vector<float> brightness;
  for (int f = 0; f < 24; ++f) brightness.push_back(1 + 0.06f * ((f % 2) ? 1 : -1));
  ToneStabilization stabilization{ToneStabilizationOptions()};
  std::vector<GainBiasModel> models;
  stabilization.StabilizeTone(ChangesOf(brightness), 0, 0, &models, nullptr);
  ASSERT_EQ(models.size(), brightness.size());
  std::vector<float> raw;
  std::vector<float> corrected;
  for (size_t f = 0; f < brightness.size(); ++f) {
    raw.push_back(std::log(brightness[f]));
    corrected.push_back(std::log(models[f].gain_c1() * brightness[f]));
    EXPECT_NEAR(models[f].gain_c1(), models[f].gain_c2(), 1e-4);
    EXPECT_NEAR(models[f].bias_c1(), models[f].bias_c3(), 1e-4);
  }
  EXPECT_LT(Deviation(corrected), 0.25f * Deviation(raw));
}

TEST(ToneStabilization, LookAheadFramesAreSolvedAgainAndHandedOutOnce) {
  std::vector<float> brightness;
  for (int f = 0; f < 18; ++f) brightness.push_back(1 + 0.05f * std::sin(f * 0.9f));
  const std::vector<ToneChange> changes = ChangesOf(brightness);
  ToneStabilization stabilization{ToneStabilizationOptions()};
  std::vector<GainBiasModel> first_models;
  std::vector<ToneChange> first_changes;
  stabilization.StabilizeTone({changes.begin(), changes.begin() + 12}, 2, 3, &first_models,
                              &first_changes);
  std::vector<GainBiasModel> second_models;
  std::vector<ToneChange> second_changes;
  stabilization.StabilizeTone({changes.begin() + 12, changes.end()}, 2, 3, &second_models,
                              &second_changes);
  ASSERT_EQ(first_models.size(), 9u);
  ASSERT_EQ(second_models.size(), 6u);
  first_changes.insert(first_changes.end(), second_changes.begin(), second_changes.end());
  for (int f = 0; f < 15; ++f) {
    EXPECT_FLOAT_EQ(first_changes[f].mid_percentile(), changes[f].mid_percentile()) << f;
  }
  // Across the seam the correction stays as smooth as within a call.
  const float seam =
      second_models[0].gain_c1() * brightness[9] - first_models[8].gain_c1() * brightness[8];
  EXPECT_LT(std::abs(seam), 0.03f);
}

TEST(ToneStabilization, ShortInputsShrinkTheConstraintsAndLookAhead) {
  ToneStabilization stabilization{ToneStabilizationOptions()};
  std::vector<GainBiasModel> models;
  const std::string log = Logged([&] {
    stabilization.StabilizeTone(ChangesOf({1, 1, 1}), 2, 2, &models, nullptr);
  });
  EXPECT_THAT(log, ::testing::HasSubstr("1/3 of the number of camera models."));
  EXPECT_EQ(models.size(), 2u);

  std::vector<GainBiasModel> solution(3);
  EXPECT_THAT(Logged([&] { EXPECT_TRUE(stabilization.OptimalL1ToneChange({}, {}, &solution)); }),
              ::testing::HasSubstr("Empty input, nothing to stabilize."));
  EXPECT_TRUE(solution.empty());
}

TEST(ToneStabilization, ImpossibleLimitsGiveIdentityModels) {
  ToneStabilizationOptions options;
  options.set_max_intensity(0.01f);  // No gain within the bounds brings 0.8 below it.
  ToneStabilization stabilization(options);
  std::vector<GainBiasModel> solution;
  EXPECT_FALSE(stabilization.OptimalL1ToneChange(ChangesOf({1, 1}), {}, &solution));
  ASSERT_EQ(solution.size(), 2u);
  EXPECT_EQ(solution[1].gain_c1(), 1);
}

TEST(ToneStabilization, AGainFloorKeepsGainsUp) {
  // Brightening frames would be darkened; with a gain floor the gains stay at 1 or above.
  ToneStabilizationOptions options;
  options.set_gain_floor_weight(1000);
  options.set_low_target_weight(0);
  options.set_high_target_weight(0);
  ToneStabilization stabilization(options);
  std::vector<GainBiasModel> solution;
  ASSERT_TRUE(stabilization.OptimalL1ToneChange(ChangesOf({1, 1.05f, 1.1f}), {}, &solution));
  for (const GainBiasModel& model : solution) EXPECT_GE(model.gain_c1(), 1 - 1e-4);
}

}  // namespace
}  // namespace video::stabilization
