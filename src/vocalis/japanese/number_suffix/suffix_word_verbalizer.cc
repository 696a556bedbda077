#include "vocalis/japanese/number_suffix/suffix_word_verbalizer.h"

#include <re2/re2.h>

#include "base/logging.h"
#include "vocalis/japanese/kiru/text_util.h"
#include "vocalis/japanese/text/tts_utils.h"

namespace speech::tts::japanese {
namespace {

// The dictionary's features: the conjugated form and the base reading.
constexpr size_t kMinFeatureFields = 15;
constexpr size_t kFormField = 14;
constexpr size_t kBaseReadingField = 11;

constexpr char kKeep[] = "*";
constexpr char kVoiced[] = "VOICED";
constexpr char kUnvoiced[] = "UNVOICED";

// Hiragana rows by code point.
constexpr char32_t kKa = 0x304B;
constexpr char32_t kChi = 0x3061;
constexpr char32_t kTsu = 0x3064;
constexpr char32_t kTo = 0x3068;
constexpr char32_t kHa = 0x306F;
constexpr char32_t kHo = 0x307B;
constexpr char32_t kWa = 0x308F;
constexpr char32_t kBa = 0x3070;
constexpr char32_t kPa = 0x3071;

char32_t Voiced(char32_t c) {
  if ((c >= kKa && c <= kChi && c % 2 == 1) || (c >= kTsu && c <= kTo && c % 2 == 0)) return c + 1;
  if (c >= kHa && c <= kHo && c % 3 == 0) return c + 1;
  return c == kWa ? kBa : c;
}

char32_t Unvoiced(char32_t c) {
  if (c >= kHa && c <= kHo && c % 3 == 0) return c + 2;
  return c == kWa ? kPa : c;
}

}  // namespace

SuffixWordVerbalizer::SuffixWordVerbalizer()
    : special_categories_({"ハ半濁", "ハ混合", "ヒ半濁", "ヒ混合", "フ半濁", "フ混合", "ヘ半濁",
                           "ヘ混合", "ホ半濁", "ホ混合", "ワ半濁"}) {}

SuffixWordVerbalizer::~SuffixWordVerbalizer() = default;

const re2::RE2* SuffixWordVerbalizer::GetRegex(const std::string& pattern) {
  auto& compiled = regex_cache_[pattern];
  if (!compiled) compiled = std::make_unique<re2::RE2>(pattern, re2::RE2::Quiet);
  if (!compiled->ok()) {
    LOG(ERROR) << "Failed to compile [" << pattern << "].";
    return nullptr;
  }
  return compiled.get();
}

bool SuffixWordVerbalizer::Init(const SuffixWordVerbalizerRules& rules) {
  categories_.clear();
  rewrites_.clear();
  exceptions_.clear();
  for (const auto& category : rules.category()) {
    const re2::RE2* re = GetRegex(category.re());
    const re2::RE2* reading_re = GetRegex(category.reading_re());
    if (!re || !reading_re) return false;
    categories_.push_back({re, reading_re, category.rule()});
  }
  for (const auto& rule : rules.rule()) {
    if (!rule.has_name()) continue;
    auto& list = rewrites_[rule.name()];
    if (!rule.has_re() || !rule.has_number_output() || !rule.has_suffix_output()) {
      list.push_back({nullptr, "", ""});
      continue;
    }
    const re2::RE2* re = GetRegex(rule.re());
    if (!re) return false;
    list.push_back({re, rule.number_output(), rule.suffix_output()});
  }
  for (const auto& exception : rules.exception_rule()) {
    const re2::RE2* re = GetRegex(exception.re());
    if (!re) return false;
    exceptions_.push_back({re, exception.number_output(), exception.suffix_output()});
  }
  return true;
}

std::string SuffixWordVerbalizer::TransformSuffixReading(const std::string& reading,
                                                         const std::string& operation) {
  if (operation == kKeep) return reading;
  if (operation != kVoiced && operation != kUnvoiced) return operation;
  if (reading.empty()) return reading;
  char32_t first;
  size_t length;
  if (!kiru::DecodeUtf8Char(reading, &first, &length)) {
    LOG(ERROR) << "Illegal UTF8 input.";
    return reading;
  }
  const char32_t changed = operation == kVoiced ? Voiced(first) : Unvoiced(first);
  // A character that the table leaves alone keeps its bytes: a NUL, which is valid UTF-8 but has
  // no encoding of its own to append, would otherwise be lost.
  if (changed == first) return reading;
  std::string result;
  kiru::AppendCodePoint(changed, &result);
  return result + reading.substr(length);
}

std::string SuffixWordVerbalizer::SuffixBaseReading(const std::string& suffix_reading,
                                                    const std::string& features) const {
  if (features.empty()) return suffix_reading;
  const std::vector<std::string> fields = kiru::SplitCsv(features);
  if (fields.size() < kMinFeatureFields || fields[kFormField] == "*" ||
      fields[kFormField] == "基本形") {
    return suffix_reading;
  }
  const std::string base = kiru::KatakanaToHiragana(fields[kBaseReadingField]);
  return speech::japanese::IsValidPron(base) ? base : suffix_reading;
}

std::string SuffixWordVerbalizer::FindSuffixCategory(const std::string& suffix,
                                                     const std::string& base_reading,
                                                     const std::string& features) const {
  if (suffix.empty() || base_reading.empty()) return "";
  // With several special names in the features, the first in the set's order wins.
  for (const std::string& name : special_categories_) {
    if (!features.empty() && features.find(name) != std::string::npos) return name;
  }
  for (const Category& category : categories_) {
    if (re2::RE2::PartialMatch(suffix, *category.re) &&
        re2::RE2::PartialMatch(base_reading, *category.reading_re)) {
      return category.rule;
    }
  }
  return "";
}

void SuffixWordVerbalizer::ApplyRewriteRules(const std::string& category,
                                             const std::string& base_reading,
                                             std::string* number_output,
                                             std::string* suffix_output) const {
  *suffix_output = base_reading;
  const auto found = rewrites_.find(category);
  if (found == rewrites_.end()) {
    LOG(ERROR) << "Could not find rewrite rule [" << category << "].";
    return;
  }
  for (const Rewrite& entry : found->second) {
    if (!entry.re) return;
    if (re2::RE2::GlobalReplace(number_output, *entry.re, entry.number_output) > 0) {
      *suffix_output = TransformSuffixReading(base_reading, entry.suffix_output);
      return;
    }
  }
}

void SuffixWordVerbalizer::Verbalize(const std::string& number, const std::string& suffix,
                                     const std::string& number_reading,
                                     const std::string& suffix_reading,
                                     const std::string& suffix_features, std::string* number_output,
                                     std::string* suffix_output) const {
  const std::string both = number + suffix;
  for (const Rewrite& exception : exceptions_) {
    if (!re2::RE2::PartialMatch(both, *exception.re)) continue;
    *number_output = exception.number_output == kKeep ? number_reading : exception.number_output;
    *suffix_output = exception.suffix_output;
    return;
  }
  const std::string base = SuffixBaseReading(suffix_reading, suffix_features);
  const std::string category = FindSuffixCategory(suffix, base, suffix_features);
  *number_output = number_reading;
  *suffix_output = base;
  if (!category.empty()) ApplyRewriteRules(category, base, number_output, suffix_output);
}

}  // namespace speech::tts::japanese
