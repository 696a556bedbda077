#include <gmock/gmock.h>

#include "vocalis/japanese/text/chunk_splitter.h"
#include "vocalis/japanese/text/japanese_patterns.h"
#include "vocalis/japanese/text/tts_utils.h"

namespace speech::japanese {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(JapanesePatterns, TestWordsAndPartsOfSpeech) {
  EXPECT_TRUE(IsUpperLetter("A"));
  EXPECT_FALSE(IsUpperLetter("AB"));
  EXPECT_TRUE(IsKanaOnly("カなー"));
  EXPECT_FALSE(IsKanaOnly("カ字"));
  EXPECT_TRUE(StartsWithSmallKana("ゃ"));
  EXPECT_FALSE(StartsWithSmallKana("ゃあ"));  // a full test of one character
  EXPECT_TRUE(IsLatinWord("Tōkyō"));
  EXPECT_TRUE(IsCapitalizedLatinWord("Tōkyō"));
  EXPECT_FALSE(IsCapitalizedLatinWord("TOKYO"));
  EXPECT_TRUE(IsNumberPos("名詞,数,*"));
  EXPECT_TRUE(IsCounterSuffixPos("名詞,接尾,助数詞"));
  // The anchor binds to the first alternative only.
  EXPECT_TRUE(IsSymbolPos("記号,一般"));
  EXPECT_FALSE(IsSymbolPos("x記号,一般"));
  EXPECT_TRUE(IsSymbolPos("x記号,括弧"));
  EXPECT_TRUE(IsNumberOrSymbolPos("名詞,数"));
  EXPECT_TRUE(IsAlphanumeric("ab 12"));
  EXPECT_TRUE(IsProperNounPos("名詞,固有名詞,人名"));
  EXPECT_FALSE(IsNounPos("動詞,名詞,"));
  EXPECT_TRUE(IsUnknownPos("UNKNOWN,*"));
  EXPECT_TRUE(EndsWithIng("きんぐ"));
  EXPECT_FALSE(IsHiraganaOnly("\xE3\x81"));
}

TEST(JapanesePatterns, CaptureWordIdsAccentRulesAndLabels) {
  std::string text;
  int32_t a = 0;
  int32_t b = 0;
  ASSERT_TRUE(ParseWordId("word_12", &text, &a));
  EXPECT_EQ(text, "word");
  EXPECT_EQ(a, 12);
  EXPECT_FALSE(ParseWordId("word_99999999999", &text, &a));
  ASSERT_TRUE(VerbAccentRule("x動詞%F2@0,1y", &text));
  EXPECT_EQ(text, "動詞%F2@0,1");
  ASSERT_TRUE(NounAccentRule("名詞%F-1", &text));
  EXPECT_EQ(text, "名詞%F-1");
  EXPECT_FALSE(AdjectiveAccentRule("名詞%F-1", &text));
  ASSERT_TRUE(ParseAccentModification("M4@3", &a, &b));
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 3);
  EXPECT_FALSE(ParseAccentModification("M3@3", &a, &b));
  ASSERT_TRUE(ParseAccentLabel("I-7", &text, &a));
  EXPECT_EQ(text, "I");
  EXPECT_EQ(a, 7);
}

TEST(JapanesePatterns, TheFirstMatchingCounterTypeWins) {
  EXPECT_EQ(CounterType("度"), 0);
  EXPECT_EQ(CounterType("時間"), 0);
  EXPECT_EQ(CounterType("着"), 0);
  EXPECT_EQ(CounterType("本"), 1);
  EXPECT_EQ(CounterType("円"), 6);
  EXPECT_EQ(CounterType("寸"), 12);
  EXPECT_EQ(CounterType("円円"), -1);
  EXPECT_TRUE(MatchesCounterType(9, "度"));
  EXPECT_FALSE(MatchesCounterType(13, "度"));
}

TEST(TtsUtils, SplitsMorae) {
  EXPECT_THAT(SplitIntoMorae("しゃしん"), ElementsAre("しゃ", "し", "ん"));
  EXPECT_THAT(SplitIntoMorae("がっこう"), ElementsAre("が", "っ", "こ", "う"));
  EXPECT_THAT(SplitIntoMorae("きゃぁ"), ElementsAre("きゃ", "ぁ"));
  EXPECT_THAT(SplitIntoMorae("っゃ"), ElementsAre("っ", "ゃ"));
  EXPECT_THAT(SplitIntoMorae("ゃ"), ElementsAre("ゃ"));
  EXPECT_THAT(SplitIntoMorae("カタカナ"), IsEmpty());
}

TEST(TtsUtils, LengthensVowels) {
  EXPECT_EQ(LengthenVowels("カア"), "カー");
  EXPECT_EQ(LengthenVowels("ケイ"), "ケー");
  EXPECT_EQ(LengthenVowels("コウ"), "コー");
  EXPECT_EQ(LengthenVowels("カアア"), "カーア");
  EXPECT_EQ(LengthenVowels("キイ"), "キー");
  EXPECT_EQ(LengthenVowels("ケエ"), "ケー");
  EXPECT_EQ(LengthenVowels("コオ"), "コー");
  EXPECT_EQ(LengthenVowels("アイウ"), "アイウ");
}

TEST(TtsUtils, PlacesTheAccentOfLoanwords) {
  EXPECT_EQ(LoanwordAccent("テレビ"), 1);
  EXPECT_EQ(LoanwordAccent("ダイビング"), 0);
  EXPECT_EQ(LoanwordAccent("コンピューター"), 3);
  EXPECT_EQ(LoanwordAccent("すてーしょん"), 2);  // す て ー しょ ん: shift past ん, skip ー
  EXPECT_EQ(LoanwordAccent("らーめん"), 1);      // ら ー め ん
}

TEST(TtsUtils, TellsValidReadings) {
  EXPECT_FALSE(TTSUtils::IsValidPron("ーあ"));
  EXPECT_FALSE(TTSUtils::IsValidPron("ゃあ"));
  EXPECT_TRUE(TTSUtils::IsValidPron("っか"));
  EXPECT_TRUE(TTSUtils::IsValidPron("かな"));
  EXPECT_FALSE(TTSUtils::IsValidPron("カナ"));
}

TEST(ChunkSplitter, TakesTheLongestKnownPieces) {
  const auto splitter = ChunkSplitter::Create({"き", "きゃ"});
  ASSERT_NE(splitter, nullptr);
  EXPECT_THAT(splitter->Split("きゃく"), ElementsAre("きゃ", "く"));
  EXPECT_THAT(splitter->Split("ききゃ"), ElementsAre("き", "きゃ"));
  testing::internal::CaptureStderr();
  EXPECT_THAT(splitter->Split(""), IsEmpty());
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Input word is empty."));
}

}  // namespace
}  // namespace speech::japanese
