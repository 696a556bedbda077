#include "vocalis/synthesis/hmm/embedded/lumeth_synthesizer.h"

#include <cmath>

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/embedded/embedded_vocoder_data.h"

namespace speech::fenra::hmm {
namespace {

using test_support::OpenBytes;
using ::testing::HasSubstr;

// The sample voice with band aperiodicities, which carries the harmonic vocoder's tables.
const HmmVoice& MixedExcitationVoice() {
  static const HmmVoice* voice =
      HmmVoice::Read(*OpenBytes(samples::HmmVoiceFile(/*mixed_excitation=*/true))).release();
  return *voice;
}

SynthesisControlParams Params(float dur_factor = 0) {
  SynthesisControlParams params(MixedExcitationVoice().signal(), TreeMap());
  params.dur_factor = dur_factor;
  return params;
}

TEST(LumethSynthesizerTest, OnlyTheStrongestShorteningsScaleTheVocodersTimeline) {
  ASSERT_NE(MixedExcitationVoice().vocoder_prerequisite(), nullptr);
  const struct {
    float dur_factor;
    float scaling;
  } kCases[] = {{-7, 0.4f}, {-6.5f, 0.45f}, {-6, 0.5f}, {-5.9f, 1}, {-5, 1}, {0, 1}, {7, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dur_factor);
    LumethSynthesizer synthesizer;
    ASSERT_TRUE(synthesizer.Initialize(MixedExcitationVoice(), Params(c.dur_factor),
                                       kExcitationLumethMcepBandAp));
    EXPECT_NEAR(synthesizer.lumeth().duration_scaling_factor(), c.scaling, 1e-6);
  }
}

TEST(LumethSynthesizerTest, ASettingTheVocoderRefusesNamesTheSetterAndTheVocoder) {
  struct Case {
    const char* what;
    int type;
    void (*spoil)(SynthesisControlParams*);
    const char* line;
  };
  const Case cases[] = {
      {"voiced frequency", kExcitationLumethMcep,
       [](SynthesisControlParams* p) { p->lumeth_maximum_voiced_frequency = -1; },
       "Error: !(lumeth->spectral_processor()->set_maximum_voiced_frequency( "
       "cfg.lumeth_maximum_voiced_frequency))"},
      {"aperiodicity boost", kExcitationLumethMcepBandAp,
       [](SynthesisControlParams* p) { p->lumeth_aperiodicity_boost = -1; },
       "Error: !(lumeth->spectral_processor()->set_aperiodicity_boost( "
       "cfg.lumeth_aperiodicity_boost))"},
      {"modulation", kExcitationLumethMlspBandAp,
       [](SynthesisControlParams* p) { p->lumeth_modulation_factor = 2; },
       "Error: !(lumeth->dsp_engine()->set_modulation_factor( cfg.lumeth_modulation_factor))"},
      {"postfilter", kExcitationLumethMcep,
       [](SynthesisControlParams* p) { p->postfilter_coef = -0.5f; },
       "Error: !(lumeth->spectral_sampler()->set_postfilter_enhancement_factor(cfg.beta))"},
  };
  const char* const names[] = {
      "", "", "", "", "lumeth_mcep_", "lumeth_mcep_band_ap_", "lumeth_mlsp_band_ap_"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SynthesisControlParams params = Params();
    c.spoil(&params);
    NativeLogCapture log;
    LumethSynthesizer synthesizer;
    EXPECT_FALSE(synthesizer.Initialize(MixedExcitationVoice(), params, c.type));
    const std::string messages = log.Take();
    const size_t setter = messages.find(c.line);
    EXPECT_NE(setter, std::string::npos) << messages;
    EXPECT_NE(
        messages.find(std::string("Error: !(SetParameters(cfg, &") + names[c.type] + "))", setter),
        std::string::npos)
        << messages;
  }
}

// The streams are primed before the vocoder is looked at, so they stand at the utterance's start
// even when no vocoder was made.
TEST(LumethSynthesizerTest, AnUnmadeVocoderCannotStartAnUtterance) {
  LumethSynthesizer synthesizer;
  DynamicWindowSet windows;
  ASSERT_TRUE(windows.Parse("1 1\n"));
  FrameStream spectrum;
  ASSERT_TRUE(spectrum.Init(windows, 1, 1, 2, nullptr));
  spectrum.pdfs.assign(3, FramePdf{{2.0f, 1.0f}});
  std::vector<float> out(80);
  bool has_audio = false;
  EngineLogCapture log;
  EXPECT_FALSE(
      synthesizer.StartUtterance(Params(), {100}, &spectrum, nullptr, out.data(), &has_audio));
  EXPECT_THAT(log.Take(), HasSubstr("Wrong vocoder."));
  ASSERT_EQ(spectrum.output().size(), 1u);
  EXPECT_FLOAT_EQ(spectrum.output()[0], 2.0f);
}

TEST(LumethSynthesizerTest, RefusesTypesThatAreNotTheHarmonicVocoders) {
  for (int type : {int{kExcitationEmbedded}, int{kExcitationPulseNoise}, 7}) {
    NativeLogCapture log;
    LumethSynthesizer synthesizer;
    EXPECT_FALSE(synthesizer.Initialize(MixedExcitationVoice(), Params(), type));
    EXPECT_THAT(log.Take(), HasSubstr("Unrecognized lumeth synthesizer"));
  }
}

TEST(LumethSynthesizerTest, AMelLspFrameWithoutLspsFails) {
  LumethSynthesizer synthesizer;
  ASSERT_TRUE(
      synthesizer.Initialize(MixedExcitationVoice(), Params(), kExcitationLumethMlspBandAp));
  // A stream of the gain alone.
  DynamicWindowSet windows;
  ASSERT_TRUE(windows.Parse("1 1\n"));
  FrameStream gain_only;
  ASSERT_TRUE(gain_only.Init(windows, 1, 1, 2, nullptr));
  gain_only.pdfs.assign(3, FramePdf{{1.0f, 1.0f}});
  std::vector<float> out(80);
  bool has_audio = false;
  NativeLogCapture log;
  EXPECT_FALSE(
      synthesizer.StartUtterance(Params(), {100}, &gain_only, nullptr, out.data(), &has_audio));
  EXPECT_THAT(log.Take(), HasSubstr("lsp_order > 0"));
}

TEST(LumethSynthesizerTest, TheFrameF0IsScaledShiftedAndUnvoicedBelowTenHertz) {
  SynthesisControlParams params = Params();
  const struct {
    float f0;  // Hz, before the settings.
    float multiply, add;
    float expected;
  } kCases[] = {
      {100, 1, 0, 100}, {100, 2, 5, 205}, {8, 1, 0, 0},
      {9.99f, 1, 0, 0}, {5, 1, 5, 10},    {100, 1, -150, -50},  // Not above 0: kept as it is.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.f0);
    params.multiply_f0 = c.multiply;
    params.add_f0 = c.add;
    EXPECT_NEAR(EmbeddedVocoderData::FrameF0(params, std::log(c.f0)), c.expected, 1e-3);
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
