#include "base/split.h"

#include <algorithm>

#include "base/strings.h"

namespace base {
namespace {

// The non-empty pieces, or the whole text when there are no delimiters.
std::vector<std::string> SplitIfDelimited(std::string_view text, std::string_view delimiters) {
  if (delimiters.empty()) return {std::string(text)};
  return Split(text, ByAnyOf{delimiters}, kSkipEmpty);
}

}  // namespace

std::string_view ByChar::Find(std::string_view text, size_t position) const {
  return SubView(text, text.find(delimiter, position), 1);
}

std::string_view ByString::Find(std::string_view text, size_t position) const {
  if (delimiter.empty()) return SubView(text, position + 1, 0);
  return SubView(text, text.find(delimiter, position), delimiter.size());
}

std::string_view ByAnyOf::Find(std::string_view text, size_t position) const {
  if (delimiters.empty()) return SubView(text, position + 1, 0);
  return SubView(text, text.find_first_of(delimiters, position), 1);
}

void SplitKeepingEmpty(std::string_view text, std::string_view delimiters, int piece_limit,
                       std::vector<std::string>* pieces) {
  StringSplitter(text, ByAnyOf{delimiters}, kKeepEmpty, piece_limit).AppendTo(pieces);
}

void SplitSkippingEmpty(std::string_view text, std::string_view delimiters,
                        std::vector<std::string>* pieces) {
  StringSplitter(text, ByAnyOf{delimiters}, kSkipEmpty).AppendTo(pieces);
}

bool SplitKeyAndValues(std::string_view line, std::string_view key_value_delimiters,
                       std::string_view value_delimiters, std::string* key,
                       std::vector<std::string>* values) {
  key->clear();
  values->clear();
  const size_t key_end = line.find_first_of(key_value_delimiters);
  if (key_end == std::string_view::npos) return false;
  *key = line.substr(0, key_end);
  const size_t values_start = line.find_first_not_of(key_value_delimiters, key_end);
  if (values_start == std::string_view::npos) return false;
  *values = SplitIfDelimited(line.substr(values_start), value_delimiters);
  return !values->empty();
}

bool SplitStringIntoKeyValuePairs(std::string_view line, std::string_view key_value_delimiters,
                                  std::string_view pair_delimiters,
                                  std::vector<std::pair<std::string, std::string>>* pairs) {
  pairs->clear();
  bool all_well_formed = true;
  for (const std::string& pair : SplitIfDelimited(line, pair_delimiters)) {
    std::string key;
    std::vector<std::string> values;
    all_well_formed &= SplitKeyAndValues(pair, key_value_delimiters, "", &key, &values);
    pairs->emplace_back(std::move(key), values.empty() ? "" : std::move(values.front()));
  }
  return all_well_formed;
}

}  // namespace base
