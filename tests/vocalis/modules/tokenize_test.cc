// Tokens from markup and from the tokenising rules, and their classes from the lexicon.
#include "vocalis/modules/tokenize/tokenize_and_classify_grm.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/vocalis/modules/english_system.h"
#include "vocalis/grammar/compact/compact_grammar_fsts.h"

namespace speech::fenra {
namespace {

using namespace nlp_fst::rules;
using test_support::EqualsText;
using test_support::FromText;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Reads each blank-free text as one token whose block is `open`, the text and `close`.
Rule OneTokenRule(const std::string& open, const std::string& close) {
  return Concatenate({Cross("", open), OneOrMore(CopyAnyExcept(" \"")), Cross("", close)});
}

class Tokenizing : public testing::Test {
 protected:
  // The utterance after tokenising the sentence, given as text.
  UtteranceP Run(const std::string& sentence, bool* result = nullptr,
                 ModuleUtterance* given = nullptr) {
    ModuleUtterance fresh;
    ModuleUtterance* utterance = given != nullptr ? given : &fresh;
    *utterance->message().mutable_input() = FromText<tts::Sentence>(sentence);
    const bool processed = algorithm_.Process(utterance);
    if (result != nullptr) *result = processed;
    return utterance->message();
  }

  bool SetUp(std::unique_ptr<tts::GrmManager> grammar, const std::string& params = "",
             const tts::PhonologyDefinitions& definitions = samples::EnglishPhonology()) {
    return algorithm_.Setup(grammar.release(), /*borrowed=*/false,
                            FromText<tts::TextnormParams>(params), definitions,
                            &english_.lexicon());
  }

  void SetUp() override {
    ASSERT_TRUE(SetUp(nlp_fst::rules::MakeGrammar(
        {{"TOKENIZE_AND_CLASSIFY",
          Union({OneTokenRule("tokens { name: \"", "\" } "),
                 Concatenate({Cross("", "tokens { letters: \""), OneOrMore(CopyAnyOf(kUpper)),
                              Cross("!", "\" } ")})})}})));
  }

  EnglishSystem english_;
  TokenizeAndClassifyGrm algorithm_;
};

// The tokens between the two phrase breaks, each on one line of the text format.
std::vector<std::string> Inner(const UtteranceP& utterance) {
  std::vector<std::string> tokens;
  for (int i = 1; i + 1 < utterance.tokens_size(); ++i) {
    tokens.push_back(utterance.tokens(i).ShortDebugString());
  }
  return tokens;
}

TEST_F(Tokenizing, OpensAndClosesWithAPhraseBreak) {
  const UtteranceP utterance = Run("");
  ASSERT_EQ(utterance.tokens_size(), 2);
  EXPECT_THAT(utterance.tokens(1), EqualsText("name: '' type: PUNCT phrase_break: true"));
}

TEST_F(Tokenizing, TakesMarkupAsItStands) {
  const UtteranceP utterance =
      Run("say { pause: 0.5 } say { words: 'cat  dog' voicemod { f0_scale: 2 } }"
          " say { word_sequence { id: 'cat' variant: 'en-US.0' } }"
          " say { cardinal { integer: '7' } }"
          " say { text: 'cats' address { } }");
  EXPECT_THAT(Inner(utterance),
              ElementsAre("parent: 0 type: PUNCT wordid: \"sil\" pause_duration: 0.5",
                          "parent: 1 type: WORD wordid: \"cat\" voice_mod { f0_scale: 2 }",
                          "parent: 1 type: WORD wordid: \"dog\" voice_mod { f0_scale: 2 }",
                          "parent: 2 type: WORD wordid: \"cat\" variant: \"en-US.0\"",
                          "parent: 3 type: SEMIOTIC_CLASS cardinal { integer: \"7\" }",
                          "parent: 4 name: \"cats\" type: WORD wordid: \"cats\" spelling: "
                          "\"cats\" start_index: 0 end_index: 3"));
}

TEST_F(Tokenizing, ReadsAnAddressThroughTheRulesAsItsTextForm) {
  // The address is written on one line of the text format, which ends in a blank.
  ASSERT_TRUE(SetUp(
      MakeGrammar({{"TOKENIZE_AND_CLASSIFY",
                    Concatenate({Cross("address { locality: \"", "tokens { name: \""),
                                 OneOrMore(CopyAnyExcept("\"")), Cross("\"  }", "\" } ")})}})));
  const UtteranceP utterance = Run("say { address { locality: 'Springfield' } }");
  ASSERT_EQ(utterance.tokens_size(), 3);
  EXPECT_EQ(utterance.tokens(1).name(), "Springfield");
  EXPECT_EQ(utterance.tokens(1).type(), Token::EXL);
  EXPECT_EQ(utterance.tokens(1).spelling(), "springfield");
}

TEST_F(Tokenizing, RefusesMarkupWordsThatNoLexiconHas) {
  const struct {
    const char* sentence;
    const char* message;
  } kCases[] = {
      {"say { words: 'cat zebra' }", "Wordid zebra (specified via markup) not in lexicon"},
      {"say { word_sequence { id: 'cat' variant: 'en-GB.0' } }",
       "Variant en-GB.0 of word cat (from markup) not in lexicon"},
      {"say { }", "Unknown semiotic class in Say proto."},
  };
  for (const auto& c : kCases) {
    EngineLogCapture log;
    bool result = true;
    Run(c.sentence, &result);
    EXPECT_FALSE(result) << c.sentence;
    EXPECT_THAT(log.Take(), HasSubstr(c.message));
  }
}

TEST_F(Tokenizing, AcceptsAMarkupWordOfTheUserLexicon) {
  ModuleUtterance utterance;
  ASSERT_TRUE(utterance.user_lexicon().LoadFromProto(FromText<tts::LexiconProto>(
      "header: '' legal_vowels: 'eh1' w { id: 'zebra' c: '' s { id: 'en.0' v: 'zebra' }"
      " p { id: 'en-US.0' v: 'z eh1 b' } }")));
  bool result = false;
  const UtteranceP tokenized =
      Run("say { word_sequence { id: 'zebra' variant: 'en-US.0' } }", &result, &utterance);
  EXPECT_TRUE(result);
  EXPECT_THAT(Inner(tokenized),
              ElementsAre("parent: 0 type: WORD wordid: \"zebra\" variant: \"en-US.0\""));
}

TEST_F(Tokenizing, ClassifiesWordsAndLetterSequencesByTheLexicon) {
  const UtteranceP utterance =
      Run("say { text: 'Cat' } say { text: 'zebra' } say { text: 'DOG!' } say { text: 'XY!' }");
  EXPECT_THAT(Inner(utterance),
              ElementsAre("parent: 0 name: \"Cat\" type: WORD wordid: \"cat\" spelling: \"cat\" "
                          "start_index: 0 end_index: 2",
                          "parent: 1 name: \"zebra\" type: EXL spelling: \"zebra\" start_index: 0 "
                          "end_index: 4",
                          "parent: 2 name: \"DOG\" type: WORD wordid: \"dog\" spelling: \"dog\" "
                          "start_index: 0 end_index: 3",
                          "parent: 3 name: \"XY!\" type: SEMIOTIC_CLASS letters: \"XY\" "
                          "start_index: 0 end_index: 2"));
}

TEST_F(Tokenizing, AppliesTheListedRulesInOrderAndNeedsTheDefaultOne) {
  ASSERT_TRUE(SetUp(MakeGrammar({{"TOKENIZE_AND_CLASSIFY", Copy("unused")},
                                 {"FIRST", Cross("twin", "cat dog")},
                                 {"SECOND", OneTokenRule("tokens { name: \"", "\" } ")}}),
                    "tokenization_rule { name: 'FIRST' } tokenization_rule { name: 'SECOND' }"));
  // "cat dog" holds a blank, which the second rule cannot read.
  EngineLogCapture log;
  bool result = true;
  Run("say { text: 'twin' }", &result);
  EXPECT_FALSE(result);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to tokenize input: [twin]"));

  EXPECT_FALSE(SetUp(MakeGrammar({{"FIRST", Copy("a")}}), "tokenization_rule { name: 'FIRST' }"));
  EXPECT_THAT(log.Take(), HasSubstr("Grammar must contain FST [TOKENIZE_AND_CLASSIFY]"));
  EXPECT_FALSE(SetUp(MakeGrammar({{"TOKENIZE_AND_CLASSIFY", Copy("a")}}),
                     "tokenization_rule { name: 'OTHER' }"));
  EXPECT_THAT(log.Take(), HasSubstr("Grammar doesn't contain required rule OTHER"));
}

TEST_F(Tokenizing, LeavesABorrowedGrammarToItsOwner) {
  const std::unique_ptr<tts::GrmManager> grammar =
      MakeGrammar({{"TOKENIZE_AND_CLASSIFY", OneTokenRule("tokens { name: \"", "\" } ")}});
  for (const std::string params : {"", "tokenization_rule { name: 'OTHER' }"}) {
    SCOPED_TRACE(params);
    EngineLogCapture log;
    for (int round = 0; round < 2; ++round) {
      TokenizeAndClassifyGrm borrower;
      if (!borrower.Setup(grammar.get(), /*borrowed=*/true, FromText<tts::TextnormParams>(params),
                          samples::EnglishPhonology(), &english_.lexicon())) {
        EXPECT_FALSE(params.empty());
        EXPECT_THAT(log.Take(), HasSubstr("Grammar doesn't contain required rule OTHER"));
        continue;
      }
      ModuleUtterance utterance;
      *utterance.message().mutable_input() = FromText<tts::Sentence>("say { text: 'zebra' }");
      EXPECT_TRUE(borrower.Process(&utterance));
      EXPECT_THAT(Inner(utterance.message()), ElementsAre(HasSubstr("name: \"zebra\"")));
    }
  }
  EXPECT_NE(grammar->GetFst("TOKENIZE_AND_CLASSIFY"), nullptr);
}

// A look-ahead rule reads the text once it is renumbered for it; a text that cannot be renumbered
// is reported as that alone.
TEST_F(Tokenizing, ALookAheadRuleReadsTheRenumberedTextOrSaysWhyNot) {
  std::unique_ptr<tts::GrmManager> grammar =
      MakeGrammar({{"TOKENIZE_AND_CLASSIFY", OneTokenRule("tokens { name: \"", "\" } ")}});
  const nlp_fst::StdVectorFst plain(*grammar->GetFst("TOKENIZE_AND_CLASSIFY"));
  grammar->SetFst("TOKENIZE_AND_CLASSIFY",
                  std::make_unique<CompactLookAhead<uint32_t, uint32_t, true>::Fst>(plain));
  tts::GrmManager* manager = grammar.get();
  ASSERT_TRUE(SetUp(std::move(grammar)));
  EXPECT_THAT(Inner(Run("say { text: 'cat' }")), ElementsAre(HasSubstr("name: \"cat\"")));

  // Left in the rule's place, a rule of no look-ahead type cannot renumber the text.
  manager->SetFst("TOKENIZE_AND_CLASSIFY", std::make_unique<nlp_fst::StdVectorFst>(plain));
  EngineLogCapture log;
  bool result = true;
  Run("say { text: 'cat' }", &result);
  EXPECT_FALSE(result);
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("Failed to relabel input FST (unknown type: vector)."));
  EXPECT_THAT(lines, testing::Not(HasSubstr("Failed to tokenize input")));
}

TEST_F(Tokenizing, FailsWhenTheTokenDescriptionDoesNotRead) {
  ASSERT_TRUE(SetUp(
      MakeGrammar({{"TOKENIZE_AND_CLASSIFY", OneTokenRule("tokens { colour: \"", "\" } ")}})));
  EngineLogCapture log;
  bool result = true;
  Run("say { text: 'cat' }", &result);
  EXPECT_FALSE(result);
  EXPECT_THAT(log.Take(), HasSubstr("Error in reading token string."));
}

TEST_F(Tokenizing, ResolvesAStressMarkedSpellingByItsStressedSyllable) {
  tts::PhonologyDefinitions definitions = samples::EnglishPhonology();
  definitions.set_spelling_stress_mark("'");
  definitions.set_vowel_letters("a e i o u");
  ASSERT_TRUE(
      SetUp(MakeGrammar({{"TOKENIZE_AND_CLASSIFY", OneTokenRule("tokens { name: \"", "\" } ")}}),
            "", definitions));
  // "seventeen" has primary stress on its first and last syllables only.
  const UtteranceP utterance = Run("say { text: \"se'venteen\" } say { text: \"seve'nteen\" }");
  EXPECT_EQ(utterance.tokens(1).type(), Token::WORD);
  EXPECT_EQ(utterance.tokens(1).wordid(), "seventeen");
  EXPECT_FALSE(utterance.tokens(1).has_spelling_with_stress());
  EXPECT_EQ(utterance.tokens(2).type(), Token::EXL);
  EXPECT_EQ(utterance.tokens(2).spelling_with_stress(), "seve'nteen");
}

}  // namespace
}  // namespace speech::fenra
