#include "vocalis/synthesis/hmm/embedded/embedded_hmm_synthesizer.h"

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"

namespace speech::fenra {
namespace {

using test_support::OpenBytes;
using ::testing::HasSubstr;

TEST(EmbeddedHmmSynthesizerTest, SpeaksBlockByBlockOnly) {
  EngineLogCapture log;
  std::unique_ptr<Synthesizer> synthesizer = SynthesizerRegistry::Create("embedded_hmm");
  ASSERT_NE(dynamic_cast<EmbeddedHmmSynthesizer*>(synthesizer.get()), nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Embedded HMM synthesizer initialized."));
  EXPECT_EQ(synthesizer->SampleRate(), -1);
  ASSERT_TRUE(synthesizer->LoadVoice(*OpenBytes(samples::HmmVoiceFile()))) << log.Take();
  EXPECT_EQ(synthesizer->SampleRate(), 16000);
  EXPECT_EQ(static_cast<EmbeddedHmmSynthesizer&>(*synthesizer).voice()->family(),
            hmm::VoiceFamily::kEmbedded);

  SynthesisRequest request;
  request.utterance = test_support::PhoneUtterance({"sil", "aa", "sil"});
  EXPECT_FALSE(synthesizer->GenerateWaveform(&request));
  EXPECT_THAT(log.Take(), HasSubstr("Only buffered synthesis is supported in this mode"));

  std::unique_ptr<SynthesisState> state = synthesizer->NewSynthesisState(&request);
  ASSERT_NE(state, nullptr) << log.Take();
  auto* embedded = static_cast<hmm::EmbeddedHmmSynthesisState*>(state.get());
  const int frames = embedded->models->total_frames;
  std::vector<int16_t> block(333);
  int total = 0;
  while (embedded->status != hmm::kStatusFinished && embedded->status != hmm::kStatusFailed) {
    total += synthesizer->SynthesizeBuffered(&request, block.data(), 333, state.get());
  }
  EXPECT_EQ(embedded->status, hmm::kStatusFinished);
  EXPECT_EQ(total, (frames - 2) * 80);
}

}  // namespace
}  // namespace speech::fenra
