// Korean syllables and the conjoining jamo that they are made of: a leading consonant, a vowel and
// perhaps a trailing consonant. The arithmetic is that of the Unicode Standard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/rune.h"

namespace speech::tts {

// The jamo that modern syllables use lie in this range.
inline constexpr Rune kFirstJamo = 0x1100;
inline constexpr Rune kLastJamo = 0x11C2;

// Replaces each syllable by its two or three jamo, and keeps every other rune.
std::vector<Rune> DecomposeHangeul(const std::vector<Rune>& runes);

// The same for UTF-8 text. Always true.
bool HangeulToJamo(std::string_view spelling, std::string* jamo);

// Appends the syllables that the jamo spell. Logs and returns false when they spell none.
bool ComposeHangeul(const std::vector<Rune>& jamo, std::vector<Rune>* syllables);

}  // namespace speech::tts
