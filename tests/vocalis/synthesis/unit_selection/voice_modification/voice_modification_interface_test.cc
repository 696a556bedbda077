#include "vocalis/synthesis/unit_selection/voice_modification/voice_modification_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

namespace speech::fenra {
namespace {

using test_support::Units;

constexpr float kSampleRate = 16000;
constexpr int kPeriods[] = {128, 100, 160};  // Of the vowels "a", "i" and "u", in samples.

void SetFloatList(TreeMap* map, const std::string& key, std::vector<float> values) {
  map->SetVal(key, Val(std::move(values)));
}

// The lag in [40, 200] at which the samples around `center` best repeat.
int PeriodAround(const std::vector<int16_t>& samples, int center) {
  constexpr int kWindow = 400;
  int best_lag = 0;
  double best = -2;
  for (int lag = 40; lag <= 200; ++lag) {
    double product = 0, energy_a = 0, energy_b = 0;
    for (int i = center - kWindow / 2; i < center + kWindow / 2; ++i) {
      const double a = samples.at(i);
      const double b = samples.at(i + lag);
      product += a * b;
      energy_a += a * a;
      energy_b += b * b;
    }
    const double correlation = product / std::sqrt(energy_a * energy_b + 1e-9);
    if (correlation > best) {
      best = correlation;
      best_lag = lag;
    }
  }
  return best_lag;
}

// Utterances over the synthetic vowels: every phoneme is one unit of ten periods of its vowel
// ("a", "i" or "u"; silences are cut from "u"), joined after five.
class VoiceModificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    voice_ = test_support::SyntheticVowelVoice();
    file_ = test_support::OpenBytes(test_support::CompositeAudioBytes(voice_));
    ASSERT_TRUE(composite_.Load(file_.get()));
    audio_ = AudioCollection::OverComposite(&composite_);
    params_.GetOrCreateSubMap("voicemod")->SetFloat("words_per_minute", 150);
    settings_.set_dynamic_range_compression_type(
        tts::WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION);
  }

  void Make(const std::string& text, Units units = Units::kPhones) {
    utt_ = test_support::MakeUtterance(text, units);
    for (LinguisticItem* unit = utt_->specifications().head(); unit != nullptr;
         unit = unit->next()) {
      const std::string& phone = unit->parent()->name();
      const int id = phone == "a" ? 0 : phone == "i" ? 1 : 2;
      TreeMap* selected = unit->features().GetOrCreateSubMap("path_0");
      selected->SetInt("filename_id", id);
      selected->SetInt("start_pm", 1);
      selected->SetInt("num_pm_to_mid", 5);
      selected->SetInt("num_pm_to_end", 10);
      for (const char* key :
           {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
        selected->SetFloat(key, kSampleRate / kPeriods[id]);
      }
    }
  }

  static TreeMap* Voicemod(LinguisticItem* item, const char* key = "voicemod") {
    return item->features().GetOrCreateSubMap(key);
  }
  LinguisticItem* Word(int n) const { return utt_->words().ItemAt(n); }
  LinguisticItem* Syllable(int n) const { return utt_->syllables().ItemAt(n); }
  LinguisticItem* Phoneme(int n) const { return utt_->phonemes().ItemAt(n); }
  LinguisticItem* Unit(int n) const { return utt_->specifications().ItemAt(n); }

  bool Apply() {
    return interface_.ApplyVoiceModification(audio_.get(), "path_0", params_, utt_.get());
  }

  std::vector<int16_t> Synthesize(bool use_voice_modification) {
    ConcatenativeWaveSynthesizer synthesizer(settings_, nullptr, audio_.get(), 0);
    EXPECT_TRUE(
        synthesizer.Initialize(false, use_voice_modification, nullptr, utt_.get(), nullptr));
    std::vector<int16_t> out;
    while (synthesizer.Advance()) out.push_back(synthesizer.NextSample());
    return out;
  }

  // The period of the output at the join of unit n.
  int OutputPeriodAtJoin(const std::vector<int16_t>& out, int n) const {
    return PeriodAround(out, static_cast<int>(Unit(n)->GetFloat("mid") * kSampleRate));
  }

  static std::vector<float> Factors(const LinguisticItem* unit, const char* name) {
    const Val* factors = unit->Find("voicemod_factors");
    if (factors == nullptr || factors->AsMap()->Find(name) == nullptr) return {};
    return factors->AsMap()->Find(name)->AsFloatList();
  }

  std::vector<test_support::Recording> voice_;
  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio composite_;
  std::unique_ptr<AudioCollection> audio_;
  TreeMap params_;
  tts::WavegenConfig settings_;
  std::unique_ptr<LinguisticUtterance> utt_;
  VoiceModificationInterface interface_;
};

TEST_F(VoiceModificationTest, AWordsPitchFactorIsHeardInItsUnits) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  ASSERT_EQ(OutputPeriodAtJoin(Synthesize(false), 1), 128);
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1)), "f0", {1.5f});
  ASSERT_TRUE(Apply());
  const std::vector<float> a_factors = Factors(Unit(1), "f0");
  ASSERT_FALSE(a_factors.empty());
  EXPECT_NEAR(a_factors[a_factors.size() / 2], 1.5f, 1e-4f);
  // The next word's unit is neutral once the factor has settled, 10 ms after the word.
  const std::vector<float> u_factors = Factors(Unit(3), "f0");
  ASSERT_GT(u_factors.size(), 3u);
  for (size_t i = 3; i < u_factors.size(); ++i) EXPECT_NEAR(u_factors[i], 1.0f, 1e-5f) << i;

  const std::vector<int16_t> out = Synthesize(true);
  EXPECT_NEAR(OutputPeriodAtJoin(out, 1), 128 / 1.5, 1.5);
  EXPECT_NEAR(OutputPeriodAtJoin(out, 2), 100 / 1.5, 1.5);
  EXPECT_EQ(OutputPeriodAtJoin(out, 3), 160);
}

TEST_F(VoiceModificationTest, APulseEffectOverASpanLeavesTheOtherUnitsModifiable) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1)), "f0", {1.5f});
  TreeMap* span = Voicemod(Word(2))->GetOrCreateSubMap("span_0");
  SetFloatList(span, "jitter", {0, 0.05f, 1, 0.05f});
  span->SetBool("end", true);
  ASSERT_TRUE(Apply());
  // Outside the span jitter is neutral, 0, which PSOLA accepts.
  for (float jitter : Factors(Unit(1), "jitter")) EXPECT_EQ(jitter, 0.0f);
  const std::vector<float> inside = Factors(Unit(3), "jitter");
  ASSERT_FALSE(inside.empty());
  EXPECT_NEAR(inside[inside.size() / 2], 0.05f, 1e-4f);
  EXPECT_NEAR(OutputPeriodAtJoin(Synthesize(true), 1), 128 / 1.5, 1.5);
}

TEST_F(VoiceModificationTest, ASpanRunsFromTheItemThatOpensItToTheOneThatClosesIt) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1))->GetOrCreateSubMap("span_0"), "f0", {0, 1.2f, 1, 1.2f});
  Voicemod(Word(2))->GetOrCreateSubMap("span_0")->SetBool("end", true);
  ASSERT_TRUE(Apply());
  // From the join of "a" (where the phoneme starts) to the join of the final silence.
  for (int unit : {1, 2, 3}) {
    const std::vector<float> factors = Factors(Unit(unit), "f0");
    ASSERT_FALSE(factors.empty());
    EXPECT_NEAR(factors[factors.size() / 2], 1.2f, 1e-4f) << unit;
  }
  EXPECT_NEAR(Factors(Unit(0), "f0").front(), 1.0f, 1e-6f);

  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1))->GetOrCreateSubMap("span_0"), "f0", {0, 1.2f, 1, 1.2f});
  NativeLogCapture log;
  EXPECT_FALSE(Apply());
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Error: (!(span->end)). message: Span.start_time = 0.090000\nSpan.end_time"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("Span.end = 0"), std::string::npos);
  EXPECT_NE(lines.find("CompileVoiceModificationFactorsToSpecification(utt)"), std::string::npos);
}

TEST_F(VoiceModificationTest, DurationsComeFromTheUnits) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1)), "dur", {1.2f});
  ASSERT_TRUE(Apply());
  // Left: first sample to join, five periods; right: join to last pitchmark, five more.
  const float u = 5 * 160 / kSampleRate;
  const float a = 5 * 128 / kSampleRate;
  const float i = 5 * 100 / kSampleRate;
  EXPECT_FLOAT_EQ(Unit(1)->GetFloat("val_duration_left"), a);
  EXPECT_FLOAT_EQ(Unit(1)->GetFloat("val_duration_right"), a);
  EXPECT_NEAR(Unit(2)->GetFloat("end_point"), 2 * u + 2 * a + 2 * i, 1e-6f);
  // The last unit also lasts from its last pitchmark to its last sample.
  EXPECT_NEAR(Unit(4)->GetFloat("val_duration_right"), u + 161 / kSampleRate, 1e-6f);
  // A phoneme lasts from its unit's join to the next one's.
  EXPECT_NEAR(Phoneme(1)->GetFloat("duration"), a + i, 1e-6f);
  EXPECT_NEAR(Phoneme(1)->GetFloat("duration_midpoint"), a, 1e-6f);
  EXPECT_NEAR(Syllable(1)->GetFloat("duration"), a + i, 1e-6f);
  EXPECT_NEAR(Word(1)->GetFloat("duration"), a + 2 * i + u, 1e-6f);
  EXPECT_NEAR(Word(3)->GetFloat("duration"), u + 161 / kSampleRate, 1e-6f);
}

// A unit of an alternative is played from the path its item names; its durations and pitch come
// from that unit too.
TEST_F(VoiceModificationTest, AnAlternativesUnitIsTheOneItsItemNames) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  SetFloatList(Voicemod(Word(1)), "f0", {1.2f});
  TreeMap* alternative = Unit(1)->features().GetOrCreateSubMap("path_1");
  alternative->SetInt("filename_id", 1);  // Three periods of "i" to the join, five after it.
  alternative->SetInt("start_pm", 1);
  alternative->SetInt("num_pm_to_mid", 3);
  alternative->SetInt("num_pm_to_end", 8);
  for (const char* key :
       {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
    alternative->SetFloat(key, kSampleRate / kPeriods[1]);
  }
  Unit(1)->features().SetInt("nbest_use_path", 1);
  ASSERT_TRUE(Apply());
  EXPECT_FLOAT_EQ(Unit(1)->GetFloat("val_duration_left"), 3 * 100 / kSampleRate);
  EXPECT_FLOAT_EQ(Unit(1)->GetFloat("val_duration_right"), 5 * 100 / kSampleRate);
  // The source pitch over that unit is the alternative's 160 Hz, not the first path's 125 Hz.
  const float join = Unit(0)->GetFloat("end_point") + Unit(1)->GetFloat("val_duration_left");
  const auto frame = static_cast<size_t>(join / 0.005f);
  ASSERT_LT(frame, interface_.source_prosody().pitch().size());
  EXPECT_NEAR(interface_.source_prosody().pitch()[frame], 160, 0.5f);
}

TEST_F(VoiceModificationTest, UtterancesWithoutInstructionsAreLeftAlone) {
  Make("sil: sil | ah: a1 . i | sil: sil");
  Voicemod(Word(1), "voicemod_command")->GetOrCreateSubMap("word")->SetString("audioclip", "x");
  NativeLogCapture log;
  EXPECT_FALSE(Apply());
  EXPECT_EQ(log.Take(), "");
  EXPECT_TRUE(Factors(Unit(1), "f0").empty());
  EXPECT_FALSE(Unit(1)->Has("val_duration_left"));

  Make("sil: sil");
  utt_->syllables().Clear();
  EXPECT_FALSE(Apply());
  EXPECT_EQ(log.Take(), "");
}

TEST_F(VoiceModificationTest, OutputDiagnosticsFailEveryRequest) {
  Make("sil: sil | ah: a1 . i | sil: sil");
  params_.GetOrCreateSubMap("voicemod")->SetBool("output_diagnostics", true);
  EngineLogCapture engine_log;
  NativeLogCapture log;
  EXPECT_FALSE(Apply());
  EXPECT_NE(log.Take().find("SaveLinguisticUtteranceToTranscriptionLabelFiles( *utt, "
                            "\"utterance\")"),
            std::string::npos);
  EXPECT_NE(engine_log.Take().find("0: "), std::string::npos);  // The utterance was dumped.
}

TEST_F(VoiceModificationTest, WordInstructionsReachTheItemsTheyName) {
  Make("sil: sil | abc: a . i . u, oo: u | sil: sil");
  TreeMap* word = Voicemod(Word(1));
  SetFloatList(word->GetOrCreateSubMap("syllable")->GetOrCreateSubMap("0"), "f0", {1.1f});
  SetFloatList(word->GetOrCreateSubMap("syllable")->GetOrCreateSubMap("2"), "f0", {1.3f});
  SetFloatList(word->GetOrCreateSubMap("phoneme")->GetOrCreateSubMap("1"), "dur", {2});
  SetFloatList(word->GetOrCreateSubMap("phrase"), "power", {0.5f});
  SetFloatList(word->GetOrCreateSubMap("word"), "jitter", {0.1f});
  VoiceModificationInterface::DistributeWordInstructions("voicemod", utt_.get());

  auto has = [](const LinguisticItem* item, const char* factor) {
    const Val* voicemod = item->Find("voicemod");
    return voicemod != nullptr && voicemod->AsMap()->Find(factor) != nullptr;
  };
  EXPECT_TRUE(has(Syllable(1), "f0"));  // The word's syllables are 1, 2 and 3.
  EXPECT_FALSE(has(Syllable(2), "f0"));
  EXPECT_TRUE(has(Syllable(3), "f0"));
  EXPECT_FALSE(has(Syllable(4), "f0"));
  EXPECT_TRUE(has(Phoneme(2), "dur"));
  EXPECT_FALSE(has(Phoneme(1), "dur"));
  EXPECT_TRUE(has(utt_->phrases().ItemAt(1), "power"));
  const TreeMap* left = Word(1)->Find("voicemod")->AsMap();
  ASSERT_EQ(left->size(), 1u);
  EXPECT_NE(left->Find("jitter"), nullptr);
}

TEST_F(VoiceModificationTest, PausesGoHalfToEachSideOfASilence) {
  Make("sil: sil | ah: a, sil: sil, oo: u | sil: sil");
  Voicemod(Phoneme(2), "voicemod_command")->SetFloat("pause", 0.4f);
  ASSERT_TRUE(interface_.TranslateAlternatives(utt_.get()));
  auto pause = [](const LinguisticItem* unit, const char* side) {
    const Val* command = unit->Find("voicemod_command");
    if (command == nullptr) return -1.0f;
    const Val* sides = command->AsMap()->Find("pause_duration");
    const Val* seconds = sides == nullptr ? nullptr : sides->AsMap()->Find(side);
    return seconds == nullptr ? -1.0f : seconds->AsFloat();
  };
  EXPECT_FLOAT_EQ(pause(Unit(2), "right"), 0.2f);
  EXPECT_FLOAT_EQ(pause(Unit(3), "left"), 0.2f);
  // The unit processor makes them: 0.2 s of silence after the silence unit's join, where it had
  // 960 samples, and before the next unit's, where it had 800; the units' overlap may move by up
  // to a period.
  const double paused = Synthesize(false).size();
  Make("sil: sil | ah: a, sil: sil, oo: u | sil: sil");
  EXPECT_NEAR(paused - Synthesize(false).size(), (3200 - 960) + (3200 - 800), 161);

  // The final silence has no unit after it: its own takes the whole pause.
  Make("sil: sil | ah: a | sil: sil");
  Voicemod(Phoneme(2), "voicemod_command")->SetFloat("pause", 0.4f);
  ASSERT_TRUE(interface_.TranslateAlternatives(utt_.get()));
  EXPECT_FLOAT_EQ(pause(Unit(2), "right"), 0.4f);
  EXPECT_FLOAT_EQ(pause(Unit(2), "left"), -1.0f);

  // In diphone form the first silence has no unit: the first unit takes it before its join.
  Make("sil: sil | ah: a | sil: sil", Units::kDiphones);
  Voicemod(Phoneme(0), "voicemod_command")->SetFloat("pause", 0.4f);
  ASSERT_TRUE(interface_.TranslateAlternatives(utt_.get()));
  EXPECT_FLOAT_EQ(pause(Unit(0), "left"), 0.4f);

  // A pause on a phoneme that is not a silence ends the pauses, not the modification.
  Make("sil: sil | ah: a | sil: sil");
  Voicemod(Phoneme(1), "voicemod_command")->SetFloat("pause", 0.4f);
  Voicemod(Phoneme(2), "voicemod_command")->SetFloat("pause", 0.4f);
  NativeLogCapture log;
  EXPECT_TRUE(interface_.TranslateAlternatives(utt_.get()));
  EXPECT_NE(log.Take().find("condition failed: (*phoneme)[\"name\"].S() (a) == \"sil\" (sil)."),
            std::string::npos);
  EXPECT_FLOAT_EQ(pause(Unit(2), "right"), -1.0f);
}

TEST_F(VoiceModificationTest, MutedPhonemesMuteTheirLastUnit) {
  Make("sil: sil | ah: a . i | sil: sil");
  Voicemod(Phoneme(2))->SetBool("mute_left_unit", true);
  ASSERT_TRUE(interface_.TranslateAlternatives(utt_.get()));
  ASSERT_TRUE(Unit(2)->Has("voicemod_command"));
  EXPECT_NE(Unit(2)->Find("voicemod_command")->AsMap()->Find("mute"), nullptr);
  EXPECT_FALSE(Unit(1)->Has("voicemod_command"));
}

// A word's command is for its last unit; the word's instructions are then spent.
TEST_F(VoiceModificationTest, AWordsCommandGoesToItsLastUnit) {
  Make("sil: sil | ah: a1 . i, oo: u | sil: sil");
  Voicemod(Word(1))->GetOrCreateSubMap("command")->SetVal("mute", Val(TreeMap()));
  ASSERT_TRUE(Apply());
  ASSERT_TRUE(Unit(2)->Has("voicemod_command"));
  EXPECT_NE(Unit(2)->Find("voicemod_command")->AsMap()->Find("mute"), nullptr);
  EXPECT_FALSE(Unit(1)->Has("voicemod_command"));
  EXPECT_FALSE(Word(1)->Has("voicemod"));
}

TEST_F(VoiceModificationTest, AnAlternativeReproducesItsRandomVariation) {
  auto make = [this] {
    Make("sil: sil | ah: a1 . i, oo: u1 | sil: sil");
    TreeMap* alternative = Word(1)->features().GetOrCreateSubMap("alternative");
    alternative->SetBool("dsp", true);
    alternative->SetInt("key", 1);
    alternative->SetInt("span", 2);
  };
  make();
  ASSERT_TRUE(Apply());
  // 23 for the word at index 1; 2 + 1 + 2 + 4 + 1 for span and key; 100 for each of the two
  // stressed syllables; 10 for every second phoneme of the two words: "i".
  EXPECT_EQ(interface_.random_seed(), 23 + 10 + 200 + 10);
  EXPECT_TRUE(Syllable(1)->Has("voicemod"));
  EXPECT_FALSE(Syllable(2)->Has("voicemod"));
  EXPECT_TRUE(Phoneme(2)->Has("voicemod"));
  const std::vector<float> first = Factors(Unit(2), "f0");
  ASSERT_FALSE(first.empty());

  make();
  VoiceModificationInterface other;
  ASSERT_TRUE(other.ApplyVoiceModification(audio_.get(), "path_0", params_, utt_.get()));
  EXPECT_EQ(Factors(Unit(2), "f0"), first);

  make();
  Word(1)->features().GetOrCreateSubMap("alternative")->SetInt("span", -1);
  NativeLogCapture log;
  EXPECT_FALSE(interface_.TranslateAlternatives(utt_.get()));
  EXPECT_NE(log.Take().find("condition failed: span (-1) >= 0 (0). message: 1"), std::string::npos);
}

TEST_F(VoiceModificationTest, TheUtterancesParametersOverlayTheSynthesizers) {
  TreeMap utterance_features;
  EXPECT_EQ(VoiceModificationInterface::GetVoicemodParams(params_, "voicemod", &utterance_features)
                ->Find("words_per_minute")
                ->AsFloat(),
            150);
  utterance_features.GetOrCreateSubMap("voicemod")->SetFloat("words_per_minute", 180);
  TreeMap* merged =
      VoiceModificationInterface::GetVoicemodParams(params_, "voicemod", &utterance_features);
  EXPECT_EQ(merged->Find("words_per_minute")->AsFloat(), 180);
  EXPECT_EQ(merged, utterance_features.Find("voicemod")->AsMap());

  NativeLogCapture log;
  TreeMap none;
  EXPECT_EQ(VoiceModificationInterface::GetVoicemodParams(none, "voicemod", &none), nullptr);
  EXPECT_NE(log.Take().find("parameter expected but not found:: voicemod"), std::string::npos);
}

TEST_F(VoiceModificationTest, MissingStreamsAndUnitsAreRefused) {
  Make("sil: sil | ah: a | sil: sil");
  NativeLogCapture log;
  utt_->specifications().Clear();
  EXPECT_FALSE(VoiceModificationInterface::Validate(*utt_));
  EXPECT_NE(log.Take().find("condition failed: utt.Specification().size() (0) > 0 (0)."),
            std::string::npos);

  Make("sil: sil | ah: a | sil: sil");
  SetFloatList(Voicemod(Word(1)), "f0", {1.2f});
  Unit(1)->features().GetOrCreateSubMap("path_0")->Erase("start_pm");
  EXPECT_FALSE(Apply());
  EXPECT_NE(log.Take().find("Error: !(IntroduceDurationsToSpecification(&(utt->Specification())))"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
