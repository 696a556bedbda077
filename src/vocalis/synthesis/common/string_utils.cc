#include "vocalis/synthesis/common/string_utils.h"

#include <algorithm>
#include <cstdlib>

#include "base/numbers.h"
#include "base/split.h"
#include "base/strings.h"

namespace speech::fenra {
namespace {

constexpr size_t kAbsent = std::string_view::npos;

}  // namespace

void StripWhitespace(std::string& text) {
  const size_t last = text.find_last_not_of(" \t\r\n");
  text.erase(last == kAbsent ? 0 : last + 1);
  text.erase(0, text.find_first_not_of(" \t"));
}

bool IsUnescapedQuote(std::string_view text, size_t position) {
  if (position >= text.size() || text[position] != '"') return false;
  size_t backslashes = 0;
  while (backslashes < position && text[position - backslashes - 1] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

void Unquote(std::string& text) {
  if (FirstChar(text) == '"') text.erase(0, 1);
  if (LastChar(text) == '"') text.pop_back();
}

std::string QuoteEscaped(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string UnescapeQuoted(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (++i == text.size()) break;
      if (text[i] != '"' && text[i] != '\\') plain += '\\';
    }
    plain += text[i];
  }
  return plain;
}

std::vector<std::string> SplitString(std::string_view text, char separator) {
  return base::Split(text, base::ByChar{separator}, base::kSkipEmpty);
}

std::vector<std::string> SplitAnyOf(std::string_view text, std::string_view separators) {
  // To the base splitter an empty set separates everywhere; here it separates nowhere.
  const int piece_limit = separators.empty() ? 1 : 0;
  return base::Split(text, base::ByAnyOf{separators}, base::kSkipEmpty, piece_limit);
}

std::vector<int> SplitToInts(std::string text, char separator) {
  StripWhitespace(text);
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  for (const std::string& piece : base::Split(text, base::ByChar{separator})) {
    numbers.push_back(StringToInt(piece));
  }
  return numbers;
}

std::string JoinStrings(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

std::string JoinWithSpaces(const std::vector<std::string>& pieces) {
  return JoinStrings(pieces, " ");
}

bool ContainsSubstring(std::string_view text, std::string_view needle) {
  return text.find(needle) != kAbsent;
}

bool ContainsChar(std::string_view text, char c) { return text.find(c) != kAbsent; }

std::string StringBefore(std::string_view text, std::string_view separator) {
  return std::string(text.substr(0, text.find(separator)));
}

std::string StringAfter(std::string_view text, std::string_view separator) {
  const size_t position = text.find(separator);
  return position == kAbsent ? "" : std::string(text.substr(position + separator.size()));
}

std::string StringBeforeChar(std::string_view text, char separator) {
  return StringBefore(text, {&separator, 1});
}

std::string StringBeforeLastChar(std::string_view text, char separator) {
  return std::string(text.substr(0, text.rfind(separator)));
}

std::string StringAfterChar(std::string_view text, char separator) {
  return StringAfter(text, {&separator, 1});
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  text = base::ReplaceSubstrings(text, from, to, /*replace_all=*/true);
}

bool IsIntString(const std::string& text) {
  char* end;
  const int64_t value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && value > INT32_MIN && value < INT32_MAX;
}

bool IsFloatString(const std::string& text) {
  char* end;
  base::StrToDouble(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

int StringToInt(const std::string& text) {
  return std::clamp<int64_t>(StringToInt64(text), INT32_MIN, INT32_MAX);
}

int64_t StringToInt64(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

double StringToDouble(const std::string& text) { return base::StrToDouble(text.c_str()); }

float StringToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

std::string IntToString(int value) { return std::to_string(value); }

std::string UIntToString(unsigned value) { return std::to_string(value); }

std::string Int64ToString(int64_t value) { return std::to_string(value); }

std::string FloatToString(float value, int decimals) {
  return base::FormatToString("%.*f", decimals, value);
}

std::string FloatToStringDefault(float value) { return base::FormatToString("%f", value); }

std::string FloatToStringExp(float value) { return base::FormatToString("%e", value); }

}  // namespace speech::fenra
