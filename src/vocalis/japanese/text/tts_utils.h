// Operations on Japanese readings: morae, long vowels, the accent of loanwords and the test of a
// valid reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace speech::japanese {
namespace TTSUtils {

// A hiragana reading that does not begin with a small kana or the long-vowel mark; one that
// begins with っ is valid.
bool IsValidPron(std::string_view reading);

// The morae of a hiragana text: a small kana joins the kana before it, while っ, ん and ー stand
// alone. Characters other than hiragana and ー are skipped.
std::vector<std::string> SplitIntoMorae(std::string_view hiragana);

// Katakana with a vowel that repeats the one before it written as ー: カア becomes カー.
std::string LengthenVowels(std::string_view katakana);

// The accent type of a loanword read as `reading` (katakana or hiragana).
int LoanwordAccent(std::string_view reading);

}  // namespace TTSUtils

// Callers within the Japanese text layer use the reading operations by their own names.
using TTSUtils::IsValidPron;
using TTSUtils::LengthenVowels;
using TTSUtils::LoanwordAccent;
using TTSUtils::SplitIntoMorae;

}  // namespace speech::japanese
