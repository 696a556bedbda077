#include "vocalis/engine/text/utf8.h"

#include <algorithm>

#include "base/language_codes.h"
#include "base/logging.h"
#include "base/rune.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/portable/i18n/utf8"

namespace speech::tts {
namespace {

constexpr Rune kSharpS = 0xDF;
constexpr char kInvalidByte = '\xFD';

struct Character {
  Rune rune = kErrorRune;
  bool is_valid = false;
};

// Removes the first character of a text that is not empty, or one byte when that starts none.
Character TakeCharacter(std::string_view* text) {
  Character character;
  int length = 0;
  const int available = std::min<size_t>(text->size(), kMaxRuneBytes);
  character.is_valid = isvalidcharntorune(text->data(), available, &character.rune, &length);
  text->remove_prefix(character.is_valid ? length : 1);
  return character;
}

void AppendMapped(Character character, Rune (*map)(Rune), std::string* text) {
  if (!character.is_valid) {
    text->push_back(kInvalidByte);
    return;
  }
  char bytes[kMaxRuneBytes];
  const Rune mapped = map(character.rune);
  text->append(bytes, runetochar(bytes, &mapped));
}

}  // namespace

std::string Utf8ToLower(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  while (!text.empty()) AppendMapped(TakeCharacter(&text), tolowerrune, &lower);
  return lower;
}

std::string Utf8ToUpper(std::string_view text) {
  std::string upper;
  upper.reserve(text.size());
  while (!text.empty()) {
    const Character character = TakeCharacter(&text);
    if (character.rune == kSharpS) {
      upper += "SS";
    } else {
      AppendMapped(character, toupperrune, &upper);
    }
  }
  return upper;
}

std::string Utf8Capitalize(std::string_view text) {
  if (text.empty()) return {};
  std::string_view rest = text;
  const Character first = TakeCharacter(&rest);
  if (isupperrune(first.rune)) return std::string(text);
  std::string capitalized;
  AppendMapped(first, totitlerune, &capitalized);
  return capitalized.append(rest);
}

bool IsAscii(const char* text, int text_len) {
  CHECK(text_len >= 0);
  if (text_len == 0) return true;
  CHECK(text != NULL);
  return std::all_of(text, text + text_len, [](char byte) { return (byte & 0x80) == 0; });
}

std::string LanguageCodeString(int language) { return base::LanguageCode(language); }

}  // namespace speech::tts
