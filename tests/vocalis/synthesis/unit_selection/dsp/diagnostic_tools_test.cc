#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

TEST(DiagnosticToolsTest, DumpsEveryItemWithItsPosition) {
  LinguisticUtterance utterance;
  utterance.words().AppendNew()->features().SetString("name", "hello");
  utterance.words().AppendNew()->features().SetString("name", "world");
  EngineLogCapture log;
  DumpItemList(nullptr);
  EXPECT_EQ(log.Take(), "");
  DumpUtterance(utterance);
  const std::string text = log.Take();
  EXPECT_NE(text.find("0: "), std::string::npos);
  EXPECT_NE(text.find("hello"), std::string::npos);
  EXPECT_NE(text.find("1: "), std::string::npos);
  EXPECT_NE(text.find("world"), std::string::npos);
}

TEST(DiagnosticToolsTest, SavingTheQueueFailsWithItsFileName) {
  NativeLogCapture log;
  EXPECT_FALSE(SaveAudioQueue(UnitQueue{}, 7));
  EXPECT_NE(log.Take().find("matunit_7.joint_smoothing.audio_queue_0_of_3.UnitAudio"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
