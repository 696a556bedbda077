#include "vocalis/japanese/text/tts_utils.h"

#include <re2/re2.h>

#include <algorithm>
#include <memory>

#include "vocalis/japanese/kiru/text_util.h"
#include "vocalis/japanese/text/japanese_patterns.h"

namespace speech::japanese {
namespace {

constexpr char32_t kFirstHiragana = 0x3041;
constexpr char32_t kLastHiragana = 0x3096;
constexpr char32_t kLongVowelMark = 0x30FC;
constexpr char32_t kSmallTsu = 0x3063;
constexpr char32_t kN = 0x3093;
constexpr char32_t kSmallKana[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
                                   0x3083, 0x3085, 0x3087, 0x308E};

// Readings shorter than this many morae take accent type 1.
constexpr size_t kShortLoanword = 4;

bool IsSmallKana(char32_t c) {
  return std::find(std::begin(kSmallKana), std::end(kSmallKana), c) != std::end(kSmallKana);
}

}  // namespace

namespace TTSUtils {

bool IsValidPron(std::string_view reading) {
  if (!IsHiraganaOnly(reading)) return false;
  char32_t first;
  size_t length;
  kiru::DecodeUtf8Char(reading, &first, &length);
  return first == kSmallTsu || !StartsWithSmallKana(reading.substr(0, length));
}

std::vector<std::string> SplitIntoMorae(std::string_view hiragana) {
  std::vector<std::string> morae;
  char32_t special = 0;
  for (const char32_t c : kiru::DecodeUtf8(hiragana)) {
    if ((c < kFirstHiragana || c > kLastHiragana) && c != kLongVowelMark) continue;
    if (IsSmallKana(c)) {
      if (special != 0 || morae.empty()) morae.emplace_back();
      kiru::AppendCodePoint(c, &morae.back());
      special = c;
      continue;
    }
    morae.emplace_back();
    kiru::AppendCodePoint(c, &morae.back());
    special = c == kLongVowelMark || c == kSmallTsu || c == kN ? c : 0;
  }
  return morae;
}

std::string LengthenVowels(std::string_view katakana) {
  // Compiled once, on first use, like the patterns of japanese_patterns.cc.
  static const auto* rules = [] {
    auto* compiled = new std::vector<std::unique_ptr<RE2>>;
    for (const char* pattern :
         {"([アカサタナハマヤラワガザダバパァャヮ])ア", "([イキシチニヒミリギジヂビピィ])イ",
          "([ウクスツヌフムユルヴグズヅブプゥュ])ウ", "([エケセテネヘメレゲゼデベペェ])[イエ]",
          "([オコソトノホモヨロヲゴゾドボポォョ])[ウオ]"}) {
      compiled->push_back(std::make_unique<RE2>(pattern));
    }
    return compiled;
  }();
  std::string text(katakana);
  for (const auto& rule : *rules) RE2::GlobalReplace(&text, *rule, "\\1ー");
  return text;
}

int LoanwordAccent(std::string_view reading) {
  const std::string hiragana = kiru::KatakanaToHiragana(reading);
  const std::vector<std::string> morae = SplitIntoMorae(hiragana);
  const size_t n = morae.size();
  if (n < kShortLoanword) return 1;
  if (n != kShortLoanword && EndsWithIng(hiragana)) return 0;
  const std::string_view long_n = "ーん";
  const bool ends_in_long_n =
      hiragana.size() >= long_n.size() &&
      std::string_view(hiragana).substr(hiragana.size() - long_n.size()) == long_n;
  const bool shift = !ends_in_long_n && IsSpecialMora(morae.back());
  size_t k = n - 3 - (shift ? 1 : 0);
  while (k != 0 && IsSpecialMora(morae[k])) --k;
  return static_cast<int>(k) + 1;
}

}  // namespace TTSUtils
}  // namespace speech::japanese
