#include "vocalis/synthesis/unit_selection/voice_modification/factor_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/support/engine_log/native_log_capture.h"
#include "vocalis/synthesis/unit_selection/voice_modification/factor_interpolation.h"

namespace speech::fenra {
namespace {

LinguisticItem* AddItem(LinguisticStream* stream, float duration) {
  LinguisticItem* item = stream->AppendNew();
  item->features().SetFloat("duration", duration);
  return item;
}

void SetFactor(LinguisticItem* item, const std::string& name, std::vector<float> values) {
  item->features().GetOrCreateSubMap("voicemod")->SetVal(name, Val(std::move(values)));
}

void ExpectFloats(const std::vector<float>& actual, const std::vector<float>& expected,
                  float tolerance = 1e-6f) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

TEST(PlateauInterpolator, HoldsEachKnotForAnEighthOfItsSegments) {
  const std::vector<float> x = {0, 1, 3};
  const std::vector<float> y = {1, 3, 1};
  sigmod::InterpolatorVoicemod interpolator;
  ASSERT_TRUE(interpolator.Initialize(x, y));
  const std::vector<std::pair<float, float>> expected = {{-1, 1},   {0.1f, 1},   {0.125f, 1},
                                                         {0.5f, 2}, {0.875f, 3}, {1.2f, 3},
                                                         {2, 2},    {2.9f, 1},   {4, 1}};
  for (const auto& [at, value] : expected) EXPECT_NEAR(interpolator.Interpolate(at), value, 1e-5f);
}

TEST(CollectStreamFactors, AFactorRisesJustBeforeItsItemAndFallsJustAfter) {
  LinguisticStream words;
  AddItem(&words, 0.2f);
  LinguisticItem* middle = AddItem(&words, 0.3f);
  AddItem(&words, 0.05f);
  SetFactor(middle, "f0", {1.5f});  // One value holds from 10 % to 90 % of the item.
  Rand48 random;
  FactorCollection collection;
  ASSERT_TRUE(CollectStreamFactors(words, &random, &collection));
  // 10 % of the neighbour's duration, at most 10 ms, outside the item.
  ExpectFloats(collection["f0"].times, {0.19f, 0.23f, 0.47f, 0.505f});
  ExpectFloats(collection["f0"].values, {1, 1.5f, 1.5f, 1});

  // With a midpoint, relative time 0.5 falls on it.
  middle->features().SetFloat("duration_midpoint", 0.1f);
  SetFactor(middle, "jitter", {0.25f, 0.2f, 0.75f, 0.1f});
  collection.clear();
  ASSERT_TRUE(CollectStreamFactors(words, &random, &collection));
  ExpectFloats(collection["jitter"].times, {0.19f, 0.25f, 0.4f, 0.505f});
  ExpectFloats(collection["jitter"].values, {0, 0.2f, 0.1f, 0});  // Neutral jitter is 0.
}

TEST(CollectStreamFactors, NeighboursCarryingTheFactorJoinWithoutNeutralBetween) {
  LinguisticStream words;
  SetFactor(AddItem(&words, 0.1f), "dur", {2});
  SetFactor(AddItem(&words, 0.1f), "dur", {0.1f, 3, 0.9f, 3});
  Rand48 random;
  FactorCollection collection;
  ASSERT_TRUE(CollectStreamFactors(words, &random, &collection));
  ExpectFloats(collection["dur"].times, {0, 0.01f, 0.09f, 0.11f, 0.19f, 0.2f});
  ExpectFloats(collection["dur"].values, {1, 2, 2, 3, 3, 1});

  NativeLogCapture log;
  SetFactor(words.head(), "dur", {1, 2, 3});
  EXPECT_FALSE(CollectStreamFactors(words, &random, &collection));
  EXPECT_NE(log.Take().find("(time_factor_pair->size() != 1). message: dur"), std::string::npos);
}

TEST(FactorTracks, SourcesOfOneFactorMultiplyAndPulseEffectsAdd) {
  FactorTracks modulated = {{"f0", {1, 2}}, {"jitter", {0.1f, 0.2f}}};
  MergeFactorCollections(
      {{"f0", {3, 0.5f}}, {"random_f0", {2, 2}}, {"jitter", {0.1f, 0.1f}}, {"shimmer", {0.3f, 0}}},
      &modulated);
  ExpectFloats(modulated["f0"], {6, 2});
  ExpectFloats(modulated["jitter"], {0.2f, 0.3f});
  ExpectFloats(modulated["shimmer"], {0.3f, 0});
  EXPECT_EQ(modulated.count("random_f0"), 0u);
}

TEST(FactorTracks, DuplicateTimesAreMovedApart) {
  FactorCollection collection;
  collection["f0"] = {{0, 0, 1, 1}, {1, 2, 2, 1}};
  FixDuplicateFactorTimes(&collection);
  ExpectFloats(collection["f0"].times, {0, 1.0f / 96000, 1, 1 + 1.0f / 96000}, 0);
}

TEST(FactorTracks, SpanRatesBecomeDurationFactors) {
  LinguisticStream phonemes;
  LinguisticItem* phoneme = AddItem(&phonemes, 0.1f);
  phoneme->features()
      .GetOrCreateSubMap("voicemod")
      ->GetOrCreateSubMap("span_0")
      ->SetFloat("words_per_minute", 200);
  TreeMap params;
  NativeLogCapture log;
  EXPECT_FALSE(TranslateAdvancedVoicemodInstructions(params, &phonemes));
  EXPECT_NE(log.Take().find("Error: !(voicemod_params_->contains(\"words_per_minute\"))"),
            std::string::npos);
  params.SetFloat("words_per_minute", 150);
  ASSERT_TRUE(TranslateAdvancedVoicemodInstructions(params, &phonemes));
  const TreeMap* span = phoneme->Find("voicemod")->AsMap()->Find("span_0")->AsMap();
  EXPECT_EQ(span->Find("words_per_minute"), nullptr);
  ExpectFloats(span->Find("dur")->AsFloatList(), {0.01f, 200.0f / 150, 0.99f, 200.0f / 150});
}

TEST(FactorTracks, ConstraintsClipAndCompand) {
  struct Case {
    const char* settings;
    std::vector<float> track;
    std::vector<float> expected;
  };
  const float root2 = std::sqrt(2.0f);
  const std::vector<Case> cases = {
      // Inside the limits nothing changes.
      {"clipping true ; companding \"log\" ;", {0.6f, 1.9f}, {0.6f, 1.9f}},
      {"clipping true ;", {0.25f, 1, 4}, {0.5f, 1, 2}},
      // Clipped first, then raised to ln 0.5 / ln 0.25 = 0.5, found from the unclipped extremes.
      {"clipping true ; companding \"log\" ;", {0.25f, 1, 4}, {1 / root2, 1, root2}},
      {"companding \"log\" ;", {0.25f, 1, 4}, {0.5f, 1, 2}},
      // 1 + s (y - 1) with s = min(0.5 / 0.75, 1 / 3).
      {"companding \"linear\" ;", {0.25f, 1, 4}, {0.75f, 1, 2}},
      {"companding \"linear_span\" ;", {0.5f, 4}, {0.25f, 2}},
      {"max_factor 8 ; companding \"linear\" ;", {1, 4}, {1, 4}},
      // A factor's own map overrides the shared limits.
      {"companding \"linear\" ; f0.max_factor 8 ;", {1, 4}, {1, 4}},
      {"companding \"cubic\" ;", {1, 4}, {1, 4}},
  };
  for (const Case& c : cases) {
    TreeMap constraints;
    ASSERT_TRUE(TreeMap::ParseDefinitions(c.settings, &constraints)) << c.settings;
    FactorTracks tracks = {{"f0", c.track}};
    ApplyFactorConstraints(constraints, &tracks);
    SCOPED_TRACE(c.settings);
    ExpectFloats(tracks["f0"], c.expected, 1e-5f);
  }
}

TEST(FactorTracks, EachUnitGetsTheTrackOverItsOwnTime) {
  LinguisticStream units;
  for (int i = 0; i < 2; ++i) {
    LinguisticItem* unit = units.AppendNew();
    unit->features().SetFloat("val_duration_left", 0.005f);
    unit->features().SetFloat("val_duration_right", 0.0075f);
  }
  // Value k at k * 5 ms.
  const FactorTracks tracks = {{"f0", {1, 2, 3, 4, 5, 6}}};
  ASSERT_TRUE(
      PropagateModificationFactorsToSpecificationStream(tracks, kFactorSamplingStep, &units));
  auto factors = [](const LinguisticItem* unit) {
    return unit->Find("voicemod_factors")->AsMap()->Find("f0")->AsFloatList();
  };
  ExpectFloats(factors(units.head()), {1, 2, 3}, 1e-5f);           // 0, 5 and 10 ms of 12.5 ms.
  ExpectFloats(factors(units.tail()), {3.5f, 4.5f, 5.5f}, 1e-5f);  // From 12.5 ms.
}

TEST(RandomFactors, LevelsAreStepsAroundOne) {
  std::set<float> seen;
  for (int seed = 0; seed < 200; ++seed) {
    Rand48 random(seed);
    std::vector<float> values;
    ASSERT_TRUE(SetRandomFactor("random_f0", {0, 1, 0.5f, 1}, &random, &values));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], values[1]);  // One draw for the whole list.
    seen.insert(std::round(values[0] * 100) / 100);
    std::vector<float> jitter;
    ASSERT_TRUE(SetRandomFactor("random_jitter", {3}, &random, &jitter));
    ASSERT_EQ(jitter.size(), 1u);
    EXPECT_GE(jitter[0], 0);
    EXPECT_LE(jitter[0], 0.5f);
  }
  // Level 1: one of the levels 0, 1 and 2 around 1, in steps of 0.05 (level 3 needs a draw of
  // exactly 1).
  EXPECT_EQ(seen, (std::set<float>{0.95f, 1.0f, 1.05f}));

  Rand48 random;
  std::vector<float> values;
  EXPECT_FALSE(SetRandomFactor("random_tempo", {1}, &random, &values));
  EXPECT_TRUE(values.empty());
  // Level 0 always draws the middle level; decibels make it 10^0.05, not 1.
  EXPECT_NEAR(RandomLevelFactor(0, 0.5f, true, &random), std::pow(10.0f, 0.05f), 1e-5f);
  NativeLogCapture log;
  const float mirrored = RandomLevelFactor(-0.2f, 0.1f, false, &random);
  EXPECT_NE(log.Take().find("max_level should be non-negative: -0.2"), std::string::npos);
  EXPECT_EQ(mirrored, 1.0f);
}

TEST(RandomFactorTest, TheLevelIsFlooredAsAFloat) {
  // Seeds whose first draw puts the level's double sum just below 1, 2 and 3 at level 15: as a
  // float it is the whole level, so the factor is 1 + (level - 15) * 0.05.
  const struct {
    int32_t seed;
    float factor;
  } cases[] = {{12927, 0.3f}, {13902, 0.35f}, {14877, 0.4f}};
  for (const auto& c : cases) {
    Rand48 random(c.seed);
    EXPECT_FLOAT_EQ(RandomLevelFactor(15, 0.05f, false, &random), c.factor) << c.seed;
  }
}

}  // namespace
}  // namespace speech::fenra
