// The shared English front end, through the controller: text in, words with phonemes out.
#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include <fstream>

#include "platform/android/host_log.h"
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

// The front end in a folder of its own.
class FrontEnd {
 public:
  // With `pronouncer`, that stage replaces the first generation's, with the resource references
  // of `references` (text) and the further resources of `resources` (the text of a pipeline).
  void Init(bool spec_serializer, const std::string& pronouncer = "",
            const std::string& references = "", const std::string& resources = "") {
    ASSERT_TRUE(Start(spec_serializer, pronouncer, references, resources));
  }

  // Init's set-up, which may fail.
  bool Start(bool spec_serializer, const std::string& pronouncer,
             const std::string& references = "", const std::string& resources = "") {
    samples::WriteEnglishFrontEnd(folder_.path(), spec_serializer);
    sarno::PipelineDef pipeline = samples::EnglishPipeline();
    EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(resources, &pipeline));
    for (auto& stream : *pipeline.mutable_stream()) {
      if (stream.classname() != "PronounceStream" || pronouncer.empty()) continue;
      stream.set_classname(pronouncer);
      EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(
          "params { [speech.tts.ResourceReferenceParams.id] { " + references + " } }", &stream));
    }
    return controller_.Init(pipeline, folder_.path());
  }

  void Write(const std::string& name, const std::string& contents) {
    std::ofstream(folder_.path() + "/" + name) << contents;
  }

  Utterance Speak(const std::string& text) {
    TtsControllerEvent event;
    EXPECT_TRUE(controller_.SynthesizeSingle(Saying(text), SessionParams(), &event));
    return event.output();
  }

  TtsController& controller() { return controller_; }

 private:
  test_support::TempFolder folder_;
  TtsController controller_;
};

class EnglishFrontEnd : public testing::Test, protected FrontEnd {};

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

// A short news paragraph: two sentences and a newline, numbers, a date, a time, money, quotes,
// brackets and hyphens.
constexpr char kNewsParagraph[] =
    "On December 29, 2026, the city's council approved a $4.5 million plan (its third this year) "
    "to rebuild 1,250 homes.\n\"We can't wait,\" said Mayor Ana Ruiz at 10:30 a.m.; prices "
    "fell -3.5% to $12.99 - a well-known record!";

TEST_F(EnglishFrontEnd, SpeaksANewsParagraphWithEveryWordSounded) {
  Init(false);
  const host::LogCapture log;
  const Utterance utterance = Speak(kNewsParagraph);
  std::string words;
  for (const std::string& word : WordsWithPhonemes(utterance)) {
    const size_t colon = word.find(':');
    EXPECT_GT(word.size(), colon + 1) << "a word without phonemes: " << word;
    if (word.substr(0, colon) == "sil") {
      if (!words.empty() && words.back() != '|') words += " |";
      continue;
    }
    EXPECT_EQ(word.find("sil"), std::string::npos) << "a word sounded as silence: " << word;
    words += (words.empty() ? "" : " ") + word.substr(0, colon);
  }
  EXPECT_EQ(words,
            "on december twenty ninth twenty twenty six | the city's council approved a four point "
            "five million dollars plan | its third this year | to rebuild one thousand two hundred "
            "fifty homes | we can't wait | said mayor ana ruiz at ten thirty ayem | prices fell "
            "minus three point five percent to twelve dollars and ninety nine cents | a well known "
            "record |");
  EXPECT_FALSE(log.Contains("G2P failed")) << "Every word outside the lexicon is spelt to sound.";
  EXPECT_FALSE(log.Contains("it is silent"));
}

TEST_F(EnglishFrontEnd, SoundsWordsThatBeginWithX) {
  Init(false);
  EXPECT_THAT(WordsWithPhonemes(Speak("The xylophone is loud. Xavier, X-ray, x marks.")),
              testing::ElementsAre("sil: sil", "the: dh ah", "xylophone: z iy . l aa . f ow n",
                                   "is: ih z", "loud: l aw d", "sil: sil",
                                   "xavier: z ae . v ih . er", "sil: sil", "x: eh k s", "ray: r ey",
                                   "sil: sil", "x: eh k s", "marks: m aa r k s", "sil: sil"));
}

// Each pair of letters, and each letter alone, begins, ends and stands inside a word that is
// sounded: no letter has a reading there that the phonology's syllables refuse.
TEST_F(EnglishFrontEnd, SoundsEveryLetterPairAtEitherEndAndInsideAWord) {
  Init(false);
  const host::LogCapture log;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (const char* pattern : {"%c%ca", "a%c%c", "a%c%ca", "%c%c", "%c"}) {
    std::vector<std::string> expected;
    for (const char first : letters) {
      for (const char second : letters) {
        char word[8];
        std::snprintf(word, sizeof(word), pattern, first, second);
        if (expected.empty() || expected.back() != word) expected.push_back(word);
      }
    }
    std::string text;
    for (const std::string& word : expected) text += word + " ";
    std::vector<std::string> sounded;
    for (const std::string& word : WordsWithPhonemes(Speak(text))) {
      const size_t colon = word.find(':');
      if (word.substr(0, colon) == "sil") continue;
      EXPECT_GT(word.size(), colon + 1) << "a word without phonemes: " << word;
      sounded.push_back(word.substr(0, colon));
    }
    EXPECT_EQ(sounded, expected) << pattern;
  }
  EXPECT_FALSE(log.Contains("G2P failed"));
}

// The affixes and Finnish sandhi data that the Finnish chain needs besides the English voice, and
// the references of every chain to them and to the grammar.
constexpr char kChainData[] =
    "resource { name: 'affixes' classname: 'AffixWordSplitter' params {"
    " [speech.tts.AffixWordSplitterResourceParams.id] {"
    " affixes_data_source { path: 'affixes.txt' } } } }"
    "resource { name: 'sandhi' classname: 'FinnishSandhi2' params {"
    " [speech.tts.FinnishSandhiResourceParams.id] { rules_file { path: 'rules.txt' }"
    " exception_words_file { path: 'words.txt' } glottalizing_words_file { path: 'words.txt' }"
    " } } }";
constexpr char kChainReferences[] =
    "affix_word_splitter_ref: 'affixes' finnish_sandhi_ref: 'sandhi' grm_far_ref: 'grammar'";

void WriteChainData(FrontEnd* front_end) {
  front_end->Write("affixes.txt", "affix { spelling: 'un' pron: 'ah1 n' type: PREFIX }");
  front_end->Write("rules.txt", "suffix_rule { spelling: 'q' }");
  front_end->Write("words.txt", "");
}

// The second generation looks words up as the first does, whatever the chain around the look-up.
TEST(EnglishFrontEnds, GiveTheSamePhonemesThroughEitherGeneration) {
  for (const char* pronouncer :
       {"BasicPronounceStream", "CantonesePronounceStream", "MandarinPronounceStream",
        "FinnishPronounce2Stream", "GrmPronounceStream"}) {
    FrontEnd front_end;
    WriteChainData(&front_end);
    front_end.Init(false, pronouncer, kChainReferences, kChainData);
    EXPECT_THAT(WordsWithPhonemes(front_end.Speak("I have 42 cats")),
                testing::ElementsAre("sil: sil", "i: ay", "have: hh ae v", "forty: f ao r . t iy",
                                     "two: t uw", "cats: k ae t s", "sil: sil"))
        << pronouncer;
  }
}

// A voice without a grapheme-to-phoneme mapper hears of it once for every generator of its chain,
// and the chains without a generator do not mention it. The controller sets its pipeline up
// twice, for its synchronous and its asynchronous runner.
TEST(EnglishFrontEnds, WarnOfTheMissingMapperOnceForEachGenerator) {
  const struct {
    const char* pronouncer;
    int warnings;
  } cases[] = {
      {"BasicPronounceStream", 1},     {"BasicCompoundPronounceStream", 2},
      {"FinnishPronounce2Stream", 5},  {"GrmPronounceStream", 1},
      {"CantonesePronounceStream", 0}, {"MandarinPronounceStream", 0},
  };
  for (const auto& c : cases) {
    FrontEnd front_end;
    WriteChainData(&front_end);
    const host::LogCapture log;
    ASSERT_TRUE(front_end.Start(false, c.pronouncer, kChainReferences, kChainData)) << c.pronouncer;
    int warnings = 0;
    for (const host::LogEntry& entry : log.entries()) {
      if (entry.text.find("No g2p provided -- running with lexicon only.") != std::string::npos) {
        ++warnings;
      }
    }
    EXPECT_EQ(warnings, 2 * c.warnings) << c.pronouncer;
  }
}

// Of two resources that a voice lacks, a chain reports the one that its outermost, then its
// first, member needs: the grammar's pronouncer its configuration before the lexicon; the compound
// pronouncer its generator's mapper before the sandhi's grammar.
TEST(EnglishFrontEnds, ReportTheFirstMissingResourceThatTheChainNeeds) {
  const struct {
    const char* pronouncer;
    const char* references;
    const char* reported;
    const char* not_reached;
  } cases[] = {
      {"GrmPronounceStream", "lexicon_ref: 'no_lexicon' engine_config_ref: 'no_config'",
       "no_config", "no_lexicon"},
      {"BasicCompoundPronounceStream",
       "grm_far_ref: 'no_grammar' learned_fst_g2p_mapper_ref: 'no_mapper'", "no_mapper",
       "no_grammar"},
      {"FinnishPronounce2Stream",
       "finnish_sandhi_ref: 'no_sandhi' learned_fst_g2p_mapper_ref: 'no_mapper'", "no_mapper",
       "no_sandhi"},
  };
  for (const auto& c : cases) {
    FrontEnd front_end;
    const host::LogCapture log;
    EXPECT_FALSE(front_end.Start(false, c.pronouncer, c.references)) << c.pronouncer;
    EXPECT_TRUE(log.Contains(std::string("Resource '") + c.reported + "' not defined"))
        << c.pronouncer;
    EXPECT_FALSE(log.Contains(c.not_reached)) << c.pronouncer;
  }
}

// Every level of a chain that cannot be set up for the utterance says so, from the inside out:
// the English grammar has no rule "COMPOUND" for the compound sandhi, and a character pattern that
// does not parse stops the characterwise pronouncer, under the Mandarin sandhi too.
TEST(EnglishFrontEnds, ReportAChainThatCannotBeSetUpLevelByLevel) {
  const struct {
    const char* pronouncer;
    const char* references;
    const char* cause;
    std::vector<std::string> levels;
  } cases[] = {
      {"BasicCompoundPronounceStream",
       "grm_far_ref: 'grammar'",
       "Grammar must contain FST \"COMPOUND\"",
       {"Faild to initialize GrmSandhi instance",
        "Failed to initialize SplittingComponentPronounce instance",
        "Faild to initialize Precedence instance",
        "Failed to initialize WordwisePhrasePronounce instance"}},
      {"CantonesePronounceStream",
       "engine_config_ref: 'unparsed_pattern'",
       "Failed to initialize regexp for character_.",
       {"Failed to initialize CharacterwiseComponentPronounce instance",
        "Faild to initialize Precedence instance",
        "Failed to initialize WordwisePhrasePronounce instance"}},
      {"MandarinPronounceStream",
       "engine_config_ref: 'unparsed_pattern'",
       "Failed to initialize regexp for character_.",
       {"Failed to initialize CharacterwiseComponentPronounce instance",
        "Faild to initialize Precedence instance",
        "Failed to initialize WordwisePhrasePronounce instance",
        "Faild to initialize PipelinePhrasePronounce instance"}},
  };
  for (const auto& c : cases) {
    FrontEnd front_end;
    front_end.Write("unparsed_pattern.txt",
                    "textnorm { characterwise_component_pronounce_character_re: '(' }");
    front_end.Init(false, c.pronouncer, c.references,
                   "resource { name: 'unparsed_pattern' classname: 'EngineConfig' params {"
                   " [speech.tts.DataSourceParams.id] { path: 'unparsed_pattern.txt' } } }");
    const host::LogCapture log;
    TtsControllerEvent event;
    EXPECT_FALSE(front_end.controller().SynthesizeSingle(Saying("cats"), SessionParams(), &event))
        << c.pronouncer;
    std::vector<std::string> failures;
    for (const host::LogEntry& entry : log.entries()) {
      if (entry.text.find("to initialize") != std::string::npos ||
          entry.text.find(c.cause) != std::string::npos) {
        failures.push_back(entry.text);
      }
    }
    std::vector<testing::Matcher<std::string>> expected = {testing::HasSubstr(c.cause)};
    for (const std::string& level : c.levels) expected.push_back(testing::HasSubstr(level));
    EXPECT_THAT(failures, testing::ElementsAreArray(expected)) << c.pronouncer;
  }
}

}  // namespace
}  // namespace speech::tts
