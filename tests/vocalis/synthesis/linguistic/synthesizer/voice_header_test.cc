#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra {
namespace {

using ::testing::HasSubstr;

TEST(VoiceHeaderTest, ReadsTheTypeOfEveryHeader) {
  EngineLogCapture log;
  const struct {
    std::string file;
    int type;
    bool complaint;
  } kCases[] = {
      {"QUINTELO-VESK3", 3, false},
      {"QUINTELO-VESK3\r\nvoice", 3, false},
      {" \tQUINTELO-VESK0  \r\n", 0, false},
      {"QUINTELO-VESK7\n", kNoVoiceType, false},
      {"QUINTELO-VESKx\n", kNoVoiceType, false},
      {"QUINTELO-VESK\n", kNoVoiceType, true},
      {"QUINTELO-VESK12\n", kNoVoiceType, true},
      {"xQUINTELO-VESK\n", kNoVoiceType, true},
      {"quintelo-vesk2\n", kNoVoiceType, true},
      {"", kNoVoiceType, false},
      {"\nQUINTELO-VESK2\n", kNoVoiceType, true},
  };
  for (const auto& c : kCases) {
    VoiceInfo info;
    EXPECT_EQ(ReadVoiceHeader(&info, *test_support::OpenBytes(c.file)), c.type) << c.file;
    EXPECT_EQ(info.type, c.type);
    const std::string complaint = log.Take();
    EXPECT_EQ(complaint.find("Invalid voice header") != std::string::npos, c.complaint) << c.file;
  }
}

TEST(VoiceHeaderTest, WritesAHeaderThatReadsBack) {
  const std::string bytes = test_support::BytesWrittenBy(
      [](tts::FileResource& file) { return WriteVoiceHeader(VoiceInfo{kHmmVoice}, file); });
  EXPECT_EQ(bytes, "QUINTELO-VESK2\r\n");
  VoiceInfo info;
  EXPECT_EQ(ReadVoiceHeader(&info, *test_support::OpenBytes(bytes + bytes)), kHmmVoice);
}

TEST(VoiceHeaderTest, ReadsVoiceAfterVoiceToTheEnd) {
  EngineLogCapture log;
  auto file = test_support::OpenBytes("QUINTELO-VESK0\nQUINTELO-VESK2\n");
  VoiceInfo info;
  EXPECT_EQ(ReadVoiceHeader(&info, *file), kUnitSelectionVoice);
  EXPECT_EQ(ReadVoiceHeader(&info, *file), kHmmVoice);
  EXPECT_EQ(ReadVoiceHeader(&info, *file), kNoVoiceType);
  EXPECT_EQ(log.Take(), "");
}

}  // namespace
}  // namespace speech::fenra
