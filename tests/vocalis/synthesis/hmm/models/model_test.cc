#include "vocalis/synthesis/hmm/models/model.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/hmm/densities/standard_streams.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const SynthesisControlParams kParams;  // 16000 Hz, 80-sample frames.

Model WithDurations(std::vector<uint32_t> durations) {
  Model model(static_cast<int>(durations.size()), &kParams);
  for (size_t i = 0; i < durations.size(); ++i) model.state(i).duration = durations[i];
  return model;
}

std::vector<uint32_t> Durations(const Model& model) {
  std::vector<uint32_t> durations;
  for (int i = 0; i < model.num_states(); ++i) durations.push_back(model.state(i).duration);
  return durations;
}

TEST(ModelTest, ScalesDurationsCarryingTheRounding) {
  Model model = WithDurations({2, 3, 5});
  float carry = 0;
  ASSERT_TRUE(model.SetDurations(20, 7, nullptr, &carry));
  EXPECT_THAT(Durations(model), ElementsAre(4, 6, 10));
  EXPECT_EQ(model.total_duration(), 20);
  EXPECT_EQ(model.state(2).dur_pdf_index, 7);

  Model thirds = WithDurations({3, 3, 3});
  carry = 0;
  ASSERT_TRUE(thirds.SetDurations(5, 0, nullptr, &carry));
  EXPECT_THAT(Durations(thirds), ElementsAre(2, 1, 2));
  EXPECT_NEAR(carry, 0, 1e-6);

  Model none = WithDurations({3, 3, 3});
  ASSERT_TRUE(none.SetDurations(0, 0, nullptr, &carry));
  EXPECT_THAT(Durations(none), ElementsAre(1, 1, 1));

  Model unset = WithDurations({0, 0});
  carry = 0;
  ASSERT_TRUE(unset.SetDurations(8, 0, nullptr, &carry));
  EXPECT_THAT(Durations(unset), ElementsAre(4, 4));
}

TreeMap Features(const std::string& line) {
  TreeMap map;
  EXPECT_TRUE(TreeMap::ParseDefinitions(line, &map));
  return map;
}

TEST(ModelTest, CopiesDurationsFromTheUtterance) {
  const struct {
    const char* features;
    std::vector<uint32_t> durations;  // Empty when it fails.
    const char* error;
  } cases[] = {
      {"state_starts { 0.0 0.1 } ; state_ends { 0.1 0.25 } ;", {20, 30}, nullptr},
      {"state_starts { 0.0 0.1 } ; state_ends { 0.001 0.25 } ;", {0, 30}, nullptr},
      // A start 1.4 frames before 0 is frame -1, the nearest, not frame 0.
      {"state_starts { -0.007 0.1 } ; state_ends { 0.1 0.25 } ;", {21, 30}, nullptr},
      {"state_starts { 0.0 0.1 } ; state_ends { 0.1 } ;", {}, "mismatched number of states"},
      {"state_starts { 0.0 0.1 } ;", {}, "mismatched number of states"},
      {"state_starts { 0.2 0.1 } ; state_ends { 0.1 0.25 } ;", {}, "ends before it starts"},
      {"val_duration 0.15 ;", {10, 20}, nullptr},  // 30 frames shared as 1 : 2.
      {"val_duration 0 ;", {1, 1}, nullptr},
      {"val_duration -0.1 ;", {}, "Negative copycat duration"},
      {"val_duration nan ;", {}, "Negative copycat duration"},
      {"val_duration 1 ;", {67, 133}, nullptr},  // A whole second: 200 frames.
      {"other 1 ;", {}, "Feature 'val_duration' not defined!"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    Model model = WithDurations({1, 2});
    model.set_copycat_mode(kCopycatStates);
    const TreeMap features = Features(c.features);
    float carry = 0;
    EXPECT_EQ(model.SetDurations(3, 0, &features, &carry), c.error == nullptr) << c.features;
    if (c.error == nullptr) {
      EXPECT_EQ(Durations(model), c.durations) << c.features;
    } else {
      EXPECT_THAT(log.Take(), HasSubstr(c.error));
    }
  }
  // Without a copycat mode the features are not read.
  Model model = WithDurations({1, 2});
  const TreeMap features = Features("val_duration 1 ;");
  float carry = 0;
  ASSERT_TRUE(model.SetDurations(3, 0, &features, &carry));
  EXPECT_THAT(Durations(model), ElementsAre(1, 2));
}

TEST(ModelTest, CopiesTheDensitiesOfAModelOfAsManyStates) {
  Model source = WithDurations({4, 5, 6});
  source.state(1).mcp_pdf = {{1, 2}};
  source.state(1).voiced = true;
  Model copy = WithDurations({1, 1, 1});
  ASSERT_TRUE(copy.CopyStatesFrom(source));
  EXPECT_EQ(copy.state(1).mcp_pdf[0].variance, 2);
  EXPECT_TRUE(copy.state(1).voiced);
  EXPECT_EQ(copy.state(1).duration, 1u);

  EngineLogCapture log;
  Model five(5, &kParams);
  EXPECT_FALSE(five.CopyStatesFrom(source));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid number of states, got 3, expected 5"));
}

TEST(ModelTest, InterpolatesAndExtrapolatesLinearly) {
  const std::vector<float> knots = {0, 1, 2};
  const std::vector<float> values = {0, 10, 40};
  EXPECT_FLOAT_EQ(InterpolateLinear(knots, values, 0.5f), 5);
  EXPECT_FLOAT_EQ(InterpolateLinear(knots, values, 1.5f), 25);
  EXPECT_FLOAT_EQ(InterpolateLinear(knots, values, 3), 70);
  EXPECT_FLOAT_EQ(InterpolateLinear(knots, values, -1), -10);
  // A step at one position, and a single knot.
  EXPECT_FLOAT_EQ(InterpolateLinear({0, 1, 1}, {0, 10, 40}, 1), 40);
  EXPECT_FLOAT_EQ(InterpolateLinear({0, 1, 1}, {0, 10, 40}, 2), 40);
  EXPECT_FLOAT_EQ(InterpolateLinear({3}, {50}, -7), 50);
}

}  // namespace
}  // namespace speech::fenra::hmm

namespace speech::fenra::hmm {
namespace {

// One duration density per state, with these means and variances.
StandardPdfPool DurationPool(std::vector<MeanVariance> states) {
  StandardPdfPool pool(true);
  std::vector<std::vector<Pdf>> pdfs;
  for (const MeanVariance& pair : states) pdfs.push_back({Pdf{pair}});
  pool.Assign(1, std::move(pdfs));
  return pool;
}

TEST(ModelSetupDurationTest, StretchesByVarianceAndCarriesTheRounding) {
  struct Case {
    float dur_factor;
    bool edge;
    float carry;
    MeanVariance pdf;
    uint32_t frames;
    float carry_after;
  };
  for (const Case& c : {
           Case{0, false, 0.4f, {3.2f, 1}, 4, -0.4f},
           Case{1, false, 0, {3, 0.001f}, 3, 0.01f},  // The variance counts as at least 0.01,
           Case{1, false, 0, {3, 50}, 13, 0},         // and at most 10.
           Case{1, true, 0, {3, 5}, 3, 0},            // The utterance's edges are not stretched,
           Case{-7, false, 0, {3, 5}, 3, 0},          // nor is anything at -6 or below.
           Case{-1, false, 0, {2, 5}, 1, -1},         // A shrink stops at zero; one frame stays.
           Case{0, false, 0, {NAN, 1}, 1, 0},         // A NaN duration becomes one frame.
       }) {
    SynthesisControlParams params;
    params.dur_factor = c.dur_factor;
    Model model(1, &params);
    const StandardPdfPool pool = DurationPool({c.pdf});
    float carry = c.carry;
    ASSERT_TRUE(model.SetupDuration(pool, 0, nullptr, &carry, c.edge));
    EXPECT_EQ(model.state(0).duration, c.frames) << c.pdf.mean << " " << c.dur_factor;
    EXPECT_NEAR(carry, c.carry_after, 1e-5) << c.pdf.mean << " " << c.dur_factor;
    EXPECT_EQ(model.total_duration(), static_cast<int>(c.frames));
  }
}

TEST(ModelSetupDurationTest, TakesTheItemsFactorAndCopiedDurations) {
  SynthesisControlParams params;  // 16000 Hz, 80-sample frames.
  Model model(2, &params);
  const StandardPdfPool pool = DurationPool({{3, 1}, {5, 1}});
  TreeMap features;
  features.SetFloat("duration_factor", 2);
  float carry = 0;
  ASSERT_TRUE(model.SetupDuration(pool, 0, &features, &carry, false));
  EXPECT_EQ(model.total_duration(), 5 + 7);
  // With durations copied, the whole model lasts "val_duration", shared as predicted.
  model.set_copycat_mode(kCopycatDurations);
  features.SetFloat("val_duration", 0.12f);  // 24 frames.
  carry = 0;
  ASSERT_TRUE(model.SetupDuration(pool, 0, &features, &carry, false));
  EXPECT_EQ(model.state(0).duration, 10u);
  EXPECT_EQ(model.state(1).duration, 14u);
}

TEST(ModelSetupDurationTest, RefusesNegativeAndMissingDensities) {
  SynthesisControlParams params;
  Model model(2, &params);
  EngineLogCapture log;
  float carry = 0;
  EXPECT_FALSE(model.SetupDuration(DurationPool({{3, 1}, {-1, 1}}), 0, nullptr, &carry, false));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid duration PDF dur_estimate: pdf_id: 0 state: 1"));
  EXPECT_FALSE(model.SetupDuration(DurationPool({{3, 1}, {3, 1}}), 1, nullptr, &carry, false));
  EXPECT_FALSE(model.SetupDuration(DurationPool({{3, 1}, {1e30f, 1}}), 0, nullptr, &carry, false));
}

}  // namespace
}  // namespace speech::fenra::hmm
