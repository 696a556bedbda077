// Words from tokens: through the verbalising rules, from the lexicon, and as pauses.
#include "vocalis/modules/verbalize/verbalize_grm.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/vocalis/modules/english_system.h"

namespace speech::fenra {
namespace {

using namespace nlp_fst::rules;
using test_support::FromText;
using testing::ElementsAre;
using testing::HasSubstr;

// Speaks a verbatim token as the text that `words` maps its value to.
Rule SpeakVerbatim(const std::vector<std::pair<std::string, std::string>>& words) {
  std::vector<Rule> readings;
  for (const auto& [value, spoken] : words) {
    readings.push_back(Cross("verbatim: " + value, spoken));
  }
  return Union(readings);
}

class Verbalizing : public testing::Test {
 protected:
  bool SetUp(const std::vector<NamedRule>& rules, const std::string& params = "") {
    return algorithm_.Setup(MakeGrammar(rules).release(), /*borrowed=*/false,
                            FromText<tts::TextnormParams>(params), &english_.phonology(),
                            &english_.lexicon());
  }

  // The words made from the tokens, given as text.
  UtteranceP Run(const std::string& tokens) {
    ModuleUtterance utterance(FromText<UtteranceP>(tokens));
    EXPECT_TRUE(algorithm_.Process(&utterance));
    return utterance.message();
  }

  // Each word as id@parent, with its pause length when it has one.
  static std::vector<std::string> Words(const UtteranceP& utterance) {
    std::vector<std::string> words;
    for (const Word& word : utterance.words()) {
      words.push_back(word.id() + "@" + std::to_string(word.parent()) +
                      (word.has_pause_length() ? "/" + std::to_string(word.pause_length()) : ""));
    }
    return words;
  }

  EnglishSystem english_;
  VerbalizeGrm algorithm_;
};

TEST_F(Verbalizing, LinksWordsToTokensAndMergesPauses) {
  ASSERT_TRUE(SetUp({{"ALL", SpeakVerbatim({{"hi", "cat sil dog"}})}}));
  const UtteranceP utterance =
      Run("tokens { type: PUNCT phrase_break: true }"
          " tokens { type: WORD wordid: 'cat' spelling: 'cat' variant: 'en-US.0' }"
          " tokens { type: PUNCT pause_duration: 0.3 } tokens { type: PUNCT pause_duration: 0.5 }"
          " tokens { type: SEMIOTIC_CLASS verbatim: 'hi' }"
          " tokens { type: EXL spelling: 'zebra' spelling_with_stress: 'ze`bra' }"
          " tokens { type: PUNCT phrase_break: true }");
  EXPECT_THAT(Words(utterance), ElementsAre("sil@0", "cat@1", "sil@2/0.500000", "cat@4",
                                            "sil@4/0.080000", "dog@4", "@5", "sil@6"));
  EXPECT_EQ(utterance.tokens(4).first_daughter(), 3);
  EXPECT_EQ(utterance.tokens(4).last_daughter(), 5);
  EXPECT_FALSE(utterance.tokens(3).has_first_daughter());
  const Word& cat = utterance.words(1);
  EXPECT_TRUE(cat.variant_forced());
  EXPECT_EQ(cat.type(), Word::WORD);
  const Word& zebra = utterance.words(6);
  EXPECT_EQ(zebra.type(), Word::EXL);
  EXPECT_EQ(zebra.spelling_with_stress(), "ze`bra");
  EXPECT_EQ(zebra.variant(), "en-US.0");
}

TEST_F(Verbalizing, LeavesABorrowedGrammarToItsOwner) {
  const std::unique_ptr<tts::GrmManager> grammar =
      MakeGrammar({{"ALL", SpeakVerbatim({{"hi", "cat"}})}});
  const UtteranceP tokens = FromText<UtteranceP>("tokens { type: SEMIOTIC_CLASS verbatim: 'hi' }");
  for (const std::string params : {"", "number_factorization: 'Roman'"}) {
    SCOPED_TRACE(params);
    EngineLogCapture log;
    for (int round = 0; round < 2; ++round) {
      VerbalizeGrm borrower;
      if (!borrower.Setup(grammar.get(), /*borrowed=*/true, FromText<tts::TextnormParams>(params),
                          &english_.phonology(), &english_.lexicon())) {
        EXPECT_FALSE(params.empty());
        EXPECT_THAT(log.Take(), HasSubstr("Unknown number factorization: Roman"));
        continue;
      }
      ModuleUtterance utterance(tokens);
      EXPECT_TRUE(borrower.Process(&utterance));
      EXPECT_THAT(Words(utterance.message()), ElementsAre("cat@0", "sil@0"));
    }
  }
  EXPECT_NE(grammar->GetFst("ALL"), nullptr);
}

TEST_F(Verbalizing, GivesAtLeastOneSilenceUnderTheLastToken) {
  ASSERT_TRUE(SetUp({{"ALL", SpeakVerbatim({})}}));
  const UtteranceP utterance =
      Run("tokens { type: WORD wordid: 'cat' } tokens { type: PUNCT spelling: 'x' }");
  EXPECT_THAT(Words(utterance), ElementsAre("cat@0", "sil@1"));
  EXPECT_EQ(utterance.words(1).spelling(), "x");
  EXPECT_THAT(Words(Run("")), ElementsAre());
}

TEST_F(Verbalizing, DropsATokenThatNoRuleReads) {
  ASSERT_TRUE(SetUp({{"ALL", SpeakVerbatim({{"hi", "cat"}})}}));
  EngineLogCapture log;
  const UtteranceP utterance =
      Run("tokens { type: SEMIOTIC_CLASS verbatim: 'ho' } tokens { type: SEMIOTIC_CLASS cardinal {"
          " integer: '1' } } tokens { type: WORD } tokens { type: SEMIOTIC_CLASS verbatim: 'hi' }");
  // A verbatim text that no rule reads is common enough to be only news.
  EXPECT_EQ(log.LevelOf("Failure to verbalize in FST ALL: for markup [verbatim: \"ho\" ]"),
            kFenraInfo);
  EXPECT_EQ(log.LevelOf("for markup [cardinal { integer: \"1\" } ]"), kFenraWarning);
  EXPECT_EQ(log.LevelOf("Unable to verbalize token [type: WORD ]"), kFenraError);
  EXPECT_THAT(Words(utterance), ElementsAre("cat@3", "sil@3"));
}

TEST_F(Verbalizing, ResolvesSpokenWordsNamedPausesAndVariants) {
  ASSERT_TRUE(SetUp({{"ALL", SpeakVerbatim({{"a", "sil|long cat|en-US.0 dog|0 zebra sil|loud"},
                                            {"b", "dog|7"}})}}));
  EngineLogCapture log;
  const UtteranceP utterance =
      Run("tokens { type: WORD wordid: 'cat' } tokens { type: SEMIOTIC_CLASS verbatim: 'a' }"
          " tokens { type: SEMIOTIC_CLASS verbatim: 'b' }");
  EXPECT_THAT(Words(utterance), ElementsAre("cat@0", "sil@1/0.190000", "cat@1", "dog@1", "zebra@1",
                                            "sil@1/0.050000", "dog@2"));
  EXPECT_TRUE(utterance.words(2).variant_forced());
  EXPECT_EQ(utterance.words(3).variant(), "en-US.0");
  EXPECT_TRUE(utterance.words(3).variant_forced());
  EXPECT_EQ(utterance.words(4).type(), Word::EXL);
  EXPECT_EQ(utterance.words(6).variant(), "en-US.0");
  EXPECT_FALSE(utterance.words(6).variant_forced());
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Unknown pause duration requested: loud"));
  EXPECT_THAT(lines, HasSubstr("Unknown variant 7 (or en-US.7) in word dog"));
}

TEST_F(Verbalizing, ReadsTheRepeatedPartTwiceWhenTheGrammarHasAReduplicationRule) {
  // Without a listed rule, "ALL" comes with "REDUP" but not with the missing "PARENS".
  ASSERT_TRUE(SetUp({{"ALL", Union({Cross("verbatim: ab", "cat", 1), Cross("abab", "dog")})},
                     {"REDUP", Cross("verbatim: ab", "ab")}}));
  EXPECT_EQ(algorithm_.VerbalizeToken(FromText<Token>("verbatim: 'ab'")), "dog");
  ASSERT_TRUE(SetUp({{"ALL", Union({Cross("verbatim: ab", "cat", 1), Cross("abab", "dog")})}}));
  EXPECT_EQ(algorithm_.VerbalizeToken(FromText<Token>("verbatim: 'ab'")), "cat");
}

TEST_F(Verbalizing, HandsTheRulesAStyledAndDuplicatedClass) {
  ASSERT_TRUE(SetUp({{"ALL", Closure(CopyAnyExcept(""))}},
                    "duplicated_message_types: 'date' duplicated_message_types: 'money'"));
  const std::string text = algorithm_.VerbalizeToken(
      FromText<Token>("name: 'x' type: SEMIOTIC_CLASS date { year: '1999' } spelling: 'x'"));
  EXPECT_THAT(
      text, testing::ContainsRegex(
                "duplicator \\{ date \\{ year: \"?1999\"? \\} date \\{ year: \"?1999\"? \\} \\}"));
  EXPECT_THAT(text, testing::Not(HasSubstr("name")));

  ModuleUtterance utterance(
      FromText<UtteranceP>("input { style { money: 3 } } tokens { type: SEMIOTIC_CLASS "
                           "money { amount { integer_part: '1' } currency: 'usd' } }"));
  ASSERT_TRUE(algorithm_.Process(&utterance));
  EXPECT_EQ(utterance.message().tokens(0).money().style(), 3);
}

TEST_F(Verbalizing, RefusesSettingsThatTheGrammarCannotServe) {
  const struct {
    const char* params;
    const char* message;
  } kCases[] = {
      {"verbalization_rule { name: 'ALL' parens: 'PARENS' }",
       "Grammar doesn't contain required rule PARENS"},
      {"number_factorization: 'Roman'", "Unknown number factorization: Roman"},
  };
  for (const auto& c : kCases) {
    EngineLogCapture log;
    EXPECT_FALSE(SetUp({{"ALL", Copy("a")}}, c.params)) << c.params;
    EXPECT_THAT(log.Take(), HasSubstr(c.message));
  }
  EngineLogCapture log;
  EXPECT_FALSE(SetUp({{"OTHER", Copy("a")}}));
  EXPECT_THAT(log.Take(), HasSubstr("Grammar must contain FST [ALL]"));
}

}  // namespace
}  // namespace speech::fenra
