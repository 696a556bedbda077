#include <chrono>
#include <cstdint>

#include "platform/android/host_log.h"
#include "tests/support/stages/feeding.h"
#include "vocalis/engine/stages/events.h"
#include "vocalis/schemas/pipeline/params.pb.h"

namespace speech::tts {
namespace {

using namespace test_support;

std::shared_ptr<sarno::InputStream> NewStage(const std::string& class_name,
                                             const std::string& params = "") {
  std::unique_ptr<sarno::InputStream> stage;
  CHECK(sarno::InstantiateRegistered(class_name, &stage).ok());
  stage->set_name("stage");
  CHECK(stage->Init(FromText<sarno::Params>(params)).ok());
  return stage;
}

std::string EventTypeParams(int type) {
  return "[speech.tts.UtteranceToEventParams.id] { event_type: " + std::to_string(type) + " }";
}

int64_t MillisecondsSinceTheEpoch() {
  return std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
}

// Every event of these tests is made after this.
const int64_t kTestsStart = MillisecondsSinceTheEpoch();

// The next event, less its time stamp, which must lie in milliseconds between the start of the
// tests and now.
TtsControllerEvent NextEvent(sarno::InputStream* stage) {
  auto event = Next<TtsControllerEvent>(stage);
  EXPECT_GE(event.timestamp(), kTestsStart);
  EXPECT_LE(event.timestamp(), MillisecondsSinceTheEpoch());
  event.clear_timestamp();
  return event;
}

TEST(UtteranceToEventStream, TheTypeFollowsTheChunkUnlessItIsPronunciations) {
  std::vector<std::string> inputs = {""};
  for (int state = 0; state <= 5; ++state) {
    inputs.push_back("streaming_info { state: " + std::to_string(state) + " }");
  }
  for (const auto& [configured, expected] : {std::pair(2, "2012030"), std::pair(1, "1111111")}) {
    const auto stage = NewStage("UtteranceToEventStream", EventTypeParams(configured));
    Feed<Utterance>(stage.get(), inputs);
    std::string types;
    while (types.size() < inputs.size()) types += '0' + NextEvent(stage.get()).event_type();
    EXPECT_EQ(types, expected);
  }
}

TEST(UtteranceToEventStream, MovesTheAudioOutOfTheUtterance) {
  const auto stage = NewStage("UtteranceToEventStream", "[speech.tts.SessionParams.id] {}");
  Feed<Utterance>(stage.get(), {"id: 4 audio { samples: 'abcd' sample_rate: 22050 }"});
  EXPECT_THAT(NextEvent(stage.get()), EqualsText(R"(event_type: TTS_EVENT_SIGNAL
      output { id: 4 } audio { samples: "abcd" sample_rate: 22050 })"));
}

TEST(UtteranceToEventStream, AddsTheFenra2FormWithoutSessionParams) {
  const auto stage = NewStage("UtteranceToEventStream");
  Feed<Utterance>(stage.get(), {"linguistic { phonemes { first_frame: 1 } }",
                                "unit_selection_data { input { target_spec { name: 'u' } } }"});
  {
    // A failed conversion fails the read with the converter's own lines in the log only.
    host::LogCapture log;
    EXPECT_THAT(NextStatus(stage.get()),
                FailsWith(sarno::kStatusProcessingFailed, "stage: Failed to process proto!"));
    EXPECT_TRUE(log.Contains("ConvertToFenra2<Phoneme, fenra::Phoneme>"));
    EXPECT_FALSE(log.Contains("Check failed"));
  }
  EXPECT_THAT(NextEvent(stage.get()).utterance(),
              EqualsText("input {} specifications { name: 'u' }"));
}

TEST(Fenra2Streams, ConvertThereAndBackAndIntoEvents) {
  const auto there = NewStage("NewUtteranceToFenra2ConverterStream");
  const auto back = NewStage("Fenra2ToNewUtteranceConverterStream");
  const auto events = NewStage("Fenra2UtteranceToEventStream", EventTypeParams(2));
  Feed<Utterance>(there.get(),
                  {"id: 3 parametric_synthesis_data { input { target_spec { name: 'p' } } }"});
  sarno::ConnectStreams(there, back);
  sarno::ConnectStreams(there, events);
  EXPECT_THAT(Next<Utterance>(back.get()), EqualsText("id: 3 sentence {}"));
  EXPECT_THAT(NextEvent(events.get()), EqualsText(R"(event_type: TTS_EVENT_AUDIO_BUFFER_READY
      utterance { id: 3 input {} specifications { name: "p" } })"));
}

TEST(Fenra2Streams, AFailedConversionFailsTheReadWithTheConvertersLinesOnly) {
  const auto back = NewStage("Fenra2ToNewUtteranceConverterStream");
  Feed<fenra::UtteranceP>(back.get(), {"id: 3 tokens { semiotic_class: 'x' }"});
  host::LogCapture log;
  EXPECT_THAT(NextStatus(back.get()),
              FailsWith(sarno::kStatusProcessingFailed, "stage: Failed to process proto!"));
  EXPECT_TRUE(log.Contains("Error: token->has_semiotic_class()"));
  EXPECT_FALSE(log.Contains("Check failed"));
}

TEST(GetUtteranceId, PrefersTheEngineUtterance) {
  const std::pair<const char*, uint64_t> kCases[] = {{"output { id: 7 } utterance { id: 9 }", 7},
                                                     {"utterance { id: -1 }", UINT64_MAX},
                                                     {"output {} utterance { id: 9 }", 0},
                                                     {"utterance {}", 0},
                                                     {"", 0}};
  for (const auto& [fields, expected] : kCases) {
    const auto event = FromText<TtsControllerEvent>(std::string("event_type: 0 ") + fields);
    uint64_t id = 1;
    EXPECT_EQ(GetUtteranceId(event, &id), expected != 0);
    EXPECT_EQ(id, expected);
  }
}

}  // namespace
}  // namespace speech::tts
