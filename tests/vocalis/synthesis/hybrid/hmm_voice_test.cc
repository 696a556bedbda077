// The sample HMM voice speaking through the controller, text in, audio events out.
#include <random>

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/synthesis/common/tree_map.h"

namespace speech::tts {
namespace {

using test_support::FromText;

// The events of each request, and the audio of its chunks.
struct Recording : TtsControllerEventListener {
  void HandleEvent(const TtsControllerEvent& event) override {
    types.push_back(event.event_type());
    audio += event.audio().samples();
    if (event.has_audio()) sample_rate = event.audio().sample_rate();
    if (event.event_type() != TTS_EVENT_PRONUNCIATIONS_READY) return;
    for (const fenra::Phoneme& phoneme : event.utterance().phonemes()) {
      phones += phoneme.name() != "sil";
    }
  }
  int phones = 0;  // Those of the pronunciations, less silence.
  std::vector<int> types;
  std::string audio;
  int sample_rate = 0;
};

// Speaks `text` with the sample voice in a session of chunks of 1024 samples.
Recording Speak(const std::string& method, const std::string& text,
                const std::string& excitation = "") {
  test_support::TempFolder folder;
  samples::WriteHmmVoice(folder.path(), method, excitation);
  TtsController controller;
  EXPECT_TRUE(controller.Init(samples::HmmVoicePipeline(), folder.path()));
  Recording recording;
  const auto session = FromText<SessionParams>("buffered_mode: true audio_buffer_size: 1024");
  EXPECT_TRUE(controller.StartAsync(session, &recording));
  Sentence sentence;
  sentence.add_say()->set_text(text);
  EXPECT_TRUE(controller.WriteSentence(sentence));
  EXPECT_TRUE(controller.Flush());
  return recording;
}

TEST(HmmVoice, SpeaksASentenceInChunks) {
  for (const char* method : {"embedded_hmm", "hmm"}) {
    SCOPED_TRACE(method);
    const Recording recording = Speak(method, "I have 42 cats");
    ASSERT_GE(recording.types.size(), 3u);
    EXPECT_EQ(recording.types.front(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_EQ(recording.types.back(), TTS_EVENT_AUDIO_FINISHED);
    EXPECT_EQ(recording.sample_rate, 16000);
    // "I have forty two cats" between silences: well over a second of speech.
    EXPECT_GT(recording.audio.size() / 2, 16000u);
  }
}

// The longest run of zeros, and the number of samples at full scale.
struct Extremes {
  size_t longest_zeros = 0;
  size_t at_full_scale = 0;
};

Extremes ExtremesOf(const std::string& audio) {
  Extremes extremes;
  size_t zeros = 0;
  for (size_t i = 0; i + 1 < audio.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, audio.data() + i, 2);
    zeros = sample == 0 ? zeros + 1 : 0;
    extremes.longest_zeros = std::max(extremes.longest_zeros, zeros);
    extremes.at_full_scale += sample >= 32767 || sample <= -32767;
  }
  return extremes;
}

// Each case is a test of its own, so that the program's shards spread them over several cores.
struct Voicing {
  const char* method;
  const char* excitation;
};

class VoicedSentence : public testing::TestWithParam<Voicing> {};

TEST_P(VoicedSentence, NeitherClipsNorFallsSilent) {
  const Voicing& c = GetParam();
  const Recording recording =
      Speak(c.method, "The dog and the cats, and I have 42 cats.", c.excitation);
  ASSERT_GT(recording.audio.size() / 2, 16000u);
  const Extremes extremes = ExtremesOf(recording.audio);
  EXPECT_EQ(extremes.at_full_scale, 0u);
  // Even the pauses keep a faint floor: no 10 ms of digital silence.
  EXPECT_LT(extremes.longest_zeros, 160u);
}

INSTANTIATE_TEST_SUITE_P(HmmVoice, VoicedSentence,
                         testing::Values(Voicing{"embedded_hmm", ""},
                                         Voicing{"embedded_hmm", "ap_embedded"},
                                         Voicing{"embedded_hmm", "lumeth_mcep_band_ap"},
                                         Voicing{"hmm", ""}, Voicing{"hmm", "ap_embedded"}),
                         [](const testing::TestParamInfo<Voicing>& info) {
                           return std::string(info.param.method) + "_" +
                                  (*info.param.excitation ? info.param.excitation : "default");
                         });

// A short news paragraph lasts as long as its phones take: the voice's phones last some 60 ms
// (consonants) to 100 ms (vowels), so that a word that fell silent or was dropped would show.
TEST(HmmVoice, SpeaksANewsParagraphForAsLongAsItsPhonesTake) {
  const Recording recording =
      Speak("embedded_hmm",
            "On December 29, 2026, the city's council approved a $4.5 million plan (its third this "
            "year) to rebuild 1,250 homes.\n\"We can't wait,\" said Mayor Ana Ruiz at 10:30 a.m.; "
            "prices fell -3.5% to $12.99 - a well-known record!");
  EXPECT_EQ(recording.types.back(), TTS_EVENT_AUDIO_FINISHED);
  EXPECT_GT(recording.phones, 200);
  const double seconds = recording.audio.size() / 2 / 16000.0;
  EXPECT_GT(seconds, 0.05 * recording.phones);
  EXPECT_LT(seconds, 0.2 * recording.phones);
}

// The voice folder of the sample voice, and the load of its params once they are `text`.
class VoiceParamsFolder {
 public:
  VoiceParamsFolder() { samples::WriteHmmVoice(folder_.path(), "hmm"); }

  bool Init(const std::string& text, TtsController* controller) {
    folder_.Write("voice.params", text);
    return controller->Init(samples::HmmVoicePipeline(), folder_.path());
  }

 private:
  test_support::TempFolder folder_;
};

// The sections that a voice cannot do without: params that lack one end the process.
constexpr const char* kRequiredPaths[] = {"phone_defs.all", "word_type", "features.stress",
                                          "unit_type", "synthesis_method"};

bool HasRequiredSections(const std::string& text) {
  fenra::TreeMap params;
  if (!params.ReadParams(*test_support::OpenBytes(text))) return true;  // The load fails anyway.
  for (const char* path : kRequiredPaths) {
    if (!params.ContainsPath(path)) return false;
  }
  return true;
}

// Each required section is tried where it is read; here, that the load of a whole voice stops
// at the first missing one. Every death test starts the program again and writes the voice anew,
// so there is one.
TEST(HmmVoiceDeathTest, VoiceParamsWithoutARequiredSectionEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VoiceParamsFolder folder;
  const std::string params = samples::HmmVoiceParams("hmm");
  ASSERT_TRUE(HasRequiredSections(params));
  std::string edited = params;
  const std::string definition = "word_type.function { \"the\" \"a\" } ;";
  ASSERT_NE(edited.find(definition), std::string::npos);
  edited.erase(edited.find(definition), definition.size());
  EXPECT_FALSE(HasRequiredSections(edited));
  TtsController controller;
  EXPECT_DEATH(fenra::LoggingToStderr([&] { folder.Init(edited, &controller); }),
               "Feature 'word_type' not defined!");
}

// The trials with a few random bytes take long: their parts are tests of their own, which the
// program's shards spread over several cores. Every part draws the damage of all trials, so that
// each trial has the same damage whichever part runs it.
constexpr int kDamageTrials = 100;
constexpr int kDamageParts = 4;

// A few damaged bytes fail the load, or leave a voice that speaks or refuses a sentence; damage
// that takes a required section away ends the process, as above, and is left out.
class RandomlyDamagedVoiceParams : public testing::TestWithParam<int> {};

TEST_P(RandomlyDamagedVoiceParams, FailTheLoadOrLeaveAVoiceThatSpeaksOrRefuses) {
  VoiceParamsFolder folder;
  const std::string params = samples::HmmVoiceParams("hmm");
  fenra::EngineLogCapture log;
  std::mt19937 random(53);
  for (int trial = 0; trial < kDamageTrials; ++trial) {
    std::string damaged = params;
    for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    if (trial % kDamageParts != GetParam() || !HasRequiredSections(damaged)) continue;
    TtsController controller;
    if (!folder.Init(damaged, &controller)) continue;
    Sentence sentence;
    sentence.add_say()->set_text("a cat");
    std::vector<TtsControllerEvent> events;
    controller.Synthesize(sentence, SessionParams(), &events);
  }
  log.Take();
}

INSTANTIATE_TEST_SUITE_P(HmmVoice, RandomlyDamagedVoiceParams, testing::Range(0, kDamageParts));

// A pitch factor of NaN once turned every voiced frame to zero, and a duration factor of 0 was
// taken; both are refused with the sentence, and the next one is spoken.
TEST(HmmVoice, MarkupThatNoStageCanUseIsRefused) {
  test_support::TempFolder folder;
  samples::WriteHmmVoice(folder.path(), "hmm");
  TtsController controller;
  ASSERT_TRUE(controller.Init(samples::HmmVoicePipeline(), folder.path()));
  for (const char* voicemod : {"f0_scale: nan", "dur_scale: 0", "dur_scale: -1"}) {
    const auto sentence =
        FromText<Sentence>(std::string("say { text: 'a cat' voicemod { ") + voicemod + " } }");
    std::vector<TtsControllerEvent> events;
    EXPECT_FALSE(controller.Synthesize(sentence, SessionParams(), &events)) << voicemod;
    EXPECT_EQ(controller.SyncSetupBuffered(sentence, SessionParams()), nullptr) << voicemod;
  }
  std::vector<TtsControllerEvent> events;
  EXPECT_TRUE(
      controller.Synthesize(FromText<Sentence>("say { text: 'a cat' voicemod { f0_scale: 1.2 } }"),
                            SessionParams(), &events));
}

// A sentence with more text than one request may hold is refused with an ERROR line that says
// so, and gives no audio, however its text is laid out; one at the limit is spoken.
TEST(HmmVoice, TextLongerThanTheLimitIsRefusedWithNoAudio) {
  test_support::TempFolder folder;
  samples::WriteHmmVoice(folder.path(), "embedded_hmm");
  TtsController controller;
  ASSERT_TRUE(controller.Init(samples::HmmVoicePipeline(), folder.path()));
  const host::LogCapture log;
  constexpr int64_t kLimit = TtsController::kMaxSentenceCharacters;
  const auto text = [](int64_t characters, const std::string& character = "a") {
    std::string text;
    for (int64_t i = 0; i < characters; ++i) text += i % 5 == 4 ? std::string(" ") : character;
    return text;
  };
  const std::string one_over = text(kLimit + 1);
  std::vector<Sentence> refused(6);
  refused[0].add_say()->set_text(one_over);
  refused[1].add_say()->set_text(text(kLimit / 2));
  refused[1].add_say()->set_text(text(kLimit / 2 + 1));
  refused[2].add_say()->set_words(one_over);
  refused[3].add_say()->mutable_cardinal()->set_integer(std::string(kLimit + 1, '7'));
  refused[4].add_say()->set_text(text(kLimit + 1, "\xC3\xA9"));
  // Markup of numbers alone counts its values as they are written: 1,001 times of "12:34".
  for (int i = 0; i < kLimit / 4 + 1; ++i) {
    Time* time = refused[5].add_say()->mutable_time();
    time->set_hours(12);
    time->set_minutes(34);
  }
  for (const Sentence& sentence : refused) {
    EXPECT_EQ(controller.SyncSetupBuffered(sentence, SessionParams()), nullptr);
    std::vector<TtsControllerEvent> events;
    EXPECT_FALSE(controller.Synthesize(sentence, SessionParams(), &events));
    EXPECT_TRUE(events.empty());
  }
  EXPECT_TRUE(
      log.Contains("Text too long: the sentence holds 4001 characters, and one request "
                   "may hold at most 4000"));
  EXPECT_TRUE(log.Contains("the sentence holds 4004 characters"));

  // Four thousand two-byte characters are within the limit.
  Sentence at_limit;
  at_limit.add_say()->set_text(text(kLimit, "\xC3\xA9"));
  const auto session = FromText<SessionParams>("buffered_mode: true audio_buffer_size: 1024");
  const std::unique_ptr<BufferedRequest> request = controller.SyncSetupBuffered(at_limit, session);
  ASSERT_NE(request, nullptr);
  TtsControllerEvent event;
  ASSERT_EQ(controller.SyncReadBuffered(request.get(), &event), READ_STATUS_SUCCESS);
  EXPECT_EQ(event.event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
  int words = 0;
  for (const fenra::Word& word : event.utterance().words()) words += word.id() == "eeee";
  EXPECT_EQ(words, kLimit / 5);
}

}  // namespace
}  // namespace speech::tts
