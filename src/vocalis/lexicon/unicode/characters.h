// Between UTF-8 text, its runes and its characters as strings.
//
// Decoding never fails: a byte that starts no valid sequence is one character, whose rune is
// U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/rune.h"

namespace speech::tts {

// `buffer` has room for kMaxRuneBytes. False for a value that is no code point.
bool EncodeRune(Rune rune, int* length, char* buffer);

// Decodes the rune at `position`, which lies inside the text, and steps over it. Always true.
bool DecodeRune(std::string_view text, int* position, Rune* rune);

inline bool IsUpperRune(Rune rune) { return isupperrune(rune) != 0; }

// Replaces `text`. At a rune that cannot be encoded it logs and returns false; `text` then holds
// the runes before it.
bool RunesToUtf8(const std::vector<Rune>& runes, std::string* text);

std::vector<Rune> Utf8ToRunes(std::string_view text);
std::vector<std::string> Utf8ToCharacters(std::string_view text);

// The byte offset at which each character starts.
std::vector<int> Utf8CharacterOffsets(std::string_view text);

// The same two for callers that must not cut a malformed text: for a text that is not valid UTF-8
// they give nothing, after an ERROR line with the offset of its first malformed byte. A well-formed
// U+FFFD is a character like any other.
std::vector<std::string> CheckedUtf8ToCharacters(std::string_view text);
std::vector<int> CheckedUtf8CharacterOffsets(std::string_view text);

// The characters in reverse order.
std::string ReverseUtf8(std::string_view text);

}  // namespace speech::tts
