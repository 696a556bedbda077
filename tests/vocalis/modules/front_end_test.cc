// The three modules, created by name and chained over the sample English front end, give the
// words and phonemes that the text streams give.
#include <gmock/gmock.h>

#include "tests/vocalis/modules/english_system.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/engine/utterance/fenra2_utterance_converter.h"

namespace speech::fenra {
namespace {

constexpr const char* kChain[] = {"tokenize_and_classify_morwick", "verbalize_morwick",
                                  "pronounce"};

constexpr const char* kSentences[] = {
    "I have 42 cats",           "We see 1999 dogs, and you see the cat.",
    "Has the dog 7 cats?",      "  the   cat  ",
    "Zebras have 3000 stripes",
};

tts::Sentence Saying(const std::string& text) {
  tts::Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

class FrontEnd : public testing::TestWithParam<bool> {
 protected:
  FrontEnd() : english_(GetParam()) {
    // The streams' pronouncer reads the front end's letter-to-sound model; so does the module.
    const ProjectFile project = english_.Project({{"G2pFstFile", "g2p.fst"}});
    for (const char* name : kChain) modules_.push_back(english_.Module(name, project));
    CHECK(controller_.Init(samples::EnglishPipeline(), english_.folder().path()));
  }

  std::vector<std::string> ByModules(const std::string& text) {
    ModuleUtterance utterance;
    *utterance.message().mutable_input() = Saying(text);
    for (const auto& module : modules_) EXPECT_TRUE(module->Process(&utterance));
    return WordsWithPhonemes(utterance.message());
  }

  std::vector<std::string> ByStreams(const std::string& text) {
    tts::TtsControllerEvent event;
    EXPECT_TRUE(controller_.SynthesizeSingle(Saying(text), tts::SessionParams(), &event));
    const std::unique_ptr<UtteranceP> converted =
        tts::ConvertToFenra2Utterance(event.output(), tts::Specification::NONE);
    return WordsWithPhonemes(*converted);
  }

  EnglishSystem english_;
  std::vector<std::unique_ptr<TTSModule>> modules_;
  tts::TtsController controller_;
};

TEST_P(FrontEnd, GivesTheWordsAndPhonemesOfTheStreams) {
  for (const char* text : kSentences) {
    EXPECT_EQ(ByModules(text), ByStreams(text)) << text;
  }
  EXPECT_THAT(ByModules("I have 42 cats"),
              testing::ElementsAre("sil: sil", "i: ay", "have: hh ae v", "forty: f ao r . t iy",
                                   "two: t uw", "cats: k ae t s", "sil: sil"));
}

TEST_P(FrontEnd, RunsOnTheEngineUtteranceThroughTheSameModules) {
  tts::Utterance utterance;
  *utterance.mutable_sentence() = Saying("I have 42 cats");
  for (const auto& module : modules_) ASSERT_TRUE(module->Process(&utterance));
  const std::unique_ptr<UtteranceP> converted =
      tts::ConvertToFenra2Utterance(utterance, tts::Specification::NONE);
  EXPECT_EQ(WordsWithPhonemes(*converted), ByStreams("I have 42 cats"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndLookAheadTokenizer, FrontEnd, testing::Bool());

}  // namespace
}  // namespace speech::fenra
