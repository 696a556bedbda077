#include "vocalis/textnorm/roman/classify_roman_numerals.h"

#include <gmock/gmock.h>

#include "base/split.h"
#include "base/strings.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;

// Word tokens named by the pieces of the text, spelt in lower case.
Utterance Tokens(const std::string& text) {
  Utterance utterance;
  for (const std::string& piece : base::Split(text, base::ByChar{' '}, base::kSkipEmpty)) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    token->set_name(piece);
    std::string spelling = piece;
    base::LowerString(&spelling);
    token->set_spelling(spelling);
    token->set_type(Token::WORD);
  }
  return utterance;
}

class RomanNumerals : public testing::Test {
 protected:
  RomanNumerals() {
    grammar_ = MakeGrammar({{"ROMAN_NUMERAL", Union({Cross("II", "2"), Cross("XIV", "14")})},
                            {"MORPHOSYNTACTIC_FEATURES", Cross("II", "gen")}});
    CHECK(classifier_.Init(FromText<RomanNumeralContextWords>(R"(
        context { spelling: 'king' semclass: ORDINAL_FEM max_distance_before: 1
                  min_distance_before: 1 }
        context { text: 'Chapter' semclass: CARDINAL morphosyntactic_features: 'nom'
                  min_distance_before: 1 max_distance_before: 1 }
        context { spelling: 'pope' semclass: ORDINAL all_proper: true min_distance_before: 1
                  max_distance_before: 3 }
        context { spelling: 'year' semclass: YEAR min_distance_after: 1 max_distance_after: 1 }
        context { spelling: 'page' semclass: DIGIT })"),
                           grammar_.get()));
  }

  Token Numeral(const std::string& text, int index) {
    Utterance utterance = Tokens(text);
    EXPECT_TRUE(classifier_.Process(&utterance, false));
    return utterance.linguistic().tokens(index);
  }

  std::unique_ptr<GrmManager> grammar_;
  ClassifyRomanNumerals classifier_;
};

TEST_F(RomanNumerals, ReadsANumeralAsItsContextWordSays) {
  EXPECT_THAT(
      Numeral("king II", 1),
      test_support::EqualsText("name: 'II' type: SEMIOTIC_CLASS"
                               " ordinal { integer: '2' morphosyntactic_features: 'gen,__FEM' }"));
  EXPECT_THAT(
      Numeral("Chapter XIV", 1),
      test_support::EqualsText("name: 'XIV' type: SEMIOTIC_CLASS"
                               " cardinal { integer: '14' morphosyntactic_features: 'nom' }"));
  EXPECT_THAT(Numeral("XIV year", 0),
              test_support::EqualsText("name: 'XIV' type: SEMIOTIC_CLASS date { year: '14' }"));
}

// With diagnostics, every application of the two rules is recorded under the step's name.
TEST_F(RomanNumerals, RecordsItsRuleApplicationsWhenAskedTo) {
  Utterance utterance = Tokens("king II");
  ASSERT_TRUE(classifier_.Process(&utterance, true));
  std::vector<std::string> applied;
  for (const StreamDiagnostics& stream : utterance.diagnostics().textnorm().stream_diagnostics()) {
    EXPECT_EQ(stream.component(), "classify_roman_numerals");
    for (const TextnormOperation& operation : stream.operation()) {
      const GrmApplicationDiagnostics& rule = operation.grm_application_diagnostic();
      applied.push_back(rule.rule() + " " + rule.input() + (rule.accepted() ? " ok" : " no"));
    }
  }
  EXPECT_THAT(applied,
              testing::ElementsAre("ROMAN_NUMERAL king no", "ROMAN_NUMERAL II ok",
                                   "ROMAN_NUMERAL II ok", "MORPHOSYNTACTIC_FEATURES II ok"));
  Utterance quiet = Tokens("king II");
  ASSERT_TRUE(classifier_.Process(&quiet, false));
  EXPECT_FALSE(quiet.has_diagnostics());
}

TEST_F(RomanNumerals, LeavesANumeralWithoutItsContextAlone) {
  // Too far, on the wrong side, a context word whose distances are 0, and no numeral.
  for (const auto& [text, index] : {std::pair("king the II", 2), std::pair("II king", 0),
                                    std::pair("page II", 1), std::pair("king VI", 1)}) {
    const Token token = Numeral(text, index);
    EXPECT_EQ(token.type(), Token::WORD) << text;
    EXPECT_FALSE(token.has_ordinal() || token.has_digit()) << text;
  }
}

TEST_F(RomanNumerals, AsksForProperWordsBetweenWhenTheContextWordDoes) {
  EXPECT_TRUE(Numeral("pope Anna Bea II", 3).has_ordinal());
  EXPECT_FALSE(Numeral("pope anna Bea II", 3).has_ordinal());
  EXPECT_FALSE(Numeral("pope ANNA II", 2).has_ordinal());
}

}  // namespace
}  // namespace speech::tts
