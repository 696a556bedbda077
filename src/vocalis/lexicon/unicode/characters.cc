#include "vocalis/lexicon/unicode/characters.h"

#include <algorithm>

#include "base/logging.h"

namespace speech::tts {
namespace {

// Calls visit(rune, offset, bytes) for each character in order.
template <typename Visitor>
void ForEachCharacter(std::string_view text, Visitor visit) {
  for (int position = 0; position < static_cast<int>(text.size());) {
    const int start = position;
    Rune rune;
    DecodeRune(text, &position, &rune);
    visit(rune, start, text.substr(start, position - start));
  }
}

}  // namespace

bool EncodeRune(Rune rune, int* length, char* buffer) {
  // Only runes beyond Unicode are refused; a negative one is written as the replacement
  // character, as the encoder writes every rune it cannot encode.
  if (rune > kMaxRune) return false;
  *length = runetochar(buffer, &rune);
  return true;
}

bool DecodeRune(std::string_view text, int* position, Rune* rune) {
  // A sequence that the end of the text cuts short has the length 0.
  *position += std::max(1, charntorune(rune, text.data() + *position, text.size() - *position));
  return true;
}

bool RunesToUtf8(const std::vector<Rune>& runes, std::string* text) {
  text->clear();
  text->reserve(runes.size());
  for (size_t i = 0; i < runes.size(); ++i) {
    char bytes[kMaxRuneBytes];
    int length;
    if (!EncodeRune(runes[i], &length, bytes)) {
      LOG(ERROR) << "Failed to encode unicode character at offset " << i;
      return false;
    }
    text->append(bytes, length);
  }
  return true;
}

std::vector<Rune> Utf8ToRunes(std::string_view text) {
  std::vector<Rune> runes;
  ForEachCharacter(text, [&](Rune rune, int, std::string_view) { runes.push_back(rune); });
  return runes;
}

std::vector<std::string> Utf8ToCharacters(std::string_view text) {
  std::vector<std::string> characters;
  ForEachCharacter(text,
                   [&](Rune, int, std::string_view bytes) { characters.emplace_back(bytes); });
  return characters;
}

std::vector<int> Utf8CharacterOffsets(std::string_view text) {
  std::vector<int> offsets;
  ForEachCharacter(text, [&](Rune, int offset, std::string_view) { offsets.push_back(offset); });
  return offsets;
}

namespace {

// Whether every character is well formed, judged from its bytes; logs the first that is not.
bool IsValidUtf8(std::string_view text) {
  for (int position = 0; position < static_cast<int>(text.size());) {
    Rune rune;
    int length = 0;
    const int rest = static_cast<int>(text.size()) - position;
    if (!isvalidcharntorune(text.data() + position, rest, &rune, &length) || length <= 0) {
      LOG(ERROR) << "Failed to read UTF8 character at byte offset " << position;
      return false;
    }
    position += length;
  }
  return true;
}

}  // namespace

std::vector<std::string> CheckedUtf8ToCharacters(std::string_view text) {
  if (!IsValidUtf8(text)) return {};
  return Utf8ToCharacters(text);
}

std::vector<int> CheckedUtf8CharacterOffsets(std::string_view text) {
  if (!IsValidUtf8(text)) return {};
  return Utf8CharacterOffsets(text);
}

std::string ReverseUtf8(std::string_view text) {
  std::string reversed(text.size(), '\0');
  ForEachCharacter(text, [&](Rune, int offset, std::string_view bytes) {
    std::copy_backward(bytes.begin(), bytes.end(), reversed.end() - offset);
  });
  return reversed;
}

}  // namespace speech::tts
