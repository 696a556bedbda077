#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"

#include <cmath>

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

constexpr int kStates = 3;
constexpr int kStateFrames = 10;

// One model of three 10-frame states per specification item.
ModelList Models(const LinguisticUtterance& utterance, const SynthesisControlParams* control) {
  ModelList list;
  for (int i = 0; i < utterance.specifications().Length(); ++i) {
    auto model = std::make_unique<Model>(kStates, control);
    for (int s = 0; s < kStates; ++s) model->state(s).duration = kStateFrames;
    float carry = 0;
    model->SetDurations(kStates * kStateFrames, 0, nullptr, &carry);
    list.total_frames += model->total_duration();
    list.total_states += kStates;
    list.models.push_back(std::move(model));
  }
  return list;
}

TreeMap Features(const std::string& text) {
  TreeMap map;
  EXPECT_TRUE(TreeMap::ParseDefinitions(text, &map));
  return map;
}

TEST(HmmVoiceModificationTest, ScalingFactorsAreClampedTo0Point1To10) {
  const struct {
    const char* features;
    float factor;
    const char* warning;  // Null when none.
  } cases[] = {
      {"", 1, nullptr},
      {"voicemod.word.f0 { 1.5 2.5 } ;", 1.5f, nullptr},
      {"voicemod.word.f0 { 2 } ;", 2, nullptr},  // Whole numbers read as well.
      {"voicemod.word.f0 { 25 } ;", 10, "larger than its max value (10.000000), reset to 10.0"},
      {"voicemod.word.f0 { 0.05 } ;", 0.1f, "smaller than its min value (0.100000)"},
      {"voicemod.word.dur { 3 } ;", 1, nullptr},  // Another factor.
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(HmmVoiceModification::ScalingFactor(Features(c.features), "f0"), c.factor)
        << c.features;
    const std::string text = log.Take();
    if (c.warning != nullptr) {
      EXPECT_THAT(text, HasSubstr(c.warning));
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST(HmmVoiceModificationTest, InitializeChecksTheModelsAgainstTheUtterance) {
  const SynthesisControlParams control;
  auto utterance = test_support::MakeUtterance("a: a, b: b");
  EngineLogCapture log;
  EXPECT_FALSE(HmmVoiceModification(utterance.get(), &control, nullptr).Initialize());
  EXPECT_THAT(log.Take(), HasSubstr("should be initialized before running VoiceModification"));
  ModelList empty;
  EXPECT_FALSE(HmmVoiceModification(utterance.get(), &control, &empty).Initialize());
  EXPECT_THAT(log.Take(), HasSubstr("Emtpy HMM utterance."));
  auto longer = test_support::MakeUtterance("a: a, b: b, c: c");
  ModelList three = Models(*longer, &control);
  EXPECT_FALSE(HmmVoiceModification(utterance.get(), &control, &three).Initialize());
  EXPECT_THAT(log.Take(), HasSubstr("linguistic utterance (2) and models in utterance HMM (3)"));
  // Nothing to modify: everything stays.
  ModelList two = Models(*utterance, &control);
  HmmVoiceModification modification(utterance.get(), &control, &two);
  ASSERT_TRUE(modification.Initialize());
  EXPECT_FALSE(modification.active());
  EXPECT_TRUE(modification.ModifyDurations());
  EXPECT_EQ(two.total_frames, 2 * kStates * kStateFrames);
}

TEST(HmmVoiceModificationTest, PausesAndDurationFactorsSetTheFrames) {
  const SynthesisControlParams control;  // 5 ms frames.
  auto utterance = test_support::MakeUtterance("a: a, b: b, c: c, d: d");
  LinguisticItem* word = utterance->words().head();
  word->features().SetFloat("pause", 0.3f);                // 60 frames.
  word->next()->features().SetFloat("pause", -1);          // None.
  word->next()->next()->features().SetFloat("pause", 30);  // At most 20 s: 4000 frames.
  LinguisticItem* token = utterance->tokens().head()->next()->next()->next();
  ASSERT_TRUE(TreeMap::ParseDefinitions("voicemod.word.dur { 0.5 } ;", &token->features()));
  ModelList models = Models(*utterance, &control);
  HmmVoiceModification modification(utterance.get(), &control, &models);
  ASSERT_TRUE(modification.Initialize());
  ASSERT_TRUE(modification.active());
  ASSERT_TRUE(modification.ModifyDurations());
  const int expected[] = {60, 30, 4000, 15};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(models.models[i]->total_duration(), expected[i]) << i;
  EXPECT_EQ(models.total_frames, 60 + 30 + 4000 + 15);
}

TEST(HmmVoiceModificationTest, F0FactorsShiftVoicedMeansWithin50To400Hz) {
  const SynthesisControlParams control;
  auto utterance = test_support::MakeUtterance("a: a, b: b");
  LinguisticItem* token = utterance->tokens().head()->next();
  ASSERT_TRUE(TreeMap::ParseDefinitions("voicemod.word.f0 { 2 } ;", &token->features()));
  ModelList models = Models(*utterance, &control);
  HmmVoiceModification modification(utterance.get(), &control, &models);
  ASSERT_TRUE(modification.Initialize());
  // Every other frame voiced: 30 voiced rows, the second model's from row 15.
  const int frames = models.total_frames;
  BitVector voiced(frames, false);
  for (int t = 0; t < frames; t += 2) voiced.Set(t);
  std::vector<FramePdf> densities(frames / 2, FramePdf{{std::log(100.0f), 1}});
  densities[20][0].first = std::log(300.0f);
  ASSERT_TRUE(modification.ModifyF0Densities(voiced, &densities));
  EXPECT_FLOAT_EQ(densities[14][0].first, std::log(100.0f));  // The first word's.
  EXPECT_NEAR(densities[15][0].first, std::log(200.0f), 1e-5);
  EXPECT_FLOAT_EQ(densities[20][0].first, 5.99146f);  // 600 Hz is above the range.

  EngineLogCapture log;
  EXPECT_FALSE(modification.ModifyF0Stream(voiced, nullptr));
  EXPECT_THAT(log.Take(), HasSubstr("LogF0 parameter stream should be initialized"));
  std::vector<FramePdf> none;
  EXPECT_FALSE(modification.ModifyF0Densities(voiced, &none));
}

}  // namespace
}  // namespace speech::fenra::hmm
