#include "vocalis/japanese/transliterate/japanese_transliterator.h"

#include <gmock/gmock.h>

#include "tests/support/grammar/rule_builder.h"
#include "vocalis/framework/object.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;

TEST(JapaneseTransliterator, TellsRomanWords) {
  for (const char* word : {"Tokyo", "tokyo", "Ono", "Tōkyō"}) {
    EXPECT_TRUE(JapaneseTransliterator::IsRomanWord(word)) << word;
  }
  for (const char* word : {"NHK", "USA", "ono", "tokyo2", "to-kyo", "Ab"}) {
    EXPECT_FALSE(JapaneseTransliterator::IsRomanWord(word)) << word;
  }
}

Token Verbatim(const std::string& text, bool skip = false) {
  Token token;
  token.set_type(Token::SEMIOTIC_CLASS);
  token.set_verbatim(text);
  token.set_skip(skip);
  return token;
}

TEST(JapaneseTransliterator, MakesLoanwordTokensThroughRomajiFirst) {
  const auto grammar = MakeGrammar({
      {"ROMAJI", Union({Cross("tokyo", "とうきょう"), Cross("ono", "おの")})},
      {"EN_TO_JA_PHONEMES", Union({Cross("tokyo", "X"), Cross("london", "r o N d o N")})},
      {"JA_PHONEMES_TO_HIRAGANA", Union({Cross("X", "ばつ"), Cross("r o N d o N", "ろんどん")})},
  });
  JapaneseTransliterator transliterator;
  ASSERT_TRUE(transliterator.Init(grammar.get()));
  Utterance utterance;
  auto* tokens = utterance.mutable_linguistic()->mutable_tokens();
  for (const Token& token : {Verbatim("Tokyo"), Verbatim("London"), Verbatim("Paris"),
                             Verbatim("Ono", true), Verbatim("NHK")}) {
    *tokens->Add() = token;
  }
  testing::internal::CaptureStderr();
  EXPECT_TRUE(transliterator.Process(&utterance, false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Could not transliterate [Paris]"));

  const Token& tokyo = utterance.linguistic().tokens(0);
  EXPECT_EQ(tokyo.type(), Token::WORD);
  EXPECT_TRUE(tokyo.next_space());
  EXPECT_EQ(tokyo.spelling(), "とうきょう");
  EXPECT_EQ(tokyo.wordid(), "とうきょう_2");  // と う きょ う
  EXPECT_EQ(tokyo.verbatim(), "Tokyo");
  const Token& london = utterance.linguistic().tokens(1);
  EXPECT_EQ(london.spelling(), "ろんどん");
  EXPECT_EQ(london.wordid(), "ろんどん_1");
  EXPECT_EQ(utterance.linguistic().tokens(2).type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(utterance.linguistic().tokens(3).type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(utterance.linguistic().tokens(4).type(), Token::SEMIOTIC_CLASS);
}

TEST(JapaneseTransliterator, TakesNoOtherRuleForAWordThatRomajiReads) {
  // The romaji rule reads "paris" but writes a label beyond a byte, which cannot be printed.
  nlp_fst::StdVectorFst romaji;
  romaji.SetStart(romaji.AddState());
  const std::string word = "paris";
  for (size_t i = 0; i < word.size(); ++i) {
    const nlp_fst::StateId next = romaji.AddState();
    const nlp_fst::Label output = i == 0 ? 300 : 0;
    romaji.AddArc(i, nlp_fst::StdArc(static_cast<unsigned char>(word[i]), output,
                                     nlp_fst::TropicalWeight::One(), next));
  }
  romaji.SetFinal(word.size(), nlp_fst::TropicalWeight::One());
  const auto grammar = MakeGrammar({
      {"ROMAJI", romaji},
      {"EN_TO_JA_PHONEMES", Cross("paris", "p a r i")},
      {"JA_PHONEMES_TO_HIRAGANA", Cross("p a r i", "ぱり")},
  });
  JapaneseTransliterator transliterator;
  ASSERT_TRUE(transliterator.Init(grammar.get()));
  Utterance utterance;
  *utterance.mutable_linguistic()->add_tokens() = Verbatim("Paris");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(transliterator.Process(&utterance, false));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Could not transliterate [Paris]"));
  EXPECT_EQ(utterance.linguistic().tokens(0).type(), Token::SEMIOTIC_CLASS);
}

TEST(JapaneseTransliteratorStream, IsRegistered) {
  std::unique_ptr<sarno::Object> object;
  EXPECT_TRUE(sarno::InstantiateRegistered("JapaneseTransliteratorStream", &object).ok());
}

}  // namespace
}  // namespace speech::tts
