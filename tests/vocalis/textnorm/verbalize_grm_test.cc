#include "vocalis/textnorm/verbalize/verbalize_grm.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/files/test_files.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;
using testing::ElementsAre;

class Verbalizing : public testing::Test {
 protected:
  Verbalizing() {
    CHECK(phonology_.Init(samples::EnglishPhonology()));
    file_ = test_support::OpenBytes(samples::EnglishLexiconText());
    lexicon_ = ReadLexicon(&phonology_, file_.get());
    grammar_ =
        MakeGrammar({{"ALL", Cross("verbatim: \"a\"", "cat sil dog sil|long two|0 cats|b")}});
  }

  // Each word as its id, its variant when forced, and its pause when it has one.
  std::vector<std::string> Words(const std::string& params, const std::string& tokens) {
    VerbalizeGrm verbalize;
    EXPECT_TRUE(verbalize.Init(grammar_.get(), FromText<TextnormParams>(params), &phonology_,
                               lexicon_.get(), nullptr));
    Utterance utterance;
    *utterance.mutable_linguistic() = FromText<LinguisticStructure>(tokens);
    for (int i = 0; i < utterance.linguistic().tokens_size(); ++i) {
      utterance.mutable_linguistic()->mutable_tokens(i)->mutable_links()->set_own_index(i);
    }
    EXPECT_TRUE(verbalize.Process(&utterance, false));
    std::vector<std::string> words;
    for (const Word& word : utterance.linguistic().words()) {
      std::string text = word.id();
      if (word.variant_forced()) text += "|" + word.variant();
      if (word.has_pause_length()) text += "/" + std::to_string(word.pause_length()).substr(0, 4);
      words.push_back(text);
    }
    return words;
  }

  Phonology phonology_;
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
  std::unique_ptr<GrmManager> grammar_;
};

constexpr char kTokens[] =
    "tokens { type: PUNCT phrase_break: true } tokens { type: SEMIOTIC_CLASS verbatim: 'a' }"
    " tokens { type: PUNCT pause_duration: 0.5 } tokens { type: PUNCT phrase_break: true }";

TEST_F(Verbalizing, CutsTheSpokenTextIntoWordsPausesAndVariants) {
  const host::LogCapture log;
  EXPECT_THAT(
      Words("medium_pause_length: 0.2", kTokens),
      ElementsAre("sil", "cat", "sil/0.20", "dog", "sil/0.19", "two|en-US.0", "cats", "sil/0.50"));
  EXPECT_TRUE(log.Contains("Unknown variant b(or en-US.b) in word cats"));
}

TEST_F(Verbalizing, DropsAVerbatimTokenThatNoRuleReadsWithoutComplaint) {
  const host::LogCapture log;
  EXPECT_THAT(Words("",
                    "tokens { type: PUNCT phrase_break: true }"
                    " tokens { type: SEMIOTIC_CLASS verbatim: 'q' }"
                    " tokens { type: SEMIOTIC_CLASS cardinal { integer: '1' } }"
                    " tokens { type: SEMIOTIC_CLASS skip: true cardinal { integer: '1' } }"
                    " tokens { type: WORD wordid: 'cat' variant: 'v' }"),
              ElementsAre("sil", "cat|v"));
  EXPECT_FALSE(log.Contains("verbatim"));
  EXPECT_TRUE(
      log.Contains("Failure to verbalize in FST ALL: for markup [cardinal { integer: \"1\" } ]"));
}

TEST_F(Verbalizing, GivesAnUtteranceWithoutWordsASilenceWordMadeFromItsLastToken) {
  VerbalizeGrm verbalize;
  ASSERT_TRUE(
      verbalize.Init(grammar_.get(), TextnormParams(), &phonology_, lexicon_.get(), nullptr));
  Utterance utterance;
  *utterance.mutable_linguistic() = FromText<LinguisticStructure>(
      "tokens { links { own_index: 0 } type: WORD spelling: 'zq' spelling_with_stress: 'z\\'q' }");
  const host::LogCapture log;
  EXPECT_TRUE(verbalize.Process(&utterance, false));
  ASSERT_EQ(utterance.linguistic().words_size(), 1);
  const Word& word = utterance.linguistic().words(0);
  EXPECT_EQ(word.id(), "sil");
  EXPECT_EQ(word.type(), Word::WORD);
  EXPECT_EQ(word.spelling(), "zq");
  EXPECT_EQ(word.spelling_with_stress(), "z'q");
  EXPECT_EQ(word.links().parent(), 0);
  EXPECT_EQ(utterance.linguistic().tokens(0).links().first_child(), 0);
}

TEST_F(Verbalizing, RefusesUnknownSchemesAndMissingSpecs) {
  VerbalizeGrm verbalize;
  const host::LogCapture log;
  EXPECT_FALSE(verbalize.Init(grammar_.get(), FromText<TextnormParams>("number_factorization: 'X'"),
                              &phonology_, lexicon_.get(), nullptr));
  EXPECT_TRUE(log.Contains("Unknown number factorization: X"));
  EXPECT_FALSE(verbalize.Init(grammar_.get(),
                              FromText<TextnormParams>("verbalize_using_spec_serializer: true"),
                              &phonology_, lexicon_.get(), nullptr));
  EXPECT_TRUE(log.Contains(
      "Empty serialize_spec. Check en_verbalize_spec target in the verbalize/en directory."));
}

}  // namespace
}  // namespace speech::tts
