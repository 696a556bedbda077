#include "vocalis/engine/controller/async_pipeline_runner.h"

#include <algorithm>
#include <string>

#include "tests/vocalis/engine/controller/support.h"

namespace speech::tts {
namespace {

using testing::ElementsAre;

TEST(SentencePipe, AClosedPipeGivesWhatItHoldsAndTakesNoMore) {
  SentencePipe pipe;
  EXPECT_TRUE(pipe.Write(Saying("a")) && pipe.Write(Saying("b")));
  pipe.Close();
  EXPECT_FALSE(pipe.Write(Saying("c")));
  std::string read;
  for (Sentence sentence; pipe.Read(&sentence) > 0;) read += sentence.say(0).text();
  EXPECT_EQ(read, "ab");
}

TEST(AsyncPipelineRunner, NeedsAVoiceAndAReaderAndTellsEveryListener) {
  const sarno::ResourceManager manager;
  AsyncPipelineRunner runner;
  EXPECT_FAILS(runner.Start({}), "Pipeline runner not initialized!");
  ASSERT_TRUE(runner.Init(Through("BytesAsSamplesStream"), &manager));
  EXPECT_FAILS(runner.Run({}), "No reader associated with the runner!");

  SentencePipe pipe;
  pipe.Write(Saying("a"));
  pipe.Close();
  Transcript transcript;
  runner.SetSentenceReader(&pipe);
  runner.AddEventListener(&transcript);
  runner.AddEventListener(&transcript);
  EXPECT_TRUE(runner.Run({}));
  EXPECT_THAT(transcript.lines, ElementsAre("1:", "1:", "3:a", "3:a"));
}

// Pipeline::Start() asks for the prefetchers last, when the threads already run.
struct ManagerThatFailsTheStart : sarno::ResourceManager {
  void GetPrefetchers(std::vector<sarno::ResourcePrefetcher*>*) const override {
    throw std::bad_alloc();
  }
};

TEST(AsyncPipelineRunner, AFailedStartEndsItsThreadsWithoutTouchingTheReader) {
  const ManagerThatFailsTheStart manager;
  SentencePipe open_pipe;
  open_pipe.Write(Saying("kept"));
  AsyncPipelineRunner runner;
  ASSERT_TRUE(runner.Init(Through("CopyStream", "thread { stream: 'input' }"), &manager));
  runner.SetSentenceReader(&open_pipe);
  {
    const host::LogCapture log;
    EXPECT_FALSE(runner.Start({}));
    // The runner's own line, not the one of the base that built the pipeline.
    const auto lines = log.entries();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const host::LogEntry& entry) {
      return entry.text.rfind("async_pipeline_runner:", 0) == 0 &&
             entry.text.find(" Sarno internal error: ") != std::string::npos;
    }));
  }
  EXPECT_TRUE(runner.Wait());

  open_pipe.Close();
  Sentence sentence;
  EXPECT_EQ(open_pipe.Read(&sentence), 1);
}

}  // namespace
}  // namespace speech::tts
