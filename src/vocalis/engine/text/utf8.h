// The case of UTF-8 text, the same in every language and locale. A byte that starts no valid
// character becomes the byte 0xFD wherever its case would change.
#pragma once

#include <string>
#include <string_view>

namespace speech::tts {

std::string Utf8ToLower(std::string_view text);

// A sharp s becomes "SS".
std::string Utf8ToUpper(std::string_view text);

// Gives the first character its title case, unless it is upper case, and leaves the rest.
std::string Utf8Capitalize(std::string_view text);

// A negative length is fatal, and so is null with a positive one.
bool IsAscii(const char* text, int text_len);

// For example "pl" for 11; " invalid_language_code" for an unknown number.
std::string LanguageCodeString(int language);

}  // namespace speech::tts
