#include "vocalis/synthesis/hmm/synthesis/hmm_synthesizer.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;
using ::testing::HasSubstr;

constexpr uint32_t kChecksum = 0xbeef;

std::string TinyVoiceFile() {
  test_support::TinyVoiceSpec spec;
  spec.checksum = kChecksum;
  spec.phones = {{"a", 160, {4.5f, 0.5f, 0, 0, 0, 0}, 6, 1, {}}};
  const auto voice = test_support::MakeTinyVoice(spec);
  return BytesWrittenBy([&](auto& file) { return voice->Save(file); });
}

std::unique_ptr<HmmSynthesizer> LoadedSynthesizer(const TreeMap* params) {
  auto synthesizer = std::make_unique<HmmSynthesizer>();
  synthesizer->set_params(params);
  EngineLogCapture log;
  EXPECT_TRUE(synthesizer->LoadVoice(*OpenBytes(TinyVoiceFile()))) << log.Take();
  return synthesizer;
}

TEST(HmmSynthesizerTest, IsRegisteredAndLoadsVoices) {
  EXPECT_NE(dynamic_cast<HmmSynthesizer*>(SynthesizerRegistry::Create("hmm").get()), nullptr);
  HmmSynthesizer synthesizer;
  EXPECT_EQ(synthesizer.SampleRate(), -1);
  EngineLogCapture log;
  EXPECT_FALSE(synthesizer.LoadVoice(*OpenBytes("no voice here\n")));
  EXPECT_THAT(log.Take(), HasSubstr("Cannot determine voice type"));
  EXPECT_TRUE(synthesizer.LoadVoice(*OpenBytes(TinyVoiceFile())));
  EXPECT_EQ(synthesizer.SampleRate(), 16000);
  // Neither a voice of another kind nor a header without a voice tag displaces it: both lack the
  // HMM voice tag.
  for (const std::string& file : {std::string(kVoiceHeaderWord) + "0\r\nX_File DataSet\r\n",
                                  std::string(kVoiceHeaderWord) + "3\r\nno tag"}) {
    EXPECT_FALSE(synthesizer.LoadVoice(*OpenBytes(file)));
    EXPECT_EQ(synthesizer.SampleRate(), 16000);
    EXPECT_THAT(log.Take(), HasSubstr("Invalid opening tag in HMM voice")) << file;
  }
  log.Take();
  // A voice that does not load leaves none.
  EXPECT_FALSE(synthesizer.LoadVoice(
      *OpenBytes(std::string(kVoiceHeaderWord) + "2\r\n<QUARN-HMM-VOICE>\r\nbroken")));
  EXPECT_THAT(log.Take(), HasSubstr("Failed to load HMM voice"));
  EXPECT_EQ(synthesizer.voice(), nullptr);
}

TEST(HmmSynthesizerTest, SearchingGivesEmptyOutputHolders) {
  const TreeMap params;
  const auto synthesizer = LoadedSynthesizer(&params);
  SynthesisRequest request;
  request.waveform = std::make_unique<WaveformHolder>();
  request.waveform->Resize(10);
  EXPECT_TRUE(synthesizer->RunSynthesis(&request, 1));
  EXPECT_TRUE(synthesizer->RunSynthesis(&request, 1));
  ASSERT_NE(request.waveform, nullptr);
  EXPECT_TRUE(request.waveform->get()->samples.empty());
  ASSERT_NE(request.tracks[kPitchTrack], nullptr);
  EXPECT_EQ(request.tracks[kPitchTrack]->num_frames(), 0);
}

TEST(HmmSynthesizerTest, ATransformMustFitTheVoice) {
  const TreeMap params;
  const auto synthesizer = LoadedSynthesizer(&params);
  const auto transform = [](uint32_t checksum, int type, bool inverted) {
    SpeechMorphingTransform t;
    t.mutable_hmm_xforms()->set_voice_checksum(checksum);
    t.mutable_hmm_xforms()->set_xform_type(static_cast<hmm::TransformType>(type));
    t.mutable_hmm_xforms()->set_inverted_blocks(inverted);
    return t;
  };
  const struct {
    SpeechMorphingTransform transform;
    const char* error;  // Null when accepted.
  } cases[] = {
      {transform(kChecksum, hmm::TRANSFORM_CMLLR_MEANCOV, true), nullptr},
      {transform(1, hmm::TRANSFORM_CMLLR_MEANCOV, true),
       "mismatch (transform checksum: 1, voice checksum: beef)!"},
      {transform(kChecksum, hmm::TRANSFORM_MLLR_MEAN, true), "Transform type 0 is currently"},
      {transform(kChecksum, hmm::TRANSFORM_CMLLR_MEANCOV, false), "should be inverted!"},
      {SpeechMorphingTransform(), "voice checksum: beef"},  // The defaults: checksum 0.
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    EXPECT_EQ(synthesizer->ValidateTransform(c.transform), c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_THAT(log.Take(), HasSubstr(c.error));
    }
  }
  // A frequency warp does not depend on the models.
  SpeechMorphingTransform warp = transform(1, 0, false);
  warp.mutable_frequency_warp_weight();
  EXPECT_TRUE(synthesizer->ValidateTransform(warp));
}

TEST(HmmSynthesizerTest, ARefusedTransformStillSpeaks) {
  TreeMap params;
  ASSERT_TRUE(TreeMap::ParseDefinitions("hmms.sils_duration 0 ;", &params));
  const auto synthesizer = LoadedSynthesizer(&params);
  SynthesisRequest request;
  request.utterance = test_support::PhoneUtterance({"a", "a"});
  auto transform = std::make_unique<SpeechMorphingTransform>();
  transform->mutable_hmm_xforms()->set_voice_checksum(7);
  request.transform = std::move(transform);
  EngineLogCapture log;
  ASSERT_TRUE(synthesizer->GenerateWaveform(&request));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid transform. Not applying"));
  const size_t samples = request.waveform->get()->samples.size();
  EXPECT_EQ(samples, size_t{2 * 3 * 6 * 80});

  std::unique_ptr<SynthesisState> state = synthesizer->NewSynthesisState(&request);
  ASSERT_NE(state, nullptr);
  std::vector<int16_t> buffer(samples);
  int total = 0;
  auto* hmm_state = static_cast<hmm::CommonHmmSynthesisState*>(state.get());
  while (hmm_state->status != hmm::kStatusFinished) {
    total += synthesizer->SynthesizeBuffered(&request, buffer.data() + total, 333, state.get());
  }
  EXPECT_EQ(total, static_cast<int>(samples) - 2 * 80);
}

}  // namespace
}  // namespace speech::fenra
