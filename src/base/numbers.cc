#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/c_locale.h"
#include "base/strings.h"

namespace base {
namespace {

constexpr int kLargestBase = 36;

// The standard conversion writes the same digits as a table of digit pairs would, and the most
// negative values whole.
template <typename Integer>
char* ToDecimal(Integer value, char* buffer) {
  constexpr int kMaxLength = std::numeric_limits<Integer>::digits10 + 2;
  char* end = std::to_chars(buffer, buffer + kMaxLength, value).ptr;
  *end = '\0';
  return end;
}

// As a table over the bytes would give: 0 to 35 for digits and letters, 36 (no digit in any base)
// for every other byte.
int DigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  return IsAsciiAlpha(c) ? AsciiToLower(c) - 'a' + 10 : kLargestBase;
}

// Removes the prefix that announces a base, and returns the base to use.
int ConsumeBasePrefix(std::string_view* digits, int base) {
  if ((base == 0 || base == 16) && (StartsWith(*digits, "0x") || StartsWith(*digits, "0X"))) {
    digits->remove_prefix(2);
    return 16;
  }
  if (base == 0) return StartsWith(*digits, "0") ? 8 : 10;
  return base;
}

template <typename Integer>
bool ParseInteger(std::string_view text, Integer* value, int base) {
  using Limits = std::numeric_limits<Integer>;
  *value = 0;
  text = WithoutOuterWhitespace(text);
  const bool negative = StartsWith(text, "-");
  if (negative || StartsWith(text, "+")) text.remove_prefix(1);
  base = ConsumeBasePrefix(&text, base);
  if (text.empty() || base < 2 || base > kLargestBase) return false;

  for (const char c : text) {
    const int digit = DigitValue(c);
    if (digit >= base) return false;
    if (__builtin_mul_overflow(*value, base, value) ||
        __builtin_add_overflow(*value, negative ? -digit : digit, value)) {
      *value = negative ? Limits::min() : Limits::max();
      return false;
    }
  }
  return true;
}

// Converts the whole text with `convert`, a function like strtod, which needs it terminated.
template <typename Number>
bool ParseWhole(std::string_view text, Number* value, Number (*convert)(const char*, char**)) {
  text = WithoutOuterWhitespace(text);
  // Most numbers fit on the stack.
  constexpr size_t kShortNumber = 32;
  char short_copy[kShortNumber];
  std::string long_copy;
  const char* number = short_copy;
  if (text.size() < kShortNumber) {
    *std::copy(text.begin(), text.end(), short_copy) = '\0';
  } else {
    long_copy = text;
    number = long_copy.c_str();
  }
  char* end;
  *value = convert(number, &end);
  return !text.empty() && end == number + text.size();
}

}  // namespace

char* Int32ToDecimal(int32_t value, char* buffer) { return ToDecimal(value, buffer); }
char* UInt32ToDecimal(uint32_t value, char* buffer) { return ToDecimal(value, buffer); }
char* Int64ToDecimal(int64_t value, char* buffer) { return ToDecimal(value, buffer); }
char* UInt64ToDecimal(uint64_t value, char* buffer) { return ToDecimal(value, buffer); }

char* FloatToText(float value, char* buffer) {
  const ScopedCLocale locale;
  std::snprintf(buffer, kFloatBufferSize, "%.6g", value);
  // Read back straight to float, as the text is meant to be read. Reading it through a double, as
  // ParseFloat does, rounds twice, but for six digits that never changes the answer: over every
  // finite float, the two readings agree on whether the text gives the float back.
  float read_back;
  if (!SafeStrToFloat(buffer, &read_back) || read_back != value) {
    std::snprintf(buffer, kFloatBufferSize, "%.8g", value);
  }
  return buffer;
}

std::string FloatToString(float value) {
  char buffer[kFloatBufferSize];
  return FloatToText(value, buffer);
}

bool ParseInt32(std::string_view text, int32_t* value, int base) {
  return ParseInteger(text, value, base);
}

bool ParseInt64(std::string_view text, int64_t* value, int base) {
  return ParseInteger(text, value, base);
}

bool ParseDouble(std::string_view text, double* value) {
  return ParseWhole(text, value, StrToDouble);
}

bool ParseFloat(std::string_view text, float* value) {
  double wide;
  const bool parsed = ParseDouble(text, &wide);
  *value = static_cast<float>(wide);
  return parsed;
}

bool SafeStrToFloat(std::string_view text, float* value) {
  return ParseWhole(text, value, StrToFloat);
}

double StrToDouble(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

float StrToFloat(const char* text, char** end) { return strtof_l(text, end, CLocale()); }

int32_t LeadingInt32OrDefault(const char* text, int32_t default_value) {
  char* end;
  const long long value = std::strtoll(text, &end, 0);
  if (end == text) return default_value;
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace base
