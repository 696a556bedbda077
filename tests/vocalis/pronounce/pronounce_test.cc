#include "vocalis/pronounce/pronounce.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/files/test_files.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/pronounce/compound_pronounce_grm.h"
#include "vocalis/pronounce/compound_segmentation.h"
#include "vocalis/pronounce/pronounce_grm.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;

class Pronouncing : public testing::Test {
 protected:
  Pronouncing() {
    CHECK(phonology_.Init(samples::EnglishPhonology()));
    file_ = test_support::OpenBytes(samples::EnglishLexiconText());
    lexicon_ = ReadLexicon(&phonology_, file_.get());
    CHECK(lexicon_ != nullptr);
  }

  // Each word as its id and its phonemes.
  static std::vector<std::string> Pronounced(const Utterance& utterance) {
    const LinguisticStructure& structure = utterance.linguistic();
    std::vector<std::string> words;
    for (const Word& word : structure.words()) {
      std::string text = word.id() + ":";
      if (!word.links().has_first_child()) {
        words.push_back(text);
        continue;
      }
      for (int s = word.links().first_child(); s <= word.links().last_child(); ++s) {
        const Syllable& syllable = structure.syllables(s);
        for (int p = syllable.links().first_child(); p <= syllable.links().last_child(); ++p) {
          text += " " + structure.phonemes(p).name();
        }
      }
      words.push_back(text);
    }
    return words;
  }

  Phonology phonology_;
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(Pronouncing, TakesTheSentencesLexiconFirstThenTheVoicesThenSilence) {
  Pronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&phonology_, lexicon_.get(), nullptr, nullptr));
  Utterance utterance = test_support::WordsWithTokens(
      "words { id: 'cat' variant: 'en-US.0' spelling: 'cat' }"
      " words { id: 'dog' variant: 'en-US.0' spelling: 'dog' }"
      " words { id: 'cats' type: EXL variant: 'en-US.0' spelling: 'cats' }"
      " words { id: 'sil' variant: 'en-US.0' }");
  *utterance.mutable_sentence()->add_entry() = FromText<LexiconProto::Entry>(
      "id: 'dog' c: '' s { id: 'en.0' v: 'dog' } p { id: 'en-US.0' v: 'd ow1 g' }");
  ASSERT_TRUE(pronounce.Process(&utterance, true));
  EXPECT_THAT(Pronounced(utterance),
              ElementsAre("cat: k ae t", "dog: d ow g", "cats: sil", "sil: sil"));
  EXPECT_EQ(utterance.linguistic().syllables(0).stress(), PRIMARY);
  EXPECT_EQ(utterance.linguistic().syllables(3).stress(), UNSPECIFIED_STRESS);
  EXPECT_TRUE(utterance.linguistic().phonemes(1).vowel());
  EXPECT_FALSE(utterance.linguistic().phonemes(0).has_vowel());

  const host::LogCapture log;
  ASSERT_TRUE(pronounce.Process(&utterance, false));
  EXPECT_TRUE(log.Contains("Utterance already has phonemes, skipping pronounce module"));
}

TEST_F(Pronouncing, StopsAtAVariantThatTheEntryLacks) {
  Pronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&phonology_, lexicon_.get(), nullptr, nullptr));
  Utterance utterance = test_support::WordsWithTokens(
      "words { id: 'cat' variant: 'en-US.0' } words { id: 'dog' variant: 'en-GB.0' }"
      " words { id: 'cat' variant: 'en-US.0' }");
  const host::LogCapture log;
  EXPECT_FALSE(pronounce.Process(&utterance, false));
  EXPECT_TRUE(log.Contains("Requested variant en-GB.0 not found in word dog"));
  EXPECT_EQ(utterance.linguistic().syllables_size(), 1);
}

// A pronouncer of its own, as the language pronouncers are, reaching the sentence's lexicon.
class UserLexiconReader : public Pronounce {
 public:
  using Pronounce::FindUserEntriesBySpelling;
  using Pronounce::FindUserEntryById;
  using Pronounce::LookupCrossLingual;
};

TEST_F(Pronouncing, OffersItsLookUpsToDerivedPronouncers) {
  UserLexiconReader reader;
  ASSERT_TRUE(reader.Init(&phonology_, lexicon_.get(), nullptr, nullptr));
  Utterance utterance;
  for (const char* entry :
       {"id: 'dog_a' c: '' s { id: 'en.0' v: 'dog' } s { id: 'en.1' v: 'dog' }"
        " p { id: 'en-US.0' v: 'd ow1 g' }",
        "id: 'cat' c: '' s { id: 'en.0' v: 'cat' } p { id: 'en-US.0' v: 'k ae1 t' }",
        "id: 'dog_b' c: '' s { id: 'en.0' v: 'dog' } p { id: 'en-US.0' v: 'd aa1 g' }"}) {
    *utterance.mutable_sentence()->add_entry() = FromText<LexiconProto::Entry>(entry);
  }
  std::vector<std::string> ids;
  for (const LexicalWord& word : reader.FindUserEntriesBySpelling(utterance, "dog")) {
    ids.push_back(word.GetId());
  }
  EXPECT_THAT(ids, ElementsAre("dog_a", "dog_b"));
  LexicalWord found(&phonology_.GetLegalVowels());
  EXPECT_TRUE(reader.FindUserEntryById(utterance, "cat", &found));
  EXPECT_EQ(found.GetId(), "cat");
  EXPECT_FALSE(reader.FindUserEntryById(utterance, "dog", &found));
  EXPECT_FALSE(reader.LookupCrossLingual(FromText<Word>("spelling: 'dog'"),
                                         FromText<CrossLingual>("foreign_language_hint: 'de'"),
                                         &found));
}

class GrammarPronouncing : public Pronouncing {
 protected:
  std::vector<std::string> Run(const std::vector<nlp_fst::rules::NamedRule>& rules,
                               bool lexical_precedence, const std::string& words,
                               bool* result = nullptr) {
    grammar_ = nlp_fst::rules::MakeGrammar(rules);
    PronounceGrm pronounce;
    EXPECT_TRUE(pronounce.Init(&phonology_, lexicon_.get(), nullptr, grammar_.get(),
                               lexical_precedence, nullptr));
    Utterance utterance = test_support::WordsWithTokens(words);
    const bool processed = pronounce.Process(&utterance, false);
    if (result != nullptr) *result = processed;
    return Pronounced(utterance);
  }

  std::unique_ptr<GrmManager> grammar_;
};

constexpr char kCatAndZebra[] =
    "words { id: 'cat' variant: 'en-US.0' spelling: 'cat' }"
    " words { type: EXL variant: 'en-US.0' spelling: 'zebra' }";

TEST_F(GrammarPronouncing, LetsTheParserGrammarChooseForUnknownWordsOnly) {
  using namespace nlp_fst::rules;
  const Rule parser = Union({Cross("component { id: \"zebra\" }", "component { id: \"cats|0\" } "),
                             Cross("component { id: \"cat\" }", "component { id: \"dog\" } ")});
  EXPECT_THAT(Run({{"PARSER_MARKUP", parser}}, true, kCatAndZebra),
              ElementsAre("cat: k ae t", "cats: k ae t s"));
  EXPECT_THAT(Run({{"OTHER", parser}}, true, kCatAndZebra), ElementsAre("cat: k ae t", ": sil"));
}

TEST_F(GrammarPronouncing, PronouncesTheWholeWordWhenALaterComponentIsUnknown) {
  using namespace nlp_fst::rules;
  // The second component names no entry: the parts give way to one pronunciation of the word.
  const Rule parser = Cross("component { id: \"zebra\" }",
                            "component { id: \"cat\" } component { id: \"quagga\" } ");
  EXPECT_THAT(Run({{"PARSER_MARKUP", parser}}, true, kCatAndZebra),
              ElementsAre("cat: k ae t", ": sil"));
}

TEST_F(GrammarPronouncing, FailsWhenTheParserChangesTheNumberOfWords) {
  using namespace nlp_fst::rules;
  const Rule parser = Cross(
      "word { component { id: \"cat\" } } word { component { rule: \"LEXICON\" id: \"zebra\" } }",
      "word { component { id: \"cat\" } } ");
  bool result = true;
  const host::LogCapture log;
  Run({{"PARSER_MARKUP", parser}}, false, kCatAndZebra, &result);
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Contains("Parse grammar outputs a different number of words than the utterance"));
}

TEST_F(GrammarPronouncing, MergesAWordWithoutPronunciationIntoItsNeighbour) {
  using namespace nlp_fst::rules;
  // The post-lexical rule empties the second word, marked to join the word on its left.
  const Rule postlexical = Cross(
      "word { component { phonemes: \"k ae1 t\" } } word { component { phonemes: \"d ao1 g\" } }",
      "word { component { phonemes: \"k ae1 t . d ao1 g\" } } word { component { rule: \"LEFT\" } "
      "} ");
  EXPECT_THAT(Run({{"POSTLEXICAL_MARKUP", postlexical}}, true,
                  "words { id: 'cat' variant: 'en-US.0' spelling: 'cat' }"
                  " words { id: 'dog' variant: 'en-US.0' spelling: 'dog' }"),
              ElementsAre("catdog: k ae t d ao g"));
}

TEST_F(Pronouncing, JoinsTheTwoKnownPartsOfACompound) {
  using namespace nlp_fst::rules;
  // Joins the parts as syllables, or, for a dog's "fourdogs", gives a text without a vowel.
  const auto grammar =
      MakeGrammar({{"COMPOUND", Union({Closure(Union({CopyAnyExcept("/", 1), Cross("/", ".")})),
                                       Cross("f ao1 r / d ao1 g z", "f r . d g z")})}});
  CompoundPronounceGrm pronounce;
  ASSERT_TRUE(pronounce.Init(TextnormParams(), grammar.get(), &phonology_, lexicon_.get(), nullptr,
                             nullptr, nullptr));
  Utterance utterance = test_support::WordsWithTokens(
      "words { type: EXL variant: 'en-US.0' spelling: 'catsdogs' }"
      " words { type: EXL variant: 'en-US.0' spelling: 'fourdogs' }"
      " words { type: EXL variant: 'en-US.0' spelling: 'catdog' }");
  const host::LogCapture log;
  ASSERT_TRUE(pronounce.Process(&utterance, false));
  // A rule output that is no pronunciation, and a spelling too short to split, fall back.
  EXPECT_THAT(Pronounced(utterance), ElementsAre("catsdogs: k ae t s d ao g z", ": sil", ": sil"));
  EXPECT_EQ(utterance.linguistic().words(0).id(), "catsdogs");
}

TEST(CompoundSegmentation, TheCompoundPronouncerStopsAtTheFirstPronouncedCut) {
  // "ab" is pronounced with an empty text; "abc" + "def" is the next cut that both parts know.
  const std::map<std::string, std::string> texts = {
      {"ab", ""}, {"cdef", "c d"}, {"abc", "a b"}, {"def", "d e"}};
  const PartPronouncer pronounce = [&](const std::string& part, std::string* text) {
    const auto found = texts.find(part);
    if (found == texts.end()) return false;
    *text = found->second;
    return true;
  };
  CompoundSegmentation segmentation;
  ASSERT_TRUE(FindCompoundSegmentation("abcdef", 2, false, pronounce, &segmentation));
  EXPECT_EQ(segmentation.left, "abc");
  EXPECT_FALSE(FindCompoundSegmentation("abcdef", 2, false, pronounce, &segmentation,
                                        EmptyPart::kEndsSearch));
  EXPECT_EQ(segmentation.left, "ab");
}

// Cuts fall between characters; a spelling that is not UTF-8 is not cut at all, even where a
// pronouncer would take any part.
TEST(CompoundSegmentation, CutsOnlyWholeCharactersOfAWellFormedSpelling) {
  std::vector<std::string> asked;
  const PartPronouncer pronounce = [&](const std::string& part, std::string* text) {
    asked.push_back(part);
    *text = "x";
    return true;
  };
  CompoundSegmentation segmentation;
  ASSERT_TRUE(FindCompoundSegmentation("ñab", 1, false, pronounce, &segmentation));
  EXPECT_EQ(segmentation.left, "ñ");
  EXPECT_EQ(segmentation.right, "ab");

  asked.clear();
  const host::LogCapture log;
  EXPECT_FALSE(
      FindCompoundSegmentation("ab\xFF"
                               "cd",
                               1, false, pronounce, &segmentation));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(log.Contains("Failed to read UTF8 character at byte offset 2"));
}

TEST_F(Pronouncing, NeedsTheCompoundRule) {
  const auto grammar = nlp_fst::rules::MakeGrammar({});
  CompoundPronounceGrm pronounce;
  const host::LogCapture log;
  EXPECT_FALSE(pronounce.Init(TextnormParams(), grammar.get(), &phonology_, lexicon_.get(), nullptr,
                              nullptr, nullptr));
  EXPECT_TRUE(log.Contains("Grammar must contain FST \"COMPOUND\""));
}

}  // namespace
}  // namespace speech::tts
