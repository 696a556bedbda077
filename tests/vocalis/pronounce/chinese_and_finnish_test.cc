#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/pronounce/chinese_pronounce.h"
#include "vocalis/pronounce/finnish_pronounce.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The small language, spelt in any script, where the full vowels may also be unstressed, with
// further tones.
PhonologyDefinitions WithTones(const std::vector<int>& tones) {
  PhonologyDefinitions definitions = test_support::SmallDefinitions();
  definitions.set_spelling_definition(".+");
  for (auto& definition : *definitions.mutable_stress_def()) {
    if (definition.stress() == 0) definition.set_vowels("@ I a e i o");
  }
  for (const int tone : tones) {
    auto* definition = definitions.add_stress_def();
    definition->set_stress(tone);
    definition->set_vowels("a e i o");
  }
  return definitions;
}

std::vector<std::string> Pronounced(const Utterance& utterance) {
  std::vector<std::string> words;
  for (const Word& word : utterance.linguistic().words()) {
    words.push_back(word.id() + ": " + WordPronunciationString(utterance, word));
  }
  return words;
}

// A small language with the five Mandarin tones on every full vowel, and unstressed full vowels.
class Tones : public testing::Test {
 protected:
  Tones() {
    CHECK(phonology_.Init(WithTones({3, 4})));
    file_ = test_support::OpenBytes(
        "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1 a2 a3 a4 i2 i3 o1 o4'"
        " w { id: 'sil' c: '' syn: SILENCE p { id: 'xx-YY.0' v: 'sil' } }"
        " w { id: 'ni' c: '' s { id: 'xx.0' v: '你' } p { id: 'xx-YY.0' v: 'n i3' } }"
        " w { id: 'hao' c: '' s { id: 'xx.0' v: '好' } p { id: 'xx-YY.0' v: 'k a3' }"
        " p { id: 'xx-YY.1' v: 'k a3' } }"
        " w { id: 'zhong_1' c: '' s { id: 'xx.0' v: '中' } p { id: 'xx-YY.0' v: 't o1' } }"
        " w { id: 'zhong_4' c: '' s { id: 'xx.0' v: '中' } p { id: 'xx-YY.0' v: 't o4' } }"
        " w { id: 'nihao' c: '' s { id: 'xx.0' v: '你好' } p { id: 'xx-YY.0' v: 'n i2 . k a3' } }"
        "}");
    lexicon_ = ReadLexicon(&phonology_, file_.get());
    CHECK(lexicon_ != nullptr);
  }

  Phonology phonology_;
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(Tones, PronounceUnknownHanWordsCharacterByCharacter) {
  ChinesePronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&phonology_, lexicon_.get(), nullptr, {{"中", "zhong_4"}}));
  Utterance utterance = test_support::WordsWithTokens(
      "words { id: 'nihao' variant: 'xx-YY.0' spelling: '你好' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: '你猫中' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: '你x' }");
  ASSERT_TRUE(pronounce.Process(&utterance, false));
  // A known word keeps its entry; an unknown character is silent; "中" takes its default reading;
  // a word not all of Han goes the ordinary way, here to silence.
  EXPECT_THAT(Pronounced(utterance),
              ElementsAre("nihao: n i2 . k a3", "你猫中: n i3 . sil . t o4", ": sil"));

  ChinesePronounce without_default;
  ASSERT_TRUE(without_default.Init(&phonology_, lexicon_.get(), nullptr, {}));
  Utterance ambiguous =
      test_support::WordsWithTokens("words { type: EXL variant: 'xx-YY.0' spelling: '中' }");
  const host::LogCapture log;
  ASSERT_TRUE(without_default.Process(&ambiguous, false));
  EXPECT_THAT(Pronounced(ambiguous), ElementsAre("中: sil"));
  EXPECT_TRUE(log.Contains("Chinese_pronounce missing default pronunciation for homograph[中]"));

  // The default reading of "中" has no variant .1, so the character reads as the empty text, and a
  // word that begins with it does not parse: " . k a3" has an empty first syllable.
  Utterance empty_first =
      test_support::WordsWithTokens("words { type: EXL variant: 'xx-YY.1' spelling: '中好' }");
  EXPECT_FALSE(pronounce.Process(&empty_first, false));
  EXPECT_TRUE(log.Contains("Chinese_pronounce failed for [中好]"));
}

TEST(ChineseToneSandhi, RaisesTheFirstOfTwoLowTonesWithinWordsFirst) {
  struct Case {
    std::vector<std::vector<int>> words;
    std::vector<int> tones;
  };
  const Case cases[] = {
      {{{3, 3}}, {2, 3}},         {{{3, 3, 3}}, {2, 2, 3}},   {{{3}, {3}}, {2, 3}},
      {{{3}, {3, 3}}, {3, 2, 3}}, {{{3, 1}, {3}}, {3, 1, 3}},
  };
  for (const Case& c : cases) {
    Utterance utterance;
    for (const std::vector<int>& word : c.words) {
      std::vector<test_support::TestSyllable> syllables;
      for (const int tone : word) syllables.push_back({tone, {"a"}});
      test_support::AddWord(&utterance, "w", LexiconProto::Entry::UNSPECIFIED, syllables);
    }
    ASSERT_TRUE(ChineseSandhi().Process(&utterance, false));
    std::vector<int> tones;
    for (const Syllable& syllable : utterance.linguistic().syllables()) {
      tones.push_back(syllable.stress());
    }
    EXPECT_THAT(tones, ElementsAreArray(c.tones));
  }

  Utterance broken;
  test_support::AddWord(&broken, "w", LexiconProto::Entry::UNSPECIFIED, {{3, {"a"}}, {3, {"a"}}});
  broken.mutable_linguistic()->mutable_words(0)->mutable_links()->clear_last_child();
  const host::LogCapture log;
  ASSERT_TRUE(ChineseSandhi().Process(&broken, false));
  EXPECT_EQ(broken.linguistic().syllables(0).stress(), 3);
  EXPECT_TRUE(log.Contains("Words without proper links in Utterance: "));
}

class Finnish : public testing::Test {
 protected:
  Finnish() {
    CHECK(phonology_.Init(WithTones({})));
    lexicon_file_ = test_support::OpenBytes(
        "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a0 a1 e0 e1 i0 i1 o0 o1'"
        " w { id: 'sil' c: '' syn: SILENCE p { id: 'xx-YY.0' v: 'sil' } }"
        " w { id: 'kala' c: '' s { id: 'xx.0' v: 'kala' } p { id: 'xx-YY.0' v: 'k a1 . l a0' } }"
        " w { id: 'tule' c: '' s { id: 'xx.0' v: 'tule' } p { id: 'xx-YY.0' v: 't i1 . l e0' } }"
        " w { id: 'sata' c: '' s { id: 'xx.0' v: 'sata' } p { id: 'xx-YY.0' v: 's a1 . t a0' } }"
        "}");
    lexicon_ = ReadLexicon(&phonology_, lexicon_file_.get());
    CHECK(lexicon_ != nullptr);
    const auto rules = test_support::OpenBytes("");
    const auto exceptions = test_support::OpenBytes("");
    const auto glottalizing = test_support::OpenBytes("tule\n");
    CHECK(sandhi_.Init(rules.get(), exceptions.get(), glottalizing.get()));
    using namespace nlp_fst::rules;
    grammar_ =
        MakeGrammar({{"COMPOUND", Closure(Union({CopyAnyExcept("/", 1), Cross("/", ".")}))}});
    CHECK(pronounce_.Init(TextnormParams(), grammar_.get(), &phonology_, lexicon_.get(), nullptr,
                          &homographs_, &sandhi_, nullptr));
  }

  Phonology phonology_;
  std::unique_ptr<FileResource> lexicon_file_;
  std::unique_ptr<Lexicon> lexicon_;
  FinnishSandhi sandhi_;
  std::unique_ptr<GrmManager> grammar_;
  const std::map<std::string, std::string> homographs_;
  FinnishPronounce pronounce_;
};

TEST_F(Finnish, GeminateAcrossWordsAfterAGlottalizingWord) {
  std::vector<std::string> texts = {"t u1 . l e0", "t ae1 n . n e0"};
  EXPECT_TRUE(sandhi_.ApplyToPhrase({"tule", "tänne"}, &texts, nullptr));
  EXPECT_THAT(texts, ElementsAre("t u1 . l e0 t", "t ae1 n . n e0"));
  texts = {"t u1 . l e0", "a1 . l a0"};
  EXPECT_TRUE(sandhi_.ApplyToPhrase({"tule", "ala"}, &texts, nullptr));
  EXPECT_THAT(texts, ElementsAre("t u1 . l e0 gl", "a1 . l a0"));
  texts = {"t u1 . l e0", "a1 . l a0"};
  EXPECT_TRUE(sandhi_.ApplyToCompound({"tule", "ala"}, &texts, nullptr));
  EXPECT_THAT(texts, ElementsAre("t u1 . l e0", "a1 . l a0"));
}

TEST_F(Finnish, PronounceAWordWithCliticsAsItsBaseAndTheParticles) {
  Utterance utterance = test_support::WordsWithTokens(
      "words { type: EXL variant: 'xx-YY.0' spelling: 'kalakin' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'kalakinkinkin' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'kalakinkinkinkin' }"
      " words { id: 'tule' variant: 'xx-YY.0' spelling: 'tule' }"
      " words { id: 'kala' variant: 'xx-YY.0' spelling: 'kala' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'satakala' }");
  ASSERT_TRUE(pronounce_.Process(&utterance, false));
  // The glottalizing "tule" takes the next word's "k"; the second part of a compound loses its
  // primary stress.
  EXPECT_THAT(Pronounced(utterance),
              ElementsAre("kalakin: k a1 . l a0 . k i0 n",
                          "kalakinkinkin: k a1 . l a0 . k i0 n . k i0 n . k i0 n",
                          "kalakinkinkinkin: k a1 . l a0 . k i0 n . k i0 n . k i0 n . k i0 n",
                          "tule: t i1 . l e0 k", "kala: k a1 . l a0",
                          "satakala: s a1 . t a0 . k a0 . l a0"));
  EXPECT_TRUE(CheckIntegrity(utterance.linguistic()));
  // Every word is written again from its text after the sandhi, those it left alone too.
  for (const Syllable& syllable : utterance.linguistic().syllables()) {
    EXPECT_TRUE(syllable.has_name()) << syllable.ShortDebugString();
  }
}

TEST_F(Finnish, AWordOfThousandsOfCliticsDoesNotOverflowTheStack) {
  std::string spelling = "kala";
  for (int i = 0; i < 2000; ++i) spelling += "kin";
  Utterance utterance = test_support::WordsWithTokens(
      "words { type: EXL variant: 'xx-YY.0' spelling: '" + spelling + "' }");
  ASSERT_TRUE(pronounce_.Process(&utterance, false));
  EXPECT_EQ(utterance.linguistic().words_size(), 1);
}

}  // namespace
}  // namespace speech::tts
