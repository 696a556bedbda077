#include "vocalis/synthesis/unit_selection/voice_modification/source_prosody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

struct UnitValues {
  float left;             // Seconds.
  float right;            // Seconds.
  std::vector<float> f0;  // first, leftmid, mid, rightmid, last (Hz).
};

void AddUnit(LinguisticStream* stream, const UnitValues& unit) {
  LinguisticItem* item = stream->AppendNew();
  item->features().SetFloat("val_duration_left", unit.left);
  item->features().SetFloat("val_duration_right", unit.right);
  TreeMap* selected = item->features().GetOrCreateSubMap("path_0");
  const char* keys[] = {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid",
                        "val_f0_last"};
  for (int i = 0; i < 5; ++i) selected->SetFloat(keys[i], unit.f0[i]);
}

// Four units of 0.1 s on each side of their joins; the pitch rises from 100 to 200 Hz.
class SourceProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddUnit(&units_, {0.1f, 0.1f, {100, 100, 100, 100, 100}});
    AddUnit(&units_, {0.1f, 0.1f, {300, 150, 150, 150, 150}});  // First averages with 100.
    AddUnit(&units_, {0.1f, 0.1f, {5000, 0, 175, 0, 200}});     // 5000 Hz means unvoiced.
    AddUnit(&units_, {0.1f, 0.1f, {200, 200, 200, 200, 0}});
    ASSERT_TRUE(prosody_.EstimateSourceProsody(units_, "path_0"));
  }

  // The pitch after the factors, frame by frame.
  std::vector<float> Modified(const std::vector<float>& factors) const {
    std::vector<float> pitch = prosody_.pitch();
    for (size_t i = 0; i < pitch.size(); ++i) pitch[i] *= factors[i];
    return pitch;
  }

  LinguisticStream units_;
  SourceProsody prosody_;
};

TEST_F(SourceProsodyTest, PitchAndAnchorsFollowTheUnits) {
  EXPECT_FLOAT_EQ(prosody_.total_duration(), 0.8f);
  ASSERT_EQ(prosody_.pitch().size(), 160u);
  const std::vector<float>& pitch = prosody_.pitch();
  // (frame, Hz): 100 Hz up to the second unit's start, which averages 100 and 300 to 200; the
  // third unit's first value is unvoiced, so it continues the second's last, 150.
  const std::vector<std::pair<int, float>> expected = {
      {0, 100},     {30, 100},  {40, 200},     {50, 150},  {80, 150},
      {90, 162.5f}, {100, 175}, {110, 187.5f}, {120, 200}, {159, 200}};
  for (const auto& [frame, hz] : expected) EXPECT_NEAR(pitch[frame], hz, 0.01f) << frame;
  const std::vector<float> seconds = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  const std::vector<float> phonemes = {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4};
  ASSERT_EQ(prosody_.time_in_seconds().size(), seconds.size());
  for (size_t i = 0; i < seconds.size(); ++i) {
    EXPECT_NEAR(prosody_.time_in_seconds()[i], seconds[i], 1e-6f);
    EXPECT_EQ(prosody_.time_in_phonemes()[i], phonemes[i]);
  }
}

TEST_F(SourceProsodyTest, PhonemeAddressOneIsTheSegmentStart) {
  prosody_.SetSegment(0.2f, 0.3f, 0.4f);
  EXPECT_NEAR(prosody_.PhonemeAddressToRelativeTime(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(prosody_.PhonemeAddressToRelativeTime(1.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(prosody_.PhonemeAddressToRelativeTime(2.0f), 1.0f, 1e-5f);
}

TEST_F(SourceProsodyTest, MeanPitchModelsSetTheMeanAndKeepOrDropTheDetail) {
  prosody_.SetSegment(0.0f, 0.4f, 0.8f);
  const int first = 4;   // 20 ms in: the halves are long enough to lose exactly that.
  const int last = 155;  // The frame before the shortened end.
  double source_log_mean = 0;
  for (int i = first; i <= last + 1; ++i) source_log_mean += std::log(prosody_.pitch()[i]);
  source_log_mean /= last + 2 - first;

  FactorTracks unchanged;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_f0_mean", {0, 1}, &unchanged));
  for (float factor : unchanged["f0"]) EXPECT_NEAR(factor, 1.0f, 1e-5f);

  FactorTracks flat;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_f0_mean", {120, 0}, &flat));
  const std::vector<float> flattened = Modified(flat["f0"]);
  for (int i = 0; i < 160; ++i) {
    if (i >= first && i <= last) {
      EXPECT_NEAR(flattened[i], 120, 0.01f) << i;
    } else {
      EXPECT_EQ(flat["f0"][i], 1.0f) << i;
    }
  }

  FactorTracks moved;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_f0_mean", {120, 1}, &moved));
  const float ratio = 120 / std::exp(static_cast<float>(source_log_mean));
  for (int i = first; i <= last; ++i) EXPECT_NEAR(moved["f0"][i], ratio, 1e-4f) << i;
}

TEST_F(SourceProsodyTest, ShortSegmentsLoseFifteenPercentOfEachHalf) {
  prosody_.SetSegment(0.2f, 0.3f, 0.4f);  // Halves of 100 ms: 15 ms, 3 frames, at each end.
  FactorTracks tracks;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_f0_mean", {120, 0}, &tracks));
  std::vector<int> changed;
  for (int i = 0; i < 160; ++i) {
    if (tracks["f0"][i] != 1.0f) changed.push_back(i);
  }
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front(), 43);
  EXPECT_EQ(changed.back(), 76);
}

TEST_F(SourceProsodyTest, CopyCatFollowsItsKnots) {
  prosody_.SetSegment(0.0f, 0.4f, 0.8f);
  FactorTracks tracks;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_f0_CopyCat", {0, 150, 1, 250}, &tracks));
  const std::vector<float> copied = Modified(tracks["f0"]);
  // Frames 4..156 span relative times 0..1 of the knots.
  for (int i = 4; i <= 155; ++i) {
    EXPECT_NEAR(copied[i], 150 * std::pow(250.0f / 150, (i - 4) / 152.0f), 0.05f) << i;
  }
}

TEST_F(SourceProsodyTest, MeanDurationModelGivesTheSegmentItsTargetLength) {
  prosody_.SetSegment(0.2f, 0.3f, 0.4f);
  FactorTracks tracks;
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_dur_mean", {500, 0}, &tracks));
  for (int i = 0; i < 160; ++i) {
    EXPECT_NEAR(tracks["dur"][i], i >= 40 && i < 80 ? 2.5f : 1.0f, 1e-5f) << i;
  }
  // A segment that ends with the utterance ends on the track's last frame.
  prosody_.SetSegment(0.6f, 0.7f, 0.8f);
  ASSERT_TRUE(prosody_.UpdateModificationsFromModel("model_dur_mean", {100, 0}, &tracks));
  EXPECT_NEAR(tracks["dur"][120], 0.5f, 1e-5f);
  EXPECT_NEAR(tracks["dur"][158], 0.5f, 1e-5f);
}

TEST_F(SourceProsodyTest, BadModelsAreRefused) {
  struct Case {
    std::string name;
    std::vector<float> params;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"model_f0_mean", {45, 0}, "Error: target_mean (45) < kMinAcceptablePitch (50)."},
      {"model_f0_mean", {410, 0}, "Error: target_mean (410) > kMaxAcceptablePitch (400)."},
      {"model_f0_piecewiselinear", {0, 0, 1, 120, 1}, "number_zero_values != 0"},
      {"model_f0_piecewiselinear", {0, 120}, "model_params.size() % 2 (0) == 1 (1)."},
      {"model_f0_piecewiselinear",
       {0, 120, 1.5f, 130, 1},
       "relative_time (1.5) <= max_relative_time (1)."},
      {"model_f0_CopyCat", {0, 120, 1, 30}, "value (30) >= kMinAcceptablePitch (50)."},
      {"model_f0_spline", {0, 1}, "unknown model-type for f0 contour: spline"},
      {"model_power_mean", {1, 1}, "factor_name (power) == \"dur\" (dur)."},
      {"model_dur_contour", {1, 1}, "Error: !(model_type == \"mean\")"},
      {"model_f0", {1, 1}, "factor_basename_components.size() (2) == 3 (3). message: model_f0"},
      {"model_f0_mean", {120}, "factor_model_params.size() (1) >= 2 (2). message: model_f0_mean"},
  };
  prosody_.SetSegment(0.0f, 0.4f, 0.8f);
  NativeLogCapture log;
  for (const Case& c : cases) {
    FactorTracks tracks;
    EXPECT_FALSE(prosody_.UpdateModificationsFromModel(c.name, c.params, &tracks)) << c.name;
    EXPECT_NE(log.Take().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(SourceProsodyTest, PiecewiseLinearContoursCannotBeFittedHere) {
  prosody_.SetSegment(0.0f, 0.4f, 0.8f);
  EngineLogCapture engine_log;
  NativeLogCapture log;
  FactorTracks tracks;
  EXPECT_FALSE(
      prosody_.UpdateModificationsFromModel("model_f0_piecewiselinear", {0, 0, 1, 0, 1}, &tracks));
  EXPECT_NE(engine_log.Take().find("piecewise linear regression is not supported"),
            std::string::npos);
  EXPECT_NE(log.Take().find("ComputePitchModel_EstimatePiecewiseLinearModelParameters"),
            std::string::npos);
}

TEST_F(SourceProsodyTest, SegmentsOutsideTheUtteranceFailTheSanityCheck) {
  NativeLogCapture log;
  prosody_.SetSegment(0.5f, 0.7f, 0.9f);
  FactorTracks tracks;
  EXPECT_FALSE(prosody_.UpdateModificationsFromModel("model_f0_mean", {120, 0}, &tracks));
  EXPECT_NE(log.Take().find("condition failed: source_prosody_.end_time_ (0.9) <= "
                            "source_prosody_.time_in_seconds_.back() (0.8)."),
            std::string::npos);
  prosody_.SetSegment(0.3f, 0.2f, 0.4f);
  EXPECT_FALSE(prosody_.SanityCheckSourceProsody());
  EXPECT_NE(log.Take().find("source_prosody_.start_time_ (0.3) <= source_prosody_.mid_time_"),
            std::string::npos);
}

TEST(SourceProsodyEstimate, UnitsWithoutDurationsAreRefused) {
  LinguisticStream units;
  units.AppendNew()->features().SetFloat("val_duration_left", 0.1f);
  SourceProsody prosody;
  NativeLogCapture log;
  EXPECT_FALSE(prosody.EstimateSourceProsody(units, ""));
  EXPECT_NE(log.Take().find("Error: !(item->contains(\"val_duration_right\"))"), std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
