#include "vocalis/textnorm/rewrite/rewrite_grm.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/lexicon/flexible_lexicon.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz ";

// Rewrites "ph" as "f" and keeps every other lower-case letter; rejects anything else.
Rule PhAsF() { return Closure(Union({Cross("ph", "f"), CopyAnyOf(kLetters, 1)})); }

TEST(RewriteGrm, NormalizesAndRewritesEachTextAndKeepsWhatItCannot) {
  const auto grammar = MakeGrammar({{"REWRITE", Concatenate({PhAsF(), Closure(Cross("", " "))})}});
  RewriteGrm rewrite;
  ASSERT_TRUE(rewrite.Init(TextnormParams(), grammar.get()));
  // Normalisation lengthens "ph", and fails for "phlox".
  const test_support::FakeJvm jvm([](auto&, const std::string& text) -> std::optional<std::string> {
    if (text == "phlox") return std::nullopt;
    return text == "ph" ? "phone" : text;
  });
  Utterance utterance;
  *utterance.mutable_sentence() = FromText<Sentence>(
      "say { text: 'ph' } say { pause: 1 } say { text: 'Phone' } say { text: 'phlox' }");
  const host::LogCapture log;
  EXPECT_TRUE(rewrite.Process(&utterance, true));
  EXPECT_THAT(utterance.sentence(),
              test_support::EqualsText("say { text: 'fone' } say { pause: 1 } say { text: 'Phone' }"
                                       " say { text: 'flox' }"));
  EXPECT_TRUE(log.Contains("Failed to rewrite input: [Phone]"));
  EXPECT_EQ(utterance.diagnostics().textnorm().stream_diagnostics(0).operation(0).code_diagnostic(),
            "Normalized [ph] to [phone]");

  Utterance plain;
  *plain.mutable_sentence() = FromText<Sentence>("say { text: 'ph' }");
  RewriteGrm without_nfc;
  ASSERT_TRUE(without_nfc.Init(FromText<TextnormParams>("normalize_to_nfc: false"), grammar.get()));
  EXPECT_TRUE(without_nfc.Process(&plain, false));
  EXPECT_EQ(plain.sentence().say(0).text(), "f");
}

TEST(RewriteGrm, NeedsItsRule) {
  const auto grammar = MakeGrammar({{"OTHER", PhAsF()}});
  RewriteGrm rewrite;
  const host::LogCapture log;
  EXPECT_FALSE(rewrite.Init(TextnormParams(), grammar.get()));
  EXPECT_TRUE(log.Contains("Grammar must contain FST \"REWRITE\""));
}

class Transliteration : public testing::Test {
 protected:
  Transliteration() {
    lexicon_.LoadFromProto(FromText<LexiconProto>(
        "header: '' legal_vowels: 'o1' w { id: 'fon' s { id: '0' v: 'fon' } p { id: 'p' v: 'o1' }"
        " c: '' }"));
  }

  std::vector<std::string> Transliterated(const std::string& rules, const std::string& words) {
    TransliterateGrm transliterate;
    EXPECT_TRUE(transliterate.Init(FromText<TextnormParams>(rules), &lexicon_, grammar_.get()));
    Utterance utterance;
    *utterance.mutable_linguistic() = FromText<LinguisticStructure>(words);
    EXPECT_TRUE(transliterate.Process(&utterance, false));
    std::vector<std::string> result;
    for (const Word& word : utterance.linguistic().words()) {
      result.push_back(word.spelling() + "/" + Word::Type_Name(word.type()) + "/" + word.id());
    }
    return result;
  }

  const test_support::FakeJvm jvm_;
  FlexibleLexicon lexicon_;
  const std::unique_ptr<GrmManager> grammar_ = MakeGrammar(
      {{"TRANS", PhAsF()}, {"DROP_E", Closure(Union({Cross("e", ""), CopyAnyOf(kLetters, 1)}))}});
};

TEST_F(Transliteration, RewritesUnknownLowerCaseLatinWordsAndTypesThemAgain) {
  EXPECT_THAT(
      Transliterated("",
                     "words { type: EXL spelling: 'phon' }"
                     " words { type: EXL spelling: 'Phon' }"
                     " words { type: EXL spelling: 'p' }"
                     " words { type: WORD spelling: 'phon' }"
                     " words { type: EXL spelling: 'phlox' }"),
      testing::ElementsAre("fon/WORD/fon", "Phon/EXL/", "p/EXL/", "phon/WORD/", "flox/EXL/"));
}

TEST_F(Transliteration, AppliesSeveralRulesInOrder) {
  EXPECT_THAT(Transliterated("translit_rule { name: 'TRANS' } translit_rule { name: 'DROP_E' }",
                             "words { type: EXL spelling: 'phone' }"),
              testing::ElementsAre("fon/WORD/fon"));
}

}  // namespace
}  // namespace speech::tts
