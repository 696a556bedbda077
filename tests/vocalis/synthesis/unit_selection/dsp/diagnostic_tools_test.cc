#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

TEST(DiagnosticToolsTest, DumpsTheFourItemListsWithPositions) {
  LinguisticUtterance utterance;
  for (const auto& [stream, name] :
       std::initializer_list<std::pair<LinguisticStream*, const char*>>{
           {&utterance.phrases(), "phrase"},
           {&utterance.tokens(), "token"},
           {&utterance.words(), "hello"},
           {&utterance.words(), "world"},
           {&utterance.syllables(), "syllable"},
           {&utterance.phonemes(), "phoneme"},
           {&utterance.specifications(), "unit"}}) {
    stream->AppendNew()->features().SetString("name", name);
  }
  EngineLogCapture log;
  DumpItemList(nullptr);
  EXPECT_EQ(log.Take(), "");
  DumpUtterance(utterance);
  // Words, syllables, phonemes and phrases, in the order the utterance keeps them, each counted
  // from 0; neither the tokens nor the selected units.
  std::vector<std::string> lines;
  std::istringstream text(log.Take());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  const std::vector<std::string> expected = {"0: name \"hello\"", "1: name \"world\"",
                                             "0: name \"syllable\"", "0: name \"phoneme\"",
                                             "0: name \"phrase\""};
  ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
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
