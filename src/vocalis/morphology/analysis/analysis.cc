#include "vocalis/morphology/analysis/analysis.h"

#include <string_view>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"

namespace nlp::morphology {
namespace {

constexpr std::string_view kSeparator = "~~";
constexpr std::string_view kBaseFormKey = "BASE_FORM";
constexpr std::string_view kBaseFormPrefix = "BASE_FORM=";

// Only a prefixed text of at least this many bytes loses its prefix.
constexpr size_t kShortestPrefixedToken = 13;

// Attributes are only read from a text that holds one of these.
bool HasAttributeMarker(std::string_view text) {
  for (const std::string_view marker : {"POS=", "IS_PREFIX=", "IS_SUFFIX="}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

void ReportMalformed(const char* check, const std::string& token, const std::string& base_form,
                     std::string_view remainder) {
  LOG(ERROR) << "Check failed: " << check << "token: " << token << " base_form: " << base_form
             << " remaining_token: " << remainder;
}

}  // namespace

std::string FormatAnalysis(const Analysis& analysis) {
  std::string text;
  const auto base_form = analysis.find(std::string(kBaseFormKey));
  if (base_form != analysis.end() && !base_form->second.empty()) {
    text += base_form->second;
    text += kSeparator;
  }
  bool first = true;
  for (const auto& [key, value] : analysis) {
    if (key == kBaseFormKey) continue;
    if (!first) text += kSeparator;
    first = false;
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

void ExtractBaseForm(const std::string& token, std::string* base_form, int* start) {
  const size_t size = token.size();
  if (size == 0) {
    base_form->clear();
    *start = -1;
    return;
  }
  const bool prefixed = size >= kShortestPrefixedToken && base::StartsWith(token, kBaseFormPrefix);
  const size_t skip = prefixed ? kBaseFormPrefix.size() : 0;
  size_t base_end = size;
  size_t attributes = size;
  if (size - skip > 1) {
    const size_t separator = token.find(kSeparator, skip);
    if (separator != std::string::npos && separator > skip) {
      base_end = separator;
      attributes = separator + kSeparator.size();
    } else if (separator == skip) {
      // The base form itself begins with tildes: the last two of the run are the separator.
      const size_t after_run = token.find_first_not_of('~', separator + 1);
      if (after_run != std::string::npos) {
        base_end = after_run - kSeparator.size();
        attributes = after_run;
      }
    }
  }
  *base_form = token.substr(skip, base_end - skip);
  *start = static_cast<int>(attributes);
  if (base_form->empty()) {
    *base_form = token;
    *start = static_cast<int>(size);
  }
}

void ParseAnalysis(const std::string& token, Analysis* analysis) {
  analysis->clear();
  std::string base_form;
  int start;
  ExtractBaseForm(token, &base_form, &start);
  if (start < 0) return;
  (*analysis)[std::string(kBaseFormKey)] = base_form;
  const std::string_view remainder = std::string_view(token).substr(start);
  if (remainder.empty() || !HasAttributeMarker(remainder)) return;

  const std::vector<std::string> pieces =
      base::Split(remainder, base::ByChar{'~'}, base::kSkipEmpty);
  if (pieces.empty()) {
    ReportMalformed("!key_value_pairs.empty() ", token, base_form, remainder);
    return;
  }
  for (const std::string& piece : pieces) {
    const size_t equals = piece.find('=');
    if (equals == std::string::npos) {
      ReportMalformed("2 == key_and_value.size() ", token, base_form, remainder);
      continue;
    }
    analysis->emplace(piece.substr(0, equals), piece.substr(equals + 1));
  }
}

}  // namespace nlp::morphology
