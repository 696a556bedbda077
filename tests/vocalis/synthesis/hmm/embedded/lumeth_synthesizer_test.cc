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

TEST(LumethSynthesizerTest, RefusesTypesThatAreNotTheHarmonicVocoders) {
  for (int type : {int{kExcitationEmbedded}, int{kExcitationPulseNoise}, 7}) {
    EngineLogCapture log;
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
