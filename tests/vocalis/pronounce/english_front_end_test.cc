// The shared English front end, through the controller: text in, words with phonemes out.
#include <gmock/gmock.h>

#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/controller/tts_controller.h"

namespace speech::tts {
namespace {

Sentence Saying(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

// Each word as its id and its phonemes, syllables between dots, as in "have:hh ae v".
std::vector<std::string> WordsWithPhonemes(const Utterance& utterance) {
  const LinguisticStructure& structure = utterance.linguistic();
  std::vector<std::string> words;
  for (const Word& word : structure.words()) {
    std::string text = word.id() + ":";
    for (int s = word.links().first_child(); s <= word.links().last_child(); ++s) {
      const Syllable& syllable = structure.syllables(s);
      if (s > word.links().first_child()) text += " .";
      for (int p = syllable.links().first_child(); p <= syllable.links().last_child(); ++p) {
        text += " " + structure.phonemes(p).name();
      }
    }
    words.push_back(text);
  }
  return words;
}

class EnglishFrontEnd : public testing::Test {
 protected:
  void Init(bool spec_serializer) {
    samples::WriteEnglishFrontEnd(folder_.path(), spec_serializer);
    ASSERT_TRUE(controller_.Init(samples::EnglishPipeline(), folder_.path()));
  }

  Utterance Speak(const std::string& text) {
    TtsControllerEvent event;
    EXPECT_TRUE(controller_.SynthesizeSingle(Saying(text), SessionParams(), &event));
    return event.output();
  }

  test_support::TempFolder folder_;
  TtsController controller_;
};

TEST_F(EnglishFrontEnd, SpeaksWordsAndNumbersWithTheLexiconsPhonemes) {
  Init(false);
  EXPECT_THAT(WordsWithPhonemes(Speak("I have 42 cats")),
              testing::ElementsAre("sil: sil", "i: ay", "have: hh ae v", "forty: f ao r . t iy",
                                   "two: t uw", "cats: k ae t s", "sil: sil"));
}

TEST_F(EnglishFrontEnd, TheSpecSerializerGivesTheSameWords) {
  Init(true);
  EXPECT_THAT(WordsWithPhonemes(Speak("I have 42 cats")),
              testing::ElementsAre("sil: sil", "i: ay", "have: hh ae v", "forty: f ao r . t iy",
                                   "two: t uw", "cats: k ae t s", "sil: sil"));
}

}  // namespace
}  // namespace speech::tts
