#include "vocalis/engine/utterance/markup_values.h"

#include <gmock/gmock.h>

#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(MarkupValuesTest, RefusesNumbersThatNoStageCanUse) {
  const struct {
    const char* say;
    const char* problem;
  } cases[] = {
      {"voicemod { f0_scale: nan }", "f0_scale nan is not a positive finite number"},
      {"voicemod { f0_scale: inf }", "f0_scale inf"},
      {"voicemod { f0_scale: 0 }", "f0_scale 0"},
      {"voicemod { dur_scale: 0 }", "dur_scale 0 is not a positive"},
      {"voicemod { dur_scale: -1 }", "dur_scale -1"},
      {"voicemod { dur_scale: nan }", "dur_scale nan"},
      {"voicemod { words_per_minute: 0 }", "words_per_minute 0 is not positive"},
      {"voicemod { f0_target { t: 0.1 v: nan } }", "f0_target v nan"},
      {"voicemod { f0_target { t: inf v: 100 } }", "f0_target t inf"},
      {"voicemod { f0_target { t: 0 v: 100 deviation: -1 } }", "f0_target deviation -1"},
      {"pause: -0.5", "pause -0.5 is not a finite length"},
      {"pause: nan", "pause nan"},
  };
  for (const auto& c : cases) {
    const auto sentence =
        FromText<Sentence>(std::string("say { text: 'a' } say { text: 'b' ") + c.say + " }");
    EXPECT_THAT(SentenceProblem(sentence), HasSubstr(c.problem)) << c.say;
  }
}

TEST(MarkupValuesTest, AcceptsWhatAVoiceCanSay) {
  const auto sentence = FromText<Sentence>(
      "say { text: 'a' voicemod { f0_scale: 1.5 dur_scale: 0.8 words_per_minute: 180"
      " f0_target { t: 0 v: 120 } } pause: 0 } say { text: 'b' pause: 0.25 }");
  EXPECT_THAT(SentenceProblem(sentence), IsEmpty());
  EXPECT_THAT(VoiceModProblem(VoiceMod()), IsEmpty());
}

}  // namespace
}  // namespace speech::tts
