#include "vocalis/japanese/text/japanese_patterns.h"

#include <re2/re2.h>

#include <memory>
#include <vector>

#include "base/logging.h"

namespace speech::japanese {
namespace {

enum class Match { kFull, kPartial };

enum Pattern {
  kUpperLetter,
  kLowerLetter,
  kKanaOnly,
  kSmallKana,
  kLatinWord,
  kCapitalizedLatinWord,
  kNumberPos,
  kVagueNumberWord,
  kCounterSuffixPos,
  kSpecialSound,
  kHiraganaOnly,
  kSpecialMora,
  kEndsWithIng,
  kSymbolPos,
  kCommaOrPeriodPos,
  kAlphanumeric,
  kProperNounPos,
  kNounPos,
  kUnknownPos,
  kWordId,
  kVerbAccentRule,
  kAdjectiveAccentRule,
  kNounAccentRule,
  kAccentModification,
  kAccentLabel,
  kFirstCounterType,
};

struct PatternRow {
  Match match;
  const char* pattern;
};

// In the order of the enumeration, then the counter types. In the symbol and punctuation tests the
// anchor binds to the first alternative only.
constexpr PatternRow kPatterns[] = {
    {Match::kFull, "[A-Z]"},
    {Match::kFull, "[a-z]"},
    {Match::kFull, R"(^[ー\p{Katakana}\p{Hiragana}]+$)"},
    {Match::kFull, "^[ーぁぃぅぇぉゃゅょっゎァィゥェャュッォョヮ]"},
    {Match::kPartial, "^[a-zA-ZāēīōūĀĒĪŌŪ]+$"},
    {Match::kFull, "^[A-ZĀĒĪŌŪ][a-zāēīōū]+$"},
    {Match::kPartial, "(-数詞)|(名詞,数)"},
    {Match::kPartial, "(数|いく)"},
    {Match::kPartial,
     "(接尾辞,名詞的)|(名詞,普通名詞,助数詞可能)|(-助数詞)|(名詞,接尾)|(接頭詞,名詞接続)"},
    {Match::kPartial, "[ゃゅょーんっ]"},
    {Match::kPartial, R"(^[\p{Hiragana}ー]+$)"},
    {Match::kPartial, "[んーっ]"},
    {Match::kPartial, "[いきしちにひみりゐぎじぢびぴぃ]んぐ$"},
    {Match::kPartial, "^(記号,一般)|(記号,括弧)"},
    {Match::kPartial, "^(記号,読点)|(記号,句点)"},
    {Match::kFull, "[a-zA-Z0-9 ]+"},
    {Match::kPartial, "^名詞,固有名詞,"},
    {Match::kPartial, "^名詞,"},
    {Match::kPartial, "^UNKNOWN,"},
    {Match::kPartial, R"(^(\S+)_(\d+)$)"},
    {Match::kPartial, R"((動詞%F[\-\d,@]+))"},
    {Match::kPartial, R"((形容詞%F[\-\d,@]+))"},
    {Match::kPartial, R"((名詞%F[\-\d,@]+))"},
    {Match::kPartial, R"(^M([124])@(\d+)$)"},
    {Match::kPartial, R"(^([BI])\-(\d+)$)"},
    // Counter types a to m.
    {Match::kPartial,
     "^(個|位|時|分|時間|歳|羽|通り|斤|層|アール|センチ|キロ|ドル|度|階|球|巡|乗|週|人目|人前|敗|"
     "着|"
     "度目|代目|貫目|日目|球目|丁目|畳|ヶ月)$"},
    {Match::kPartial, "^(間|台|軒|件|票|町|問|台|軒|件|票|町|艘|代|枚|名|面|本|杯|丁)$"},
    {Match::kPartial, "^(升)$"},
    {Match::kPartial, "^(年|段|番)$"},
    {Match::kPartial, "^(貫|版|銭|回|点|巻)$"},
    {Match::kPartial, "^(尺|着|角)$"},
    {Match::kPartial, "^(円)$"},
    {Match::kPartial, "^(曲|石|匹|冊|足|拍|脚|局|発|室|節)$"},
    {Match::kPartial, "^(合)$"},
    {Match::kPartial, "^(度)$"},
    {Match::kPartial, "^(人)$"},
    {Match::kPartial, "^(月|日)$"},
    {Match::kPartial, "^(寸)$"},
};
static_assert(std::size(kPatterns) == kFirstCounterType + kCounterTypeCount);

// Compiled once, on first use rather than while the library loads: the same patterns for every
// caller, without the cost for a process that never reads Japanese text.
const std::vector<std::unique_ptr<RE2>>& Compiled() {
  static const auto* compiled = [] {
    auto* expressions = new std::vector<std::unique_ptr<RE2>>;
    for (const PatternRow& row : kPatterns) {
      expressions->push_back(std::make_unique<RE2>(row.pattern));
      CHECK(expressions->back()->ok()) << row.pattern;
    }
    return expressions;
  }();
  return *compiled;
}

template <typename... Captures>
bool Test(int pattern, std::string_view text, Captures*... captures) {
  const RE2& expression = *Compiled()[pattern];
  const re2::StringPiece piece(text.data(), text.size());
  return kPatterns[pattern].match == Match::kFull
             ? RE2::FullMatch(piece, expression, captures...)
             : RE2::PartialMatch(piece, expression, captures...);
}

}  // namespace

bool IsUpperLetter(std::string_view text) { return Test(kUpperLetter, text); }
bool IsLowerLetter(std::string_view text) { return Test(kLowerLetter, text); }
bool IsKanaOnly(std::string_view text) { return Test(kKanaOnly, text); }
bool StartsWithSmallKana(std::string_view text) { return Test(kSmallKana, text); }
bool IsLatinWord(std::string_view text) { return Test(kLatinWord, text); }
bool IsCapitalizedLatinWord(std::string_view text) { return Test(kCapitalizedLatinWord, text); }
bool IsNumberPos(std::string_view pos) { return Test(kNumberPos, pos); }
bool IsVagueNumberWord(std::string_view text) { return Test(kVagueNumberWord, text); }
bool IsCounterSuffixPos(std::string_view pos) { return Test(kCounterSuffixPos, pos); }
bool HasSpecialSound(std::string_view text) { return Test(kSpecialSound, text); }
bool IsHiraganaOnly(std::string_view text) { return Test(kHiraganaOnly, text); }
bool IsSpecialMora(std::string_view text) { return Test(kSpecialMora, text); }
bool EndsWithIng(std::string_view text) { return Test(kEndsWithIng, text); }
bool IsSymbolPos(std::string_view pos) { return Test(kSymbolPos, pos); }
bool IsCommaOrPeriodPos(std::string_view pos) { return Test(kCommaOrPeriodPos, pos); }
bool IsNumberOrSymbolPos(std::string_view pos) { return IsNumberPos(pos) || IsSymbolPos(pos); }
bool IsAlphanumeric(std::string_view text) { return Test(kAlphanumeric, text); }
bool IsProperNounPos(std::string_view pos) { return Test(kProperNounPos, pos); }
bool IsNounPos(std::string_view pos) { return Test(kNounPos, pos); }
bool IsUnknownPos(std::string_view pos) { return Test(kUnknownPos, pos); }

bool ParseWordId(std::string_view text, std::string* word, int32_t* id) {
  return Test(kWordId, text, word, id);
}
bool VerbAccentRule(std::string_view text, std::string* rule) {
  return Test(kVerbAccentRule, text, rule);
}
bool AdjectiveAccentRule(std::string_view text, std::string* rule) {
  return Test(kAdjectiveAccentRule, text, rule);
}
bool NounAccentRule(std::string_view text, std::string* rule) {
  return Test(kNounAccentRule, text, rule);
}
bool ParseAccentModification(std::string_view text, int32_t* kind, int32_t* mora) {
  return Test(kAccentModification, text, kind, mora);
}
bool ParseAccentLabel(std::string_view text, std::string* tag, int32_t* accent) {
  return Test(kAccentLabel, text, tag, accent);
}

bool MatchesCounterType(int type, std::string_view text) {
  return type >= 0 && type < kCounterTypeCount && Test(kFirstCounterType + type, text);
}

int CounterType(std::string_view text) {
  for (int type = 0; type < kCounterTypeCount; ++type) {
    if (MatchesCounterType(type, text)) return type;
  }
  return -1;
}

}  // namespace speech::japanese
