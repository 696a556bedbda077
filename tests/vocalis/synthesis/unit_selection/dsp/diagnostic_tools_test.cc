#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

TEST(DiagnosticToolsTest, DumpsEveryItemWithItsPositionStreamByStream) {
  LinguisticUtterance utterance;
  utterance.phrases().AppendNew()->features().SetString("name", "phrase");
  utterance.tokens().AppendNew()->features().SetString("name", "token");
  utterance.words().AppendNew()->features().SetString("name", "hello");
  utterance.words().AppendNew()->features().SetString("name", "world");
  utterance.specifications().AppendNew()->features().SetString("name", "h-e");
  EngineLogCapture log;
  DumpItemList(nullptr);
  EXPECT_EQ(log.Take(), "");
  DumpUtterance(utterance);
  const std::string text = log.Take();
  // In the utterance's order of its streams, each counted from 0.
  size_t at = 0;
  for (const char* line :
       {"0: ", "token", "0: ", "hello", "1: ", "world", "0: ", "h-e", "0: ", "phrase"}) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
  }
}

TEST(DiagnosticToolsTest, SavingTheQueueFailsWithItsFileName) {
  NativeLogCapture log;
  EXPECT_FALSE(SaveAudioQueue(UnitQueue{}, 7));
  EXPECT_NE(log.Take().find("matunit_7.joint_smoothing.audio_queue_0_of_3.UnitAudio"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
