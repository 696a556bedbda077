#include "vocalis/engine/controller/tts_controller.h"

#include "tests/support/files/test_files.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/vocalis/engine/controller/support.h"
#include "vocalis/framework/streams/message.h"

namespace speech::tts {
namespace {

using namespace test_support;
using testing::ElementsAre;

constexpr char kVoiceParams[] = R"(resource { name: "voice_params" classname: "VoiceParams"
  params { [speech.tts.VoiceParams.id] { language: "pl" speaker: "own" } } })";

// Ignores its input, and gives the events that the test has put into `script`.
struct ScriptedEventStream : sarno::InputStream {
  sarno::Res Connect(std::shared_ptr<InputStream>) override { return sarno::Res(); }

  sarno::Res Read(sarno::MessagePtr* message) override {
    if (next == script.size()) return sarno::Res::EndOfStream();
    *message = sarno::WrapMessage(
        std::make_unique<TtsControllerEvent>(FromText<TtsControllerEvent>(script[next++])));
    return sarno::Res();
  }

  static inline std::vector<std::string> script;
  size_t next = 0;
};
REGISTER_CLASS(ScriptedEventStream);

// Refuses the speaker "nobody" when the pipeline is built, and fails every read; its reasons are
// in the statuses alone, as a synthesis stage gives them.
struct RefusingStream : sarno::InputStream {
  sarno::Res Init(const sarno::Params& params) override {
    if (params.GetExtension(SessionParams::id).speaker_name() != "nobody") return sarno::Res();
    return sarno::Res(sarno::kStatusInvalidParams, "No voice for 'nobody'");
  }
  sarno::Res Connect(std::shared_ptr<InputStream>) override { return sarno::Res(); }
  sarno::Res Read(sarno::MessagePtr*) override {
    return sarno::Res(sarno::kStatusProcessingFailed, "Refused to speak");
  }
};
REGISTER_CLASS(RefusingStream);

class Controller : public testing::Test {
 protected:
  void InitWithEvents(const std::vector<std::string>& events) {
    ScriptedEventStream::script = events;
    sarno::PipelineDef definition = Through("CopyStream");
    definition.mutable_stream(1)->set_classname("ScriptedEventStream");
    ASSERT_TRUE(controller_.Init(definition, ""));
  }

  TtsController controller_;
  TtsControllerEvent event_;
  std::vector<TtsControllerEvent> events_;
};

TEST_F(Controller, BothRunnersGiveTheSameExactChunks) {
  ASSERT_TRUE(controller_.Init(Through("BytesAsSamplesStream", "thread { stream: 'input' }"), ""));
  const SessionParams session = Session("buffered_mode: true audio_buffer_size: 3");
  const std::vector<Sentence> sentences = {Saying("abcdefg"), Saying("hij")};

  Transcript buffered;
  for (const Sentence& sentence : sentences) {
    const auto request = controller_.SyncSetupBuffered(sentence, session);
    while (controller_.SyncReadBuffered(request.get(), &event_) == READ_STATUS_SUCCESS) {
      buffered.HandleEvent(event_);
    }
    EXPECT_EQ(event_.event_type(), TTS_EVENT_SIGNAL);
    EXPECT_EQ(event_.read_status(), READ_STATUS_END_OF_STREAM);
  }
  EXPECT_THAT(buffered.lines, ElementsAre("1:", "2:abc", "2:def", "3:g", "1:", "3:hij"));

  Transcript asynchronous;
  ASSERT_TRUE(controller_.StartAsync(session, &asynchronous));
  for (const Sentence& sentence : sentences) EXPECT_TRUE(controller_.WriteSentence(sentence));
  EXPECT_TRUE(controller_.Flush());
  EXPECT_EQ(asynchronous.lines, buffered.lines);
}

TEST_F(Controller, TheFirstUtteranceCarriesTheSessionAndTheVoice) {
  ASSERT_TRUE(controller_.Init(Through("CopyStream", kVoiceParams), ""));
  const SessionParams session = Session("session_id: 0 speaker_name: 'guest'");
  ASSERT_TRUE(controller_.SynthesizeSingle(Saying("a"), session, &event_));
  EXPECT_THAT(event_.output(), EqualsText(R"(id: 0
    sentence { say { text: "a" } } original_sentence { say { text: "a" } }
    voice_params { language: "pl" speaker: "guest" })"));

  ASSERT_TRUE(controller_.SynthesizeSingle(Saying("a"), Session(), &event_));
  EXPECT_NEAR(event_.output().id(), event_.timestamp(), 60'000);

  // A voice without parameters gets them only to carry the session's speaker.
  TtsController plain;
  ASSERT_TRUE(plain.Init(Through("CopyStream"), ""));
  ASSERT_TRUE(plain.SynthesizeSingle(Saying("a"), Session("speaker_name: 'guest'"), &event_));
  EXPECT_THAT(event_.output().voice_params(), EqualsText("speaker: 'guest'"));
  ASSERT_TRUE(plain.SynthesizeSingle(Saying("a"), Session(), &event_));
  EXPECT_FALSE(event_.output().has_voice_params());
}

TEST_F(Controller, ASecondInitFailsAndLeavesTheFirstVoiceAtWork) {
  ASSERT_TRUE(controller_.Init(Through("CopyStream", kVoiceParams), ""));
  const sarno::ResourceManager* manager = controller_.GetResourceManager();
  EXPECT_FAILS(controller_.Init(Through("BytesAsSamplesStream"), ""),
               "Pipeline already initialized");
  EXPECT_EQ(controller_.GetResourceManager(), manager);

  const auto request = controller_.SyncSetupBuffered(Saying("a"), Session());
  EXPECT_EQ(controller_.SyncReadBuffered(request.get(), &event_), READ_STATUS_SUCCESS);
  EXPECT_FALSE(event_.output().has_streaming_info());
  ASSERT_TRUE(controller_.SynthesizeSingle(Saying("a"), Session(), &event_));
  EXPECT_EQ(event_.output().voice_params().speaker(), "own");
}

TEST_F(Controller, ReadsDefinitionsFromFiles) {
  const TempFolder folder;
  const std::string text = Through("CopyStream").DebugString();
  const std::string binary = Through("CopyStream").SerializeAsString();
  EXPECT_TRUE(TtsController().InitFromFile(folder.Write("voice.pb", binary), ""));
  EXPECT_TRUE(TtsController().InitFromFile(folder.Write("voice.txt", text), ""));
  EXPECT_FAILS(controller_.InitFromFile(folder.Write("text.pb", text), ""), "text.pb\"! Error:*");
  EXPECT_FAILS(controller_.InitFromResource(OpenBytes("?").get(), ""), "Failed to read pipeline!");
  EXPECT_TRUE(controller_.InitFromResource(OpenBytes(text).get(), ""));
}

TEST_F(Controller, ADefinitionNeedsAnInputStreamAndAFailedInitChangesNothing) {
  EXPECT_FAILS(controller_.SyncSetupBuffered(Saying("a"), Session()), "Resource manager is null.");
  EXPECT_FAILS(controller_.Init({}, ""), "Failed to initialize asynchronous pipeline!");
  EXPECT_EQ(controller_.GetResourceManager(), nullptr);
  EXPECT_FAILS(controller_.SyncSetupBuffered(Saying("a"), Session()), "Resource manager is null.");
  ASSERT_TRUE(controller_.Init(Through("CopyStream"), ""));
  EXPECT_TRUE(controller_.SynthesizeSingle(Saying("a"), Session(), &event_));
}

TEST_F(Controller, AFailedReadMarksTheEvent) {
  const std::string input = "stream { name: 'input' classname: 'CopyStream' }";
  sarno::PipelineDef without_events = Through("CopyStream");
  without_events.mutable_stream(1)->set_classname("CopyStream");
  const std::pair<sarno::PipelineDef, const char*> cases[] = {
      {FromText<sarno::PipelineDef>(input), "Can't find final input stream: controller_events"},
      {without_events, "Unexpected result - expected controller event!"},
      {Through("BytesAsSamplesStream"),
       "Pipeline stream controller_events failed! Utterance '' Audio with sample_rate '8000'"},
  };
  for (const auto& [definition, line] : cases) {
    TtsController controller;
    ASSERT_TRUE(controller.Init(definition, ""));
    const auto request =
        controller.SyncSetupBuffered(Saying("a!"), Session("audio_buffer_size: 1"));
    const host::LogCapture log;
    while (controller.SyncReadBuffered(request.get(), &event_) == READ_STATUS_SUCCESS) continue;
    EXPECT_EQ(event_.read_status(), READ_STATUS_ERROR);
    EXPECT_TRUE(log.Contains(line)) << line;
    // A request that failed stays failed: reading on does not report its end as if it succeeded.
    EXPECT_EQ(controller.SyncReadBuffered(request.get(), &event_), READ_STATUS_ERROR) << line;
    EXPECT_EQ(controller.SyncReadBuffered(request.get(), nullptr), READ_STATUS_ERROR);
    EXPECT_EQ(controller.SyncReadBuffered(nullptr, &event_), READ_STATUS_ERROR);
  }
}

TEST_F(Controller, ARequestTakenOutOfItsOwnerIsFreedByItsDeleter) {
  InitWithEvents({"event_type: 2"});
  BufferedRequest* request = controller_.SyncSetupBuffered({}, {}).release();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(controller_.SyncReadBuffered(request, &event_), READ_STATUS_SUCCESS);
  DeleteBufferedRequest(request);  // Else the sanitizers report the request and its pipeline.
  DeleteBufferedRequest(nullptr);
}

TEST_F(Controller, BufferedModeRefusesAnOversizedPiece) {
  InitWithEvents({"event_type: 2 audio { samples: 'aabbc' }"});
  const auto read = [&](const std::string& session) {
    const auto request = controller_.SyncSetupBuffered({}, Session(session));
    return controller_.SyncReadBuffered(request.get(), &event_) == READ_STATUS_SUCCESS;
  };
  EXPECT_TRUE(read("buffered_mode: true audio_buffer_size: 2"));
  EXPECT_TRUE(read("audio_buffer_size: 1"));
  EXPECT_FAILS(read("buffered_mode: true audio_buffer_size: 1"),
               "Too many samples (2) for the supplied audio buffer size (1)!");
}

TEST_F(Controller, SynthesizeJoinsTheEventsOfEachUtterance) {
  InitWithEvents({
      "event_type: 1 timestamp: 1 output { id: 9 filename: 'first' } audio { samples: 'aa' }",
      "event_type: 3 timestamp: 2 utterance { id: 4 }",
      "event_type: 3 timestamp: 3 output { id: 9 } audio { samples: 'bb' sample_rate: 8000 }",
  });
  ASSERT_TRUE(controller_.Synthesize({}, {}, &events_));
  EXPECT_THAT(
      events_,
      ElementsAre(EqualsText(R"(event_type: 3 timestamp: 3 read_status: 1
                            output { id: 9 filename: "first" }
                            audio { samples: "aabb" sample_rate: 8000 })"),
                  EqualsText("event_type: 3 timestamp: 2 read_status: 1 utterance { id: 4 }")));
  EXPECT_FAILS(controller_.SynthesizeSingle({}, {}, &event_), "Expected single emitted utterance!");
}

TEST_F(Controller, SynthesizeRefusesEventsThatItCannotPlace) {
  InitWithEvents({"event_type: 0"});
  EXPECT_FAILS(controller_.Synthesize({}, {}, &events_), "Failed to fetch utterance ID!");
  ScriptedEventStream::script = {"event_type: 0 output { id: 1 } utterance { id: 1 }",
                                 "event_type: 0 output { id: 1 } utterance { id: 2 }"};
  EXPECT_FAILS(controller_.SynthesizeSingle({}, {}, &event_), "Accumulating wrong utterance!");
  EXPECT_EQ(event_.read_status(), READ_STATUS_ERROR);
}

TEST_F(Controller, AnAsynchronousSessionEndsByFailureCancellationOrReplacement) {
  Transcript transcript;
  TtsController controller;
  ASSERT_TRUE(controller.Init(Through("BytesAsSamplesStream"), ""));
  EXPECT_TRUE(controller.Flush());
  EXPECT_FAILS(controller.WriteSentence({}), "Invalid sentence pipe!");

  ASSERT_TRUE(controller.StartAsync({}, &transcript));
  controller.WriteSentence(Saying("!"));
  EXPECT_FAILS(controller.Flush(), "Failed to flush the pipeline!");

  ASSERT_TRUE(controller.StartAsync({}, &transcript));
  EXPECT_TRUE(controller.Cancel());
  controller.WriteSentence(Saying("cancelled"));
  EXPECT_TRUE(controller.Flush());

  ASSERT_TRUE(controller.StartAsync({}, &transcript));
  controller.WriteSentence(Saying("replaced"));
  ASSERT_TRUE(controller.StartAsync({}, nullptr));  // Left open for the destructor.
  EXPECT_THAT(transcript.lines, testing::Not(testing::Contains("3:cancelled")));
  EXPECT_EQ(transcript.lines.back(), "3:replaced");
}

// A stage's refusal fails the request with the runner's own lines; its status is not printed.
TEST_F(Controller, AFailedRequestLogsTheRunnersLinesAlone) {
  ASSERT_TRUE(controller_.Init(Through("RefusingStream"), ""));
  const auto texts = [](const host::LogCapture& log) {
    std::vector<std::string> lines;
    for (const host::LogEntry& entry : log.entries()) {
      lines.push_back(entry.text.substr(entry.text.find(' ') + 1));
    }
    return lines;
  };
  {
    const host::LogCapture log;
    EXPECT_EQ(controller_.SyncSetupBuffered(Saying("a"), Session("speaker_name: 'nobody'")),
              nullptr);
    EXPECT_THAT(texts(log), ElementsAre("Failed to initialize the pipeline!\n",
                                        "Pipeline construction failed!\n",
                                        "Failed to initialize buffered mode!\n"));
  }
  const auto request = controller_.SyncSetupBuffered(Saying("a"), Session());
  const host::LogCapture log;
  EXPECT_EQ(controller_.SyncReadBuffered(request.get(), &event_), READ_STATUS_ERROR);
  EXPECT_THAT(texts(log), ElementsAre("Pipeline stream controller_events failed!\n",
                                      "Read operation failed!\n"));
}

}  // namespace
}  // namespace speech::tts
