// The sample LSTM voice speaking through the controller.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/android/host_log.h"
#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "samples/vocalis/lstm_voice/lstm_voice_sample.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"

namespace speech::tts {
namespace {

using test_support::FromText;

Sentence Saying(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

// The audio of each utterance, and the sizes of its chunks.
struct Recording : TtsControllerEventListener {
  void HandleEvent(const TtsControllerEvent& event) override {
    if (event.event_type() == TTS_EVENT_PRONUNCIATIONS_READY) {
      audio.emplace_back();
      chunks.emplace_back();
    }
    if (event.event_type() == TTS_EVENT_AUDIO_BUFFER_READY ||
        event.event_type() == TTS_EVENT_AUDIO_FINISHED) {
      audio.back() += event.audio().samples();
      chunks.back().push_back(event.audio().samples().size() / 2);
    }
  }

  std::vector<std::string> audio;
  std::vector<std::vector<size_t>> chunks;
};

class LstmVoice : public testing::Test {
 protected:
  void SetUp() override { samples::WriteLstmVoice(folder_.path()); }

  // Speaks `sentences` in one session of `buffer` samples a chunk.
  Recording Speak(int buffer, const std::vector<Sentence>& sentences) {
    Recording recording;
    const auto session =
        FromText<SessionParams>("buffered_mode: true audio_buffer_size: " + std::to_string(buffer));
    EXPECT_TRUE(controller_.StartAsync(session, &recording));
    for (const Sentence& sentence : sentences) EXPECT_TRUE(controller_.WriteSentence(sentence));
    EXPECT_TRUE(controller_.Flush());
    return recording;
  }

  test_support::TempFolder folder_;
  TtsController controller_;
};

TEST_F(LstmVoice, TheNetworksBiasesSetTheDurationsAndTheFrames) {
  ASSERT_TRUE(controller_.Init(samples::LstmVoicePipeline(), folder_.path()));
  TtsControllerEvent event;
  ASSERT_TRUE(controller_.SynthesizeSingle(Saying("I have cats"), SessionParams(), &event));
  const Utterance& utterance = event.output();
  const auto& specs = utterance.parametric_synthesis_data().input().target_spec();
  // "sil ay hh ae v k ae t s sil", each phoneme about 80 ms; the silences as the engine says.
  ASSERT_EQ(specs.size(), 10);
  EXPECT_FLOAT_EQ(specs[0].durations(0), 0.05f);
  EXPECT_FLOAT_EQ(specs[9].durations(0), 0.1f);
  int frames = 0;
  for (const Specification& spec : specs) {
    if (&spec != &specs[0] && &spec != &specs[9]) {
      EXPECT_NEAR(spec.durations(0), 0.08, 0.03);
    }
    frames += spec.links().last_child() - spec.links().first_child() + 1;
  }
  const ParametricSynthesisOutput& output = utterance.parametric_synthesis_data().output(0);
  ASSERT_EQ(output.frame_size(), frames);
  for (const auto& frame : output.frame()) {
    EXPECT_TRUE(frame.vocoder_param().voiced());
    EXPECT_NEAR(std::exp(frame.vocoder_param().log_f0()), 120, 5);
    EXPECT_EQ(frame.vocoder_param().amplitude_size(), 6);
  }
  const size_t samples = event.audio().samples().size() / 2;
  EXPECT_NEAR(samples, frames * samples::kLstmVoiceSamplesPerFrame,
              2 * samples::kLstmVoiceSamplesPerFrame);
}

TEST_F(LstmVoice, EveryBufferSizeAndEveryUtteranceOfASessionGiveTheSameAudio) {
  ASSERT_TRUE(controller_.Init(samples::LstmVoicePipeline(), folder_.path()));
  // The vocoder gives a frame 0, 80 or 160 samples; every buffer here holds more.
  for (const char* text : {"I have 42 cats", "I have cats", "have cats"}) {
    const Sentence sentence = Saying(text);
    const std::string reference = Speak(1 << 20, {sentence}).audio.at(0);
    ASSERT_GT(reference.size(), 2000u);
    for (const int buffer : {161, 200, 240, 256, 333, 500, 1000, 1024, 4096}) {
      const Recording recording = Speak(buffer, {sentence, sentence});
      ASSERT_EQ(recording.audio.size(), 2u);
      for (size_t u = 0; u < 2; ++u) {
        EXPECT_EQ(recording.audio[u], reference) << text << ", " << buffer << ", " << u;
        // Full chunks until that of the last frame; the last holds what that frame left over.
        const std::vector<size_t>& chunks = recording.chunks[u];
        for (size_t c = 0; c + 2 < chunks.size(); ++c) EXPECT_EQ(chunks[c], buffer) << c;
        for (const size_t chunk : chunks) EXPECT_LE(chunk, buffer);
      }
    }
  }
}

TEST_F(LstmVoice, OneOrThreeFramesAStepStreamAlike) {
  for (const int frames_per_step : {1, 3}) {
    samples::WriteLstmVoice(folder_.path(), frames_per_step);
    TtsController controller;
    ASSERT_TRUE(controller.Init(samples::LstmVoicePipeline(), folder_.path()));
    const auto speak = [&controller](int buffer) {
      Recording recording;
      const auto session = FromText<SessionParams>("buffered_mode: true audio_buffer_size: " +
                                                   std::to_string(buffer));
      EXPECT_TRUE(controller.StartAsync(session, &recording));
      EXPECT_TRUE(controller.WriteSentence(Saying("I have cats")));
      EXPECT_TRUE(controller.WriteSentence(Saying("I have cats")));
      EXPECT_TRUE(controller.Flush());
      return recording;
    };
    const std::string reference = speak(1 << 20).audio.at(0);
    ASSERT_GT(reference.size(), 2000u);
    for (const int buffer : {161, 256, 1000}) {
      const Recording recording = speak(buffer);
      ASSERT_EQ(recording.audio.size(), 2u);
      EXPECT_EQ(recording.audio[0], reference) << frames_per_step << ", " << buffer;
      EXPECT_EQ(recording.audio[1], reference) << frames_per_step << ", " << buffer;
    }
  }
}

TEST_F(LstmVoice, AStreamWithoutEnginesFailsEveryUtteranceAndNeverHangs) {
  // A network that the loader reads but the engine refuses: its only layer gives no output.
  tav::NeuralNetworkConfig broken = samples::SummingNetwork(7, std::vector<float>(26));
  broken.layers[0]->layer_mode = tav::kInputLayer;
  std::ofstream(folder_.path() + "/lstm_speech.net", std::ios::binary)
      << samples::NetworkFileBytes(broken);
  ASSERT_TRUE(controller_.Init(samples::LstmVoicePipeline(), folder_.path()));
  const auto buffered = FromText<SessionParams>("buffered_mode: true");

  const auto failures = [](const host::LogCapture& log) {
    const std::vector<host::LogEntry> entries = log.entries();
    return std::count_if(entries.begin(), entries.end(), [](const host::LogEntry& entry) {
      return entry.text.find("Failed trying to initialize buffered synthesis.") !=
             std::string::npos;
    });
  };
  {
    // Each request of its own fails at its first read, one after another.
    const host::LogCapture log;
    for (int i = 0; i < 3; ++i) {
      const std::unique_ptr<BufferedRequest> request =
          controller_.SyncSetupBuffered(Saying("I have cats"), buffered);
      ASSERT_NE(request, nullptr);
      TtsControllerEvent event;
      EXPECT_EQ(controller_.SyncReadBuffered(request.get(), &event), READ_STATUS_ERROR);
      EXPECT_FALSE(event.has_audio());
      EXPECT_EQ(controller_.SyncReadBuffered(request.get(), &event), READ_STATUS_ERROR);
    }
    EXPECT_EQ(failures(log), 3);
  }
  {
    // A session's first utterance ends it: the sentences queued behind it are not spoken, and
    // the flush says so.
    const host::LogCapture log;
    Recording recording;
    ASSERT_TRUE(controller_.StartAsync(buffered, &recording));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(controller_.WriteSentence(Saying("I have cats")));
    EXPECT_FALSE(controller_.Flush());
    EXPECT_TRUE(recording.audio.empty());
    EXPECT_EQ(failures(log), 1);
  }
  {
    // Cancelled while its sentences wait, a session still ends.
    Recording recording;
    ASSERT_TRUE(controller_.StartAsync(buffered, &recording));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(controller_.WriteSentence(Saying("I have cats")));
    EXPECT_TRUE(controller_.Cancel());
    controller_.Flush();
    EXPECT_TRUE(recording.audio.empty());
  }
  TtsControllerEvent event;
  EXPECT_FALSE(controller_.SynthesizeSingle(Saying("I have cats"), SessionParams(), &event));
  EXPECT_EQ(event.read_status(), READ_STATUS_ERROR);
}

TEST_F(LstmVoice, AMissingModelStopsTheStreamBeforeAnyAudio) {
  sarno::PipelineDef definition = samples::LstmVoicePipeline();
  for (sarno::StreamDef& stream : *definition.mutable_stream()) {
    if (stream.name() != "lstm") continue;
    stream.mutable_params()
        ->MutableExtension(ResourceReferenceParams::id)
        ->set_lstm_speech_model_ref("absent");
  }
  const host::LogCapture log;
  EXPECT_FALSE(controller_.Init(definition, folder_.path()));
  EXPECT_TRUE(log.Contains("Resource 'absent' not defined"));
}

}  // namespace
}  // namespace speech::tts
