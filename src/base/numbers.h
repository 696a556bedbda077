// Numbers to text and back, whatever the locale. Failure is a result, never a log line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Each writes the digits and a NUL and returns the NUL's address. For a string, use std::to_string.
inline constexpr int kDecimalBufferSize = 21;  // 12 are enough for 32 bits.
char* Int32ToDecimal(int32_t value, char* buffer);
char* UInt32ToDecimal(uint32_t value, char* buffer);
char* Int64ToDecimal(int64_t value, char* buffer);
char* UInt64ToDecimal(uint64_t value, char* buffer);

// Six significant digits, or eight when six do not read back as the same float.
inline constexpr int kFloatBufferSize = 32;
char* FloatToText(float value, char* buffer);
std::string FloatToString(float value);

// Parses the whole text, with white space allowed around it. `base` is 2 to 36, or 0 to choose 16
// after "0x", 8 after "0" and else 10. On failure `value` holds what was read before the bad digit,
// or the nearest limit after an overflow.
bool ParseInt32(std::string_view text, int32_t* value, int base = 10);
bool ParseInt64(std::string_view text, int64_t* value, int base = 10);

// Parses the whole text as strtod does, with white space allowed around it. A value out of range is
// no failure. ParseFloat narrows the double that it reads, so a text halfway between two floats may
// round twice; the speech library's stored numbers were written that way.
bool ParseDouble(std::string_view text, double* value);
bool ParseFloat(std::string_view text, float* value);

// The same, but rounds the text straight to the nearest float, as strtof does.
bool SafeStrToFloat(std::string_view text, float* value);

// strtod and strtof in the "C" locale: the number that the text begins with, or 0.
double StrToDouble(const char* text, char** end = nullptr);
float StrToFloat(const char* text, char** end = nullptr);

// The integer that the text begins with, its base chosen as above and saturated to 32 bits.
int32_t LeadingInt32OrDefault(const char* text, int32_t default_value);

}  // namespace base
