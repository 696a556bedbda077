// Java strings in and out of native code, which speaks standard UTF-8.
//
// The virtual machine's own UTF-8 (that of GetStringUTFChars, GetStringUTFRegion and NewStringUTF)
// is not the standard one: it writes a character beyond U+FFFF as two three-byte halves and U+0000
// as two bytes, and reads only that. So strings cross as UTF-16. Text that does not code characters
// (half of a surrogate pair, bytes that are no UTF-8) crosses as U+FFFD, the replacement character.
//
// Everything here is inline: the host's stand-ins for the platform, on which this module builds,
// use it too.
#pragma once

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jni {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the character's standard UTF-8.
inline void AppendUtf8(char32_t character, std::string* text) {
  const auto byte = [&](uint32_t value) { text->push_back(static_cast<char>(value)); };
  if (character < 0x80) {
    byte(character);
  } else if (character < 0x800) {
    byte(0xC0 | character >> 6);
    byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    byte(0xE0 | character >> 12);
    byte(0x80 | (character >> 6 & 0x3F));
    byte(0x80 | (character & 0x3F));
  } else {
    byte(0xF0 | character >> 18);
    byte(0x80 | (character >> 12 & 0x3F));
    byte(0x80 | (character >> 6 & 0x3F));
    byte(0x80 | (character & 0x3F));
  }
}

inline std::string Utf16ToUtf8(const jchar* units, size_t count) {
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char32_t unit = units[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      AppendUtf8(unit, &text);
    } else if (unit < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00), &text);
    } else {
      AppendUtf8(kReplacementCharacter, &text);
    }
  }
  return text;
}

// Each longest start of a sequence that cannot be completed becomes one U+FFFD, as the Unicode
// standard recommends: a stray byte, a sequence cut short, an overlong form, a surrogate, or a
// value beyond U+10FFFF.
inline std::vector<jchar> Utf8ToUtf16(std::string_view text) {
  std::vector<jchar> units;
  units.reserve(text.size());
  const auto append = [&](char32_t character) {
    if (character < 0x10000) {
      units.push_back(static_cast<jchar>(character));
    } else {
      units.push_back(static_cast<jchar>(0xD800 + ((character - 0x10000) >> 10)));
      units.push_back(static_cast<jchar>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = text[i++];
    if (lead < 0x80) {
      append(lead);
      continue;
    }
    // The length that the lead byte calls for, and the range of the byte after it.
    int length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // Overlong below it.
      if (lead == 0xED) high = 0x9F;  // Surrogates above it.
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // Overlong below it.
      if (lead == 0xF4) high = 0x8F;  // Beyond U+10FFFF above it.
    }
    char32_t character = lead & (0x7F >> length);
    int read = length > 0 ? 1 : 0;
    for (; read > 0 && read < length && i < text.size(); ++read, ++i) {
      const uint8_t next = text[i];
      if (next < low || next > high) break;
      character = character << 6 | (next & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    append(length > 0 && read == length ? character : kReplacementCharacter);
  }
  return units;
}

// The text as standard UTF-8. Empty for a null string.
inline std::optional<std::string> ToString(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::nullopt;
  std::vector<jchar> units(env->GetStringLength(text));
  env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), units.data());
  if (env->ExceptionCheck()) return std::nullopt;
  return Utf16ToUtf8(units.data(), units.size());
}

// A new local reference to a string of the UTF-8 text. Null, with an exception pending, when the
// string cannot be made.
inline jstring NewString(JNIEnv* env, std::string_view text) {
  const std::vector<jchar> units = Utf8ToUtf16(text);
  // No string is as long as the largest jsize, so the virtual machine refuses too long a one
  // itself.
  const auto length =
      static_cast<jsize>(std::min<size_t>(units.size(), std::numeric_limits<jsize>::max()));
  return env->NewString(units.data(), length);
}

}  // namespace jni
