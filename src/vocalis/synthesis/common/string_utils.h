// The text helpers of the engine's file readers. All work on bytes, whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech::fenra {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 0 for an empty text.
constexpr char FirstChar(std::string_view text) { return text.empty() ? '\0' : text.front(); }
constexpr char LastChar(std::string_view text) { return text.empty() ? '\0' : text.back(); }

// Removes blanks at the start, and blanks and line ends at the end.
void StripWhitespace(std::string& text);

// Quoting.

// Whether there is a double quote at `position` with an even number of backslashes before it.
bool IsUnescapedQuote(std::string_view text, size_t position);

// Removes one double quote from each end that has one.
void Unquote(std::string& text);

// The text in double quotes, with a backslash before each double quote and backslash.
std::string QuoteEscaped(std::string_view text);

// Undoes that escaping. Other backslashes stay, but for one at the very end.
std::string UnescapeQuoted(std::string_view text);

// Splitting and joining.

// Both drop empty pieces.
std::vector<std::string> SplitString(std::string_view text, char separator);
std::vector<std::string> SplitAnyOf(std::string_view text, std::string_view separators);

// Strips the text and converts every piece, an empty one to 0. An empty text has no pieces.
std::vector<int> SplitToInts(std::string text, char separator);

std::string JoinStrings(const std::vector<std::string>& pieces, std::string_view separator);
std::string JoinWithSpaces(const std::vector<std::string>& pieces);

// Searching. Without the separator, all of the text is before it and nothing after it.

bool ContainsSubstring(std::string_view text, std::string_view needle);
bool ContainsChar(std::string_view text, char c);
std::string StringBefore(std::string_view text, std::string_view separator);
std::string StringAfter(std::string_view text, std::string_view separator);
std::string StringBeforeChar(std::string_view text, char separator);
std::string StringBeforeLastChar(std::string_view text, char separator);
std::string StringAfterChar(std::string_view text, char separator);

// Replaces from left to right, never inside a replacement. An empty `from` replaces nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Numbers.

// Whether the whole text, which may be empty, is a number. An integer must lie strictly between the
// two 32-bit limits.
bool IsIntString(const std::string& text);
bool IsFloatString(const std::string& text);

// The decimal number that the text starts with, or 0. Integers saturate.
int StringToInt(const std::string& text);
int64_t StringToInt64(const std::string& text);
double StringToDouble(const std::string& text);
float StringToFloat(const std::string& text);

std::string IntToString(int value);
std::string UIntToString(unsigned value);
std::string Int64ToString(int64_t value);
std::string FloatToString(float value, int decimals);
std::string FloatToStringDefault(float value);  // "%f"
std::string FloatToStringExp(float value);      // "%e"

}  // namespace speech::fenra
