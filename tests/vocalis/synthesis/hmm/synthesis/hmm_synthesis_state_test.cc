#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis_state.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<HmmVoice> Voice(int voice_type) {
  test_support::TinyVoiceSpec spec;
  spec.voice_type = voice_type;
  ApBands bands(16000);
  EXPECT_TRUE(bands.Initialize());
  spec.phones = {{"a", 160, {4.5f, 0.2f, 0}, 10, 1, std::vector<float>(bands.num_bands(), -20)}};
  return test_support::MakeTinyVoice(spec);
}

TreeMap Params(const std::string& text) {
  TreeMap params;
  EXPECT_TRUE(TreeMap::ParseDefinitions("hmms.sils_duration 0 ; " + text, &params));
  return params;
}

TEST(HmmSynthesisStateTest, CreationFailsOnVoiceExcitationOrSettings) {
  const auto plain = Voice(0);
  const auto lsp = Voice(1);
  auto utterance = test_support::PhoneUtterance({"a"});
  const struct {
    const HmmVoice* voice;
    std::string params;
    std::string utterance_settings;
    const char* error;
  } cases[] = {
      {lsp.get(), "", "", "Core HMM state initialization failed!"},
      {plain.get(), "hmms.excitation_type \"lumeth_mcep\" ;", "",
       "Failed to initialize excitation"},
      {plain.get(), "", "hmms.dur_factor 8 ;", "Failed to update and check synthesis parameters"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    const TreeMap params = Params(c.params);
    utterance->features() = TreeMap();
    ASSERT_TRUE(TreeMap::ParseDefinitions(c.utterance_settings, &utterance->features()));
    EXPECT_EQ(HmmSynthesisState::CreateState(c.voice, &params, utterance.get()), nullptr);
    EXPECT_THAT(log.Take(), HasSubstr(c.error));
  }
  const TreeMap params = Params("");
  utterance->features() = TreeMap();
  EXPECT_NE(HmmSynthesisState::CreateState(plain.get(), &params, utterance.get()), nullptr);
}

TEST(HmmSynthesisStateTest, TheStreamsShareOneBlockEndingInTheExcitationFrame) {
  ParameterStreamSet set;
  DynamicWindowSet windows;
  ASSERT_TRUE(windows.Parse("1 1\n3 -0.5 0 0.5\n"));
  for (MlParameterStream* stream : {&set.mcp, &set.lf0, &set.me}) {
    stream->windows = &windows;
    stream->frames = 10;
    stream->static_dim = stream == &set.lf0 ? 1 : 4;
    stream->vector_length = 2 * stream->static_dim;
  }
  for (int excitation : {kExcitationEmbedded, kExcitationPulseNoise}) {
    for (bool use_me : {false, true}) {
      ASSERT_TRUE(set.Allocate(80, use_me, excitation, {}, false));
      const bool with_me = use_me && excitation != kExcitationPulseNoise;
      EXPECT_EQ(set.has_me(), with_me);
      const int streams = set.mcp.work_size + set.lf0.work_size + (with_me ? set.me.work_size : 0);
      EXPECT_EQ(set.buffer.size(), size_t(streams + 80));
      EXPECT_EQ(set.excitation, set.buffer.data() + streams);
      EXPECT_EQ(set.lf0.mean, set.buffer.data() + set.mcp.work_size);
      EXPECT_EQ(set.output.size(), 80u);
    }
  }
}

TEST(HmmSynthesisStateTest, PitchTracksHoldF0OrThePeriodByVoiceType) {
  // Type 6 is outside the F0 group; with plain pulses it needs no aperiodicities either.
  for (int voice_type : {0, 5, 6}) {
    const auto voice = Voice(voice_type);
    const TreeMap params = Params("");
    SynthesisRequest request;
    request.utterance = test_support::PhoneUtterance({"a"});
    EngineLogCapture log;
    ASSERT_TRUE(GenerateAudio(*voice, params, nullptr, &request)) << log.Take();
    EXPECT_NEAR(request.tracks[kPitchTrack]->Value(15, 0), voice_type == 6 ? 100 : 160, 1e-3)
        << voice_type;
  }
}

TEST(HmmSynthesisStateTest, WithoutTheVocoderTheTracksFillAndTheSamplesStaySilent) {
  const auto voice = Voice(0);
  const TreeMap params = Params("hmms.no_vocoder true ; hmms.save_gen_params true ;");
  SynthesisRequest request;
  request.utterance = test_support::PhoneUtterance({"a"});
  ASSERT_TRUE(GenerateAudio(*voice, params, nullptr, &request));
  const std::vector<int16_t>& samples = request.waveform->get()->samples;
  EXPECT_EQ(samples.size(), 30u * 80);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 30 * 80);
  EXPECT_NEAR(request.tracks[kPitchTrack]->Value(10, 0), 160, 1e-3);
  const auto* spectrum =
      static_cast<const Track*>(request.utterance->features().Get("p_mcp").AsPointer());
  EXPECT_NEAR(spectrum->Value(10, 1), 0.2f, 1e-3);
  EXPECT_FALSE(request.utterance->features().Contains("p_me"));
  // The saved pitch outlives the request's own, which the next search replaces.
  request.tracks[kPitchTrack] = std::make_unique<Track>();
  const auto* pitch =
      static_cast<const Track*>(request.utterance->features().Get("p_f0").AsPointer());
  EXPECT_NEAR(pitch->Value(10, 0), 160, 1e-3);
  // A second synthesis without saving leaves no pointer to tracks it no longer keeps.
  const TreeMap quiet = Params("hmms.no_vocoder true ;");
  ASSERT_TRUE(GenerateAudio(*voice, quiet, nullptr, &request));
  EXPECT_FALSE(request.utterance->features().Contains("p_mcp"));
  EXPECT_FALSE(request.utterance->features().Contains("p_f0"));
}

}  // namespace
}  // namespace speech::fenra::hmm
