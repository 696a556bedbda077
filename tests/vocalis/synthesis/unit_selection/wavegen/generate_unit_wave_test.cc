#include "vocalis/synthesis/unit_selection/wavegen/generate_unit_wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

namespace speech::fenra {
namespace {

using tts::WavegenConfig;

TreeMap Params(const std::string& text) {
  TreeMap params;
  EXPECT_TRUE(TreeMap::ParseDefinitions(text, &params)) << text;
  return params;
}

TEST(GenerateUnitWaveSettingsTest, ParamsBecomeTheSettings) {
  struct Case {
    const char* params;
    WavegenConfig::DynamicRangeCompressionType compression;
    float gain;
    bool prosodic, pitch, duration, spectral;
  };
  const Case kCases[] = {
      {"", WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION, 1, false, false, false, false},
      // Only the three names count: "none" keeps the default.
      {R"(dynamic_range_compression_type "none" ;)",
       WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION, 1, false, false, false, false},
      {R"(dynamic_range_compression_type "non" ;)", WavegenConfig::NO_DYNAMIC_RANGE_COMPRESSION, 1,
       false, false, false, false},
      {R"(dynamic_range_compression_type "adaptive" ; output_gain 2 ;)",
       WavegenConfig::ADAPTIVE_DYNAMIC_RANGE_COMPRESSION, 2, false, false, false, false},
      {"output_gain 0.5 ; joint_smoothing.use_prosodic_joint_smoothing true ;"
       " joint_smoothing.use_duration_joint_smoothing true ;",
       WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION, 0.5f, true, false, true, false},
      {"joint_smoothing.use_pitch_joint_smoothing true ;"
       " joint_smoothing.use_spectral_joint_smoothing true ;",
       WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION, 1, false, true, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    const GenerateUnitWave generator(Params(c.params), nullptr, nullptr);
    const WavegenConfig& settings = generator.settings();
    EXPECT_EQ(settings.dynamic_range_compression_type(), c.compression);
    EXPECT_EQ(settings.output_gain(), c.gain);
    EXPECT_EQ(settings.use_prosodic_joint_smoothing(), c.prosodic);
    EXPECT_EQ(settings.use_pitch_joint_smoothing(), c.pitch);
    EXPECT_EQ(settings.use_duration_joint_smoothing(), c.duration);
    EXPECT_EQ(settings.use_spectral_joint_smoothing(), c.spectral);
    EXPECT_FALSE(settings.has_voicemod());
    EXPECT_TRUE(generator.voicemod_params().empty());
    EXPECT_EQ(generator.path(), "path_0");
  }
}

TEST(GenerateUnitWaveSettingsTest, VoicemodIsHandedOnUnderItsOwnKey) {
  const GenerateUnitWave generator(
      Params("voicemod.output_diagnostics true ; voicemod.frequency_warping_factor 1.2 ;"
             " voicemod.words_per_minute 180 ; spec_path_id 2 ;"),
      nullptr, nullptr);
  ASSERT_TRUE(generator.settings().has_voicemod());
  EXPECT_TRUE(generator.settings().voicemod().save_diagnostics());
  EXPECT_FLOAT_EQ(generator.settings().voicemod().frequency_warping_factor(), 1.2f);
  // Voice modification finds its parameters under "voicemod", as in the synthesizer's params.
  EXPECT_EQ(generator.voicemod_params().size(), 1u);
  EXPECT_EQ(generator.voicemod_params().GetAtPath("voicemod.words_per_minute")->AsInt(), 180);
  EXPECT_TRUE(generator.voicemod_params().GetBoolAtPath("voicemod.output_diagnostics"));
  EXPECT_EQ(generator.path(), "path_2");
}

constexpr int kPeriods[] = {128, 100, 160};  // Of the vowels "a", "i" and "u", in samples.

// An utterance "sil a i u sil" over the synthetic vowels: four diphone units, each ten periods of
// one recording, their selection stored under the path "path_<path_id>".
class GenerateUnitWaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = test_support::OpenBytes(
        test_support::CompositeAudioBytes(test_support::SyntheticVowelVoice()));
    ASSERT_TRUE(composite_.Load(file_.get()));
    audio_ = AudioCollection::OverComposite(&composite_);
    params_ = test_support::SyntheticVowelVoiceParams();
  }

  std::unique_ptr<SynthesisRequest> Request(const std::vector<int>& recordings, int path_id = 0) {
    auto request = std::make_unique<SynthesisRequest>();
    request->utterance = test_support::MakeUtterance("sil: sil | a: a, i: i, u: u | sil: sil",
                                                     test_support::Units::kDiphones);
    LinguisticItem* item = request->utterance->specifications().head();
    const char* kNames[] = {"sil-a", "a-i", "i-u", "u-sil"};
    for (size_t i = 0; i < recordings.size(); ++i) {
      item->features().SetString("name", kNames[i]);
      TreeMap* path = item->features().GetOrCreateSubMap("path_" + std::to_string(path_id));
      path->SetInt("filename_id", recordings[i]);
      path->SetInt("start_pm", 1);
      path->SetInt("num_pm_to_mid", 5);
      path->SetInt("num_pm_to_end", 10);
      const float f0 = 16000.0f / kPeriods[recordings[i] % 3];
      for (const char* key :
           {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
        path->SetFloat(key, f0);
      }
      // As the search leaves them: no unit follows its neighbour in a recording.
      TreeMap* selected = path->GetOrCreateSubMap("selected");
      selected->SetFloat("join_cost", 1);
      selected->SetFloat("target_cost", static_cast<float>(i));
      item = item->next();
    }
    return request;
  }

  std::vector<int16_t> Chunked(SynthesisRequest* request, int chunk,
                               UnitSelectionSynthesisState* state) {
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(chunk);
    for (int n = chunk; n == chunk;) {
      n = GenerateUnitWave(params_, audio_.get(), nullptr)
              .GenerateChunk(request, buffer.data(), chunk, state);
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
  }

  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio composite_;
  std::unique_ptr<AudioCollection> audio_;
  TreeMap params_;
};

TEST_F(GenerateUnitWaveTest, TheWholeUtteranceIsPlayedIntoTheRequest) {
  const std::unique_ptr<SynthesisRequest> request = Request({0, 1, 2, 0});
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(request.get()));

  // What the synthesizer plays, driven directly over a fresh copy of the utterance.
  const std::unique_ptr<SynthesisRequest> reference = Request({0, 1, 2, 0});
  ConcatenativeWaveSynthesizer synthesizer(GenerateUnitWave(params_, nullptr, nullptr).settings(),
                                           nullptr, audio_.get(), 0);
  ASSERT_TRUE(synthesizer.Initialize(false, false, nullptr, reference->utterance.get(), nullptr));
  std::vector<int16_t> expected;
  while (synthesizer.Advance()) expected.push_back(synthesizer.NextSample());

  ASSERT_NE(request->waveform, nullptr);
  const Waveform& waveform = *request->waveform->get();
  EXPECT_EQ(waveform.sample_rate, 16000);
  EXPECT_EQ(waveform.samples, expected);
  // Each unit adds the samples from its first pitchmark to its last: nine periods of its vowel.
  EXPECT_GT(waveform.samples.size(), 3u * 16000 / 10);
  ASSERT_NE(request->tracks[kUnitTrack], nullptr);
  EXPECT_EQ(request->tracks[kUnitTrack]->num_frames(), 0);

  // Each phoneme ends where the next phoneme's diphone joins; the last at its own diphone's end.
  const LinguisticStream& phonemes = request->utterance->phonemes();
  const LinguisticStream& specs = request->utterance->specifications();
  ASSERT_EQ(specs.Length(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(phonemes.ItemAt(i)->GetFloat("end"), specs.ItemAt(i)->GetFloat("mid"));
  }
  EXPECT_FLOAT_EQ(phonemes.ItemAt(4)->GetFloat("end"), specs.ItemAt(3)->GetFloat("end"));
  EXPECT_NEAR(specs.ItemAt(3)->GetFloat("end"), waveform.samples.size() / 16000.0, 1e-3);
}

TEST_F(GenerateUnitWaveTest, ChunksGiveTheWholeUtterancesSamples) {
  const std::unique_ptr<SynthesisRequest> whole = Request({2, 0, 1, 1});
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(whole.get()));
  for (int chunk : {1, 500, 4096, 100000}) {
    SCOPED_TRACE(chunk);
    const std::unique_ptr<SynthesisRequest> request = Request({2, 0, 1, 1});
    UnitSelectionSynthesisState state;
    EXPECT_EQ(Chunked(request.get(), chunk, &state), whole->waveform->get()->samples);
    EXPECT_EQ(state.status, UnitSelectionSynthesisState::kFinished);

    // Once the stream has ended a chunk writes nothing.
    std::vector<int16_t> buffer(8, 7);
    EXPECT_EQ(GenerateUnitWave(params_, audio_.get(), nullptr)
                  .GenerateChunk(request.get(), buffer.data(), 8, &state),
              0);
    EXPECT_EQ(buffer, std::vector<int16_t>(8, 7));
  }
}

TEST_F(GenerateUnitWaveTest, TheSpecPathIdChoosesTheUnitsPlayed) {
  params_.SetInt("spec_path_id", 3);
  const std::unique_ptr<SynthesisRequest> request = Request({1, 1, 1, 1}, 3);
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(request.get()));
  EXPECT_EQ(request->path_id, 3);
  EXPECT_FALSE(request->waveform->get()->samples.empty());

  // The same units under "path_0" are not what path 3 plays.
  params_.SetInt("spec_path_id", 0);
  EngineLogCapture log;
  const std::unique_ptr<SynthesisRequest> elsewhere = Request({1, 1, 1, 1}, 3);
  EXPECT_FALSE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(elsewhere.get()));
  EXPECT_TRUE(elsewhere->waveform->get()->samples.empty());
}

TEST_F(GenerateUnitWaveTest, AUnitThatCannotBeLoadedFailsGeneration) {
  EngineLogCapture log;
  const std::unique_ptr<SynthesisRequest> whole = Request({0, 1, 9, 0});  // No recording 9.
  EXPECT_FALSE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(whole.get()));
  // The audio stops before the unit that failed.
  const size_t played = whole->waveform->get()->samples.size();
  EXPECT_GT(played, 0u);
  EXPECT_LT(played, 2u * 10 * 128 + 100);

  const std::unique_ptr<SynthesisRequest> request = Request({0, 1, 9, 0});
  UnitSelectionSynthesisState state;
  EXPECT_EQ(Chunked(request.get(), 256, &state).size(), played);
  EXPECT_EQ(state.status, UnitSelectionSynthesisState::kFailed);
  std::vector<int16_t> buffer(4, 7);
  EXPECT_EQ(GenerateUnitWave(params_, audio_.get(), nullptr)
                .GenerateChunk(request.get(), buffer.data(), 4, &state),
            0);
  EXPECT_NE(log.Take().find("error occurred during loading unit audio"), std::string::npos);
}

// Whole generation hands the request's parametric output to the synthesizer, so a statistical
// unit plays from it; chunked generation never does.
TEST_F(GenerateUnitWaveTest, OnlyWholeGenerationPlaysStatisticalUnits) {
  const auto with_statistical_unit = [&] {
    std::unique_ptr<SynthesisRequest> request = Request({0, 1, 2, 0});
    request->new_utt = std::make_unique<tts::Utterance>();
    tts::Utterance& parametric = *request->new_utt;
    parametric.mutable_audio()->set_samples(std::string(2 * 4000, '\x02'));  // All 514.
    parametric.mutable_audio()->set_sample_rate(16000);
    auto* output = parametric.mutable_parametric_synthesis_data()->add_output();
    for (int mark = 100; mark < 4000; mark += 100) {
      output->add_pitchmark(mark);
      output->add_voicing(true);
    }
    for (int k = 0; k <= 4; ++k) {
      auto* timing = output->add_timing();
      timing->set_start_seconds((330 + 700 * k) / 16000.0f);
      timing->set_end_seconds((370 + 700 * k) / 16000.0f);
    }
    auto* data = parametric.mutable_statistical_concatenative_data();
    data->set_per_unit(true);
    data->add_unit_specification()->set_spec_id(1);
    return request;
  };
  const auto join_cost = [](const SynthesisRequest& request, int unit) {
    return request.utterance->specifications()
        .ItemAt(unit)
        ->features()
        .FindAtPath("path_0.selected.join_cost")
        ->AsFloat();
  };
  const std::unique_ptr<SynthesisRequest> whole = with_statistical_unit();
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(whole.get()));
  const std::unique_ptr<SynthesisRequest> recorded = Request({0, 1, 2, 0});
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(recorded.get()));
  EXPECT_NE(whole->waveform->get()->samples, recorded->waveform->get()->samples);
  EXPECT_EQ(join_cost(*whole, 1), 1000);
  EXPECT_EQ(join_cost(*whole, 2), 1000);

  const std::unique_ptr<SynthesisRequest> chunked = with_statistical_unit();
  UnitSelectionSynthesisState state;
  EXPECT_EQ(Chunked(chunked.get(), 500, &state), recorded->waveform->get()->samples);
  EXPECT_EQ(join_cost(*chunked, 1), 1);
}

// The word "a" asks to last twice as long; its unit's share of the output grows.
TEST_F(GenerateUnitWaveTest, VoiceModificationFromTheUtteranceIsApplied) {
  const std::unique_ptr<SynthesisRequest> plain = Request({0, 0, 1, 2});
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), nullptr).GenerateWhole(plain.get()));
  const auto stretched = [&](const TreeMap& params) {
    std::unique_ptr<SynthesisRequest> request = Request({0, 0, 1, 2});
    TreeMap* instructions =
        request->utterance->words().ItemAt(1)->features().GetOrCreateSubMap("voicemod");
    instructions->SetVal("dur", Val(std::vector<float>{2.0f}));
    EXPECT_TRUE(GenerateUnitWave(params, audio_.get(), nullptr).GenerateWhole(request.get()));
    return request;
  };
  const std::unique_ptr<SynthesisRequest> modified = stretched(params_);
  const size_t plain_length = plain->waveform->get()->samples.size();
  EXPECT_GT(modified->waveform->get()->samples.size(), plain_length + 5 * 128);
  ASSERT_NE(modified->utterance->specifications().ItemAt(1)->Find("voicemod_factors"), nullptr);

  // Diagnostics switch voice modification off, and the request is still spoken.
  params_.SetAtPath("voicemod.output_diagnostics", Val(true));
  EngineLogCapture log;
  EXPECT_EQ(stretched(params_)->waveform->get()->samples.size(), plain_length);
}

// The voice's params also describe its phones, which spectral smoothing asks about.
TEST_F(GenerateUnitWaveTest, TheSyntheticVoicesParamsDriveSmoothedGeneration) {
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.CompilePhoneDefs(params_));
  params_.SetAtPath("joint_smoothing.use_spectral_joint_smoothing", Val(true));
  const std::unique_ptr<SynthesisRequest> plain = Request({0, 1, 2, 0});
  const std::unique_ptr<SynthesisRequest> smoothed = Request({0, 1, 2, 0});
  ASSERT_TRUE(GenerateUnitWave(test_support::SyntheticVowelVoiceParams(), audio_.get(), nullptr)
                  .GenerateWhole(plain.get()));
  ASSERT_TRUE(GenerateUnitWave(params_, audio_.get(), PhonePropertiesOf(attributes))
                  .GenerateWhole(smoothed.get()));
  const std::vector<int16_t>& a = plain->waveform->get()->samples;
  const std::vector<int16_t>& b = smoothed->waveform->get()->samples;
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace speech::fenra
