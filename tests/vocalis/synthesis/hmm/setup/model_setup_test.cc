#include "vocalis/synthesis/hmm/setup/model_setup.h"

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"

namespace speech::fenra::hmm {
namespace {

using test_support::OpenBytes;
using test_support::PhoneUtterance;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const HmmVoice& SampleVoice() {
  static const HmmVoice* voice = HmmVoice::Read(*OpenBytes(samples::HmmVoiceFile())).release();
  return *voice;
}

std::vector<uint32_t> Durations(const Model& model) {
  std::vector<uint32_t> durations;
  for (int s = 0; s < model.num_states(); ++s) durations.push_back(model.state(s).duration);
  return durations;
}

struct SetupRun {
  SynthesisControlParams params;
  ModelList models;
  EngineLogCapture log;

  explicit SetupRun(const HmmVoice& voice = SampleVoice())
      : params(voice.signal(), TreeMap()), voice_(voice) {}

  bool Run(const LinguisticUtterance& utterance, const ModelSetupOptions& options = {}) {
    return SetupModels(voice_, &params, utterance, nullptr, options, &models);
  }

 private:
  const HmmVoice& voice_;
};

TEST(ModelSetupTest, GivesEachItemItsDensitiesAndDurations) {
  SetupRun setup;
  ASSERT_TRUE(setup.Run(*PhoneUtterance({"sil", "aa", "s", "sil"}))) << setup.log.Take();
  ASSERT_EQ(setup.models.models.size(), 4u);
  EXPECT_EQ(setup.models.total_states, 4 * samples::kHmmVoiceStates);
  // The sample's vowels last 3, 4, 6, 4, 3 frames; its quieter consonants half that and 0.5,
  // which the carried rounding turns into whole frames.
  const Model& vowel = *setup.models.models[1];
  EXPECT_EQ(vowel.name(), "^sil-aa+s=");
  EXPECT_THAT(Durations(vowel), ElementsAre(3, 4, 6, 4, 3));
  EXPECT_THAT(Durations(*setup.models.models[2]), ElementsAre(2, 3, 3, 3, 2));
  // The silences at the ends last `sils_duration`, 200 ms: 40 frames.
  EXPECT_EQ(setup.models.models[0]->total_duration(), 40);
  EXPECT_EQ(setup.models.models[3]->total_duration(), 40);
  EXPECT_EQ(setup.models.total_frames, 40 + 20 + 13 + 40);

  const ModelState& middle = vowel.state(2);
  ASSERT_EQ(middle.lf0_pdf.size(), 3u);
  EXPECT_FLOAT_EQ(middle.lf0_pdf[0].mean, std::log(110.0f) + 0.04f);
  EXPECT_TRUE(middle.voiced);
  EXPECT_EQ(middle.voiced_weight, 1.0f);
  EXPECT_FALSE(setup.models.models[2]->state(2).voiced);
  EXPECT_EQ(middle.mcp_pdf.size(), 3u * (samples::kHmmVoiceCepstralOrder + 1));
  EXPECT_TRUE(middle.me_pdf.empty());  // No mixed excitation asked for.
  EXPECT_EQ(middle.dur_pdf_index, 0);
  EXPECT_EQ(middle.mcp_pdf_index, 0);
}

TEST(ModelSetupTest, StretchesAllButTheEdgesByTheDurationFactor) {
  const auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  struct Case {
    float dur_factor;
    float item_factor;  // NaN: none.
    std::vector<uint32_t> vowel;
  };
  for (const Case& c : {Case{1, NAN, {4, 5, 7, 5, 4}}, Case{-7, NAN, {3, 4, 6, 4, 3}},
                        Case{-1, NAN, {2, 3, 5, 3, 2}}, Case{-100 + 94.5f, NAN, {1, 1, 1, 1, 1}},
                        Case{0, 2, {5, 6, 8, 6, 5}}}) {
    SCOPED_TRACE(c.dur_factor);
    SetupRun setup;
    setup.params.dur_factor = c.dur_factor;
    setup.params.sils_duration = 0;
    if (!std::isnan(c.item_factor)) {
      utterance->specifications().ItemAt(1)->features().GetOrCreateSubMap("uf")->SetFloat(
          "duration_factor", c.item_factor);
    }
    ASSERT_TRUE(setup.Run(*utterance)) << setup.log.Take();
    EXPECT_THAT(Durations(*setup.models.models[1]), c.vowel);
    // Silence's model lasts 4 frames a state, whatever the factor.
    EXPECT_THAT(Durations(*setup.models.models[0]), ElementsAre(4, 4, 4, 4, 4));
  }
}

TEST(ModelSetupTest, FitsARequestedTotalLength) {
  SetupRun setup;
  setup.params.total_length_secs = 0.5f;  // 100 frames.
  ASSERT_TRUE(setup.Run(*PhoneUtterance({"sil", "aa", "iy", "sil"}))) << setup.log.Take();
  // The factor is solved over every model, the edges included, but the edges keep their means:
  // 20 frames each, and the vowels 25.
  EXPECT_NEAR(setup.params.dur_factor, (100 - 80) / 20.0f, 1e-5);
  EXPECT_EQ(setup.models.models[0]->total_duration(), 20);
  EXPECT_EQ(setup.models.models[1]->total_duration(), 25);
  EXPECT_EQ(setup.models.total_frames, 90);

  SetupRun short_setup;
  short_setup.params.total_length_secs = 0.1f;  // 20 frames for 20 states: enough.
  EXPECT_TRUE(short_setup.Run(*PhoneUtterance({"sil", "aa", "iy", "sil"})));
  short_setup.params.total_length_secs = 0.09f;
  short_setup.models.Clear();
  EXPECT_FALSE(short_setup.Run(*PhoneUtterance({"sil", "aa", "iy", "sil"})));
  EXPECT_THAT(short_setup.log.Take(), HasSubstr("Specified utterance length is too short"));
  EXPECT_TRUE(short_setup.models.models.empty());
}

TEST(ModelSetupTest, CopiesDurationsOnlyForMorphedItems) {
  const auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  LinguisticItem* vowel = utterance->specifications().ItemAt(1);
  vowel->features().GetOrCreateSubMap("morph")->SetBool("duration", true);
  vowel->features().GetOrCreateSubMap("uf")->SetFloat("val_duration", 0.2f);  // 40 frames.
  for (bool copycat : {false, true}) {
    SetupRun setup;
    ModelSetupOptions options;
    options.copycat = copycat;
    ASSERT_TRUE(setup.Run(*utterance, options)) << setup.log.Take();
    EXPECT_EQ(setup.models.models[1]->total_duration(), copycat ? 40 : 20);
  }
}

TEST(ModelSetupTest, SilenceDurationHoldsOverACopiedEdgeDurationUnlessAsked) {
  const auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  LinguisticItem* silence = utterance->specifications().ItemAt(0);
  silence->features().GetOrCreateSubMap("morph")->SetBool("duration", true);
  silence->features().GetOrCreateSubMap("uf")->SetFloat("val_duration", 0.5f);  // 100 frames.
  for (bool edge_user_features : {false, true}) {
    SetupRun setup;
    ModelSetupOptions options;
    options.copycat = true;
    options.edge_user_features = edge_user_features;
    ASSERT_EQ(setup.params.sils_duration, 200);  // 40 frames.
    ASSERT_TRUE(setup.Run(*utterance, options)) << setup.log.Take();
    EXPECT_EQ(setup.models.models[0]->total_duration(), edge_user_features ? 100 : 40);
    EXPECT_EQ(setup.models.models[2]->total_duration(), 40);
  }
}

TEST(ModelSetupTest, MorphModeNamesTheCopiedProsody) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    int mode;
  };
  for (const Case& c :
       {Case{"aa", {"f0", "duration"}, 3}, Case{"aa", {"f0"}, 1}, Case{"aa", {"duration"}, 2},
        Case{"aa", {}, 0}, Case{"sil", {"f0"}, 0}, Case{"sil", {"f0", "duration"}, 2}}) {
    LinguisticUtterance utterance;
    LinguisticItem* item = utterance.specifications().AppendNew();
    item->features().SetString("name", c.name);
    if (!c.keys.empty()) {
      TreeMap* morph = item->features().GetOrCreateSubMap("morph");
      for (const char* key : c.keys) morph->SetBool(key, true);
    }
    EXPECT_EQ(MorphMode(*item), c.mode) << c.name << " " << c.keys.size();
  }
}

TEST(ModelSetupTest, CustomModelsReplaceTheTreesDensities) {
  const auto utterance = PhoneUtterance({"sil", "aa", "sil"});
  SetupRun reference;
  ASSERT_TRUE(reference.Run(*PhoneUtterance({"sil", "iy", "sil"})));
  ModelSetupOptions options;
  options.custom_models = &reference.models.models;
  SetupRun setup;
  ASSERT_TRUE(setup.Run(*utterance, options)) << setup.log.Take();
  EXPECT_EQ(setup.models.models[1]->state(2).mcp_pdf[1].mean,
            reference.models.models[1]->state(2).mcp_pdf[1].mean);
  EXPECT_THAT(Durations(*setup.models.models[1]), ElementsAre(3, 4, 6, 4, 3));  // Still aa's.

  reference.models.models.pop_back();
  SetupRun mismatched;
  EXPECT_FALSE(mismatched.Run(*utterance, options));
  EXPECT_THAT(mismatched.log.Take(),
              HasSubstr("Invalid number of custom models, got 2, expected 3"));
}

TEST(ModelSetupTest, RefusesWhatItCannotModel) {
  {
    SetupRun setup;
    auto utterance = PhoneUtterance({"sil", "aa", "sil"});
    utterance->specifications().ItemAt(1)->features().Erase("hmm_label");
    EXPECT_FALSE(setup.Run(*utterance));
    EXPECT_THAT(setup.log.Take(), HasSubstr("HMM model names not present in the utterance"));
    EXPECT_EQ(setup.models.models.size(), 1u);  // What was set up stays, for the state to free.
  }
  {
    SetupRun setup;
    ModelSetupOptions options;
    options.use_mixed_excitation = true;  // The sample voice has no such stream.
    EXPECT_FALSE(setup.Run(*PhoneUtterance({"aa"}), options));
    EXPECT_THAT(setup.log.Take(), HasSubstr("ME trees not loaded"));
  }
}

TEST(ModelSetupTest, CompactVoicesGiveTheSameModels) {
  SetupRun flexible;
  const auto utterance = PhoneUtterance({"sil", "m", "aa", "sil"});
  ASSERT_TRUE(flexible.Run(*utterance));
  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(SampleVoice()));
  SetupRun compact(binary);
  ASSERT_TRUE(compact.Run(*utterance)) << compact.log.Take();
  ASSERT_EQ(compact.models.total_frames, flexible.models.total_frames);
  for (size_t i = 0; i < utterance->specifications().Length(); ++i) {
    for (int s = 0; s < samples::kHmmVoiceStates; ++s) {
      const ModelState& a = flexible.models.models[i]->state(s);
      const ModelState& b = compact.models.models[i]->state(s);
      EXPECT_EQ(a.duration, b.duration);
      EXPECT_EQ(a.voiced, b.voiced);
      EXPECT_EQ(b.voiced_weight, 0);  // Packed voices keep only the flag.
      EXPECT_EQ(a.mcp_pdf_index, b.mcp_pdf_index);
      EXPECT_EQ(a.mcp_pdf[3].mean, b.mcp_pdf[3].mean);
      EXPECT_EQ(a.lf0_pdf[0].variance, b.lf0_pdf[0].variance);
    }
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
