// The tests that the Japanese text algorithms make of words, readings and part-of-speech texts,
// each a regular expression compiled once per process. A "full" test matches the whole text, a
// "partial" one anywhere (unless anchored). Text that is not valid UTF-8 matches nothing. Any
// thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace speech::japanese {

bool IsUpperLetter(std::string_view text);
bool IsLowerLetter(std::string_view text);
bool IsKanaOnly(std::string_view text);
// The text is exactly one small kana or the long-vowel mark.
bool StartsWithSmallKana(std::string_view text);
bool IsLatinWord(std::string_view text);
bool IsCapitalizedLatinWord(std::string_view text);
bool IsNumberPos(std::string_view pos);
bool IsVagueNumberWord(std::string_view text);
bool IsCounterSuffixPos(std::string_view pos);
bool HasSpecialSound(std::string_view text);
bool IsHiraganaOnly(std::string_view text);
bool IsSpecialMora(std::string_view text);
bool EndsWithIng(std::string_view text);
bool IsSymbolPos(std::string_view pos);
bool IsCommaOrPeriodPos(std::string_view pos);
bool IsNumberOrSymbolPos(std::string_view pos);
bool IsAlphanumeric(std::string_view text);
bool IsProperNounPos(std::string_view pos);
bool IsNounPos(std::string_view pos);
bool IsUnknownPos(std::string_view pos);

// "word_12": the word and 12. An integer beyond 32 bits fails the test.
bool ParseWordId(std::string_view text, std::string* word, int32_t* id);
// The accent rule of a verb, adjective or noun inside a feature text, such as "動詞%F2@0".
bool VerbAccentRule(std::string_view text, std::string* rule);
bool AdjectiveAccentRule(std::string_view text, std::string* rule);
bool NounAccentRule(std::string_view text, std::string* rule);
// "M2@3": 2 and 3.
bool ParseAccentModification(std::string_view text, int32_t* kind, int32_t* mora);
// "B-3" or "I-3": the letter and 3.
bool ParseAccentLabel(std::string_view text, std::string* tag, int32_t* accent);

// The counter types 0 to 12, whose letters a to m the accent features use.
constexpr int kCounterTypeCount = 13;
bool MatchesCounterType(int type, std::string_view text);
// The first type that `text` matches, or -1.
int CounterType(std::string_view text);

}  // namespace speech::japanese
