#include "vocalis/pronounce/select_variants.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using test_support::TestSyllable;

bool IsVowel(const std::string& phoneme) {
  return phoneme == "a" || phoneme == "i" || phoneme == "o";
}

class Variants : public testing::Test {
 protected:
  Variants() {
    file_ = test_support::OpenBytes(
        "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1 a2 i1 o1'"
        " w { id: 'sil' c: '' syn: SILENCE p { id: 'xx-YY.0' v: 'sil' } }"
        " w { id: 'pi' c: '' s { id: 'xx.0' v: 'pi' } p { id: 'xx-YY.0' v: 'p i1' }"
        "     p { id: 'xx-YY.1' v: 'p a1 . t a2' } }"
        " w { id: 'to' c: '' syn: FUNCTION s { id: 'xx.0' v: 'to' } p { id: 'xx-YY.0' v: 't o1' }"
        "     p { id: 'xx-YY.1' v: 't a1' } }"
        "}");
    lexicon_ = ReadLexicon(&test_support::SmallPhonology(), file_.get());
    CHECK(lexicon_ != nullptr);
  }

  // "kata" and the word between silences; the word has the pronunciation of its variant.
  static Utterance Sentence(const std::string& id, const std::string& variant,
                            const std::vector<TestSyllable>& syllables, bool more = false) {
    Utterance utterance;
    test_support::AddSilence(&utterance);
    if (more)
      test_support::AddWord(&utterance, "kata", LexiconProto::Entry::UNSPECIFIED,
                            {{1, {"k", "a"}}, {2, {"t", "a"}}});
    test_support::AddWord(&utterance, id, LexiconProto::Entry::UNSPECIFIED, syllables);
    test_support::AddSilence(&utterance);
    LinguisticStructure* structure = utterance.mutable_linguistic();
    for (Word& word : *structure->mutable_words()) {
      word.set_spelling(word.id());
      word.set_variant("xx-YY.0");
    }
    structure->mutable_words(more ? 2 : 1)->set_variant(variant);
    for (Phoneme& phoneme : *structure->mutable_phonemes()) {
      if (IsVowel(phoneme.name())) phoneme.set_vowel(true);
    }
    return utterance;
  }

  std::string Run(const std::string& model, Utterance* utterance) {
    SelectVariants select;
    select.Init(lexicon_.get(), FromText<ClassificationModel>(model));
    EXPECT_TRUE(select.Process(utterance, false));
    EXPECT_TRUE(CheckIntegrity(utterance->linguistic()));
    const Word& word = utterance->linguistic().words(utterance->linguistic().words_size() - 2);
    return word.variant() + ": " + WordPronunciationString(*utterance, word);
  }

  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(Variants, TakeTheFirstVariantOfALoneFunctionWordWhateverTheModelSays) {
  Utterance utterance = Sentence("to", "xx-YY.1", {{1, {"t", "a"}}});
  EXPECT_EQ(Run("feature { name: 'wordid:to' weight: [0, 5] }", &utterance), "xx-YY.0: t o1");
}

TEST_F(Variants, ScoreTheVariantsOfTheWordsInTheModel) {
  struct Case {
    const char* model;
    const char* result;
  };
  // Word features add to that word only, and plain features to every word that has them; equal
  // scores keep the first variant.
  for (const Case& c :
       {Case{"feature { name: 'pi:prev_spelling:kata' weight: [0, 1] }", "xx-YY.1: p a1 . t a2"},
        Case{"feature { name: 'pi:prev_spelling:kata' weight: [0, 1] }"
             " feature { name: 'prev_phoneme:a' weight: [2, 0] }",
             "xx-YY.0: p i1"},
        Case{"feature { name: 'pi:next_phoneme:sil' weight: [1, 1] }", "xx-YY.0: p i1"},
        Case{"feature { name: 'kata:x:y' weight: [0, 1] }", "xx-YY.0: p i1"}}) {
    Utterance utterance = Sentence("pi", "xx-YY.0", {{1, {"p", "i"}}}, true);
    EXPECT_EQ(Run(c.model, &utterance), c.result) << c.model;
    // The new vowels are marked, the old ones no longer.
    for (const Phoneme& phoneme : utterance.linguistic().phonemes()) {
      EXPECT_EQ(phoneme.vowel(), IsVowel(phoneme.name())) << phoneme.name();
    }
  }
  Utterance shorter = Sentence("pi", "xx-YY.1", {{1, {"p", "a"}}, {2, {"t", "a"}}}, true);
  EXPECT_EQ(Run("feature { name: 'pi:prev_spelling:kata' weight: [1, 0] }", &shorter),
            "xx-YY.0: p i1");
  EXPECT_EQ(shorter.linguistic().syllables_size(), 5);
}

// The word's syllables and phonemes are rewritten where they stand: what else they carry stays
// with the positions that are reused, and nothing but stresses, names and vowels is written.
TEST_F(Variants, RewriteTheChosenPronunciationInPlace) {
  struct Case {
    const char* model;
    const char* variant;
    std::vector<TestSyllable> syllables;
    const char* result;
    std::vector<float> starts;  // Of the word's phonemes afterwards, 0 for a new one.
  };
  for (const Case& c : {Case{"feature { name: 'pi:prev_spelling:kata' weight: [0, 1] }",
                             "xx-YY.0",
                             {{1, {"p", "i"}}},
                             "xx-YY.1: p a1 . t a2",
                             {1, 2, 0, 0}},
                        Case{"feature { name: 'pi:prev_spelling:kata' weight: [1, 0] }",
                             "xx-YY.1",
                             {{1, {"p", "a"}}, {2, {"t", "a"}}},
                             "xx-YY.0: p i1",
                             {1, 2}}}) {
    Utterance utterance = Sentence("pi", c.variant, c.syllables, true);
    const Word& word = utterance.linguistic().words(2);
    float start = 1;
    for (int p = FirstChildIndex(utterance.linguistic().syllables(FirstChildIndex(word)));
         p <= LastChildIndex(utterance.linguistic().syllables(LastChildIndex(word))); ++p) {
      utterance.mutable_linguistic()->mutable_phonemes(p)->set_start(start++);
    }
    EXPECT_EQ(Run(c.model, &utterance), c.result) << c.model;
    std::vector<float> starts;
    for (int s = FirstChildIndex(word); s <= LastChildIndex(word); ++s) {
      const Syllable& syllable = utterance.linguistic().syllables(s);
      EXPECT_FALSE(syllable.has_name()) << c.result;
      for (int p = FirstChildIndex(syllable); p <= LastChildIndex(syllable); ++p) {
        starts.push_back(utterance.linguistic().phonemes(p).start());
      }
    }
    EXPECT_EQ(starts, c.starts) << c.result;
  }
}

TEST_F(Variants, WarnOfAWordInTheModelWithOneVariantWritingTheWholeWord) {
  Utterance utterance = Sentence("sil", "xx-YY.0", {{0, {"sil"}}}, true);
  const host::LogCapture log;
  Run("feature { name: 'wordid:sil' weight: [1] }", &utterance);
  EXPECT_TRUE(
      log.Contains("Word in model has only one variant: links { own_index: 2 first_child: 3 "));
}

TEST_F(Variants, ReadTheToneAfterANeutralTonedYSyllable) {
  SelectVariants select;
  select.Init(lexicon_.get(), ClassificationModel());
  Utterance utterance;
  test_support::AddSilence(&utterance);
  test_support::AddWord(&utterance, "pi", LexiconProto::Entry::UNSPECIFIED, {{1, {"p", "i"}}});
  test_support::AddWord(&utterance, "ya", LexiconProto::Entry::UNSPECIFIED,
                        {{CMN_NEUTRAL_TONE, {"y", "a"}}, {4, {"t", "a"}}});
  EXPECT_THAT(select.ExtractFeatures(utterance, 1),
              testing::ElementsAre("phrase_initial:1", "phrase_final:0", "prev_phoneme:sil",
                                   "next_phoneme:y", "lexical_syntax:UNSPECIFIED", "wordid:pi",
                                   "prev_spelling:", "next_spelling:", "next_tone:4"));
}

}  // namespace
}  // namespace speech::tts
