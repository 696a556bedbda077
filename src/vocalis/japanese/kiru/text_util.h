// The text operations of the Japanese tokenizer: UTF-8 in its six-byte form, the script of a code
// point, kana conversion and the dictionary's comma-separated lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech::kiru {

enum class ScriptType { kNumber, kAlphabet, kKanji, kHiragana, kKatakana, kEmoji, kOther };

// Decodes the character at the front of `text`. False, with 0 and 0, for a sequence that is
// malformed, overlong or cut short; forms of up to six bytes are accepted.
bool DecodeUtf8Char(std::string_view text, char32_t* code_point, size_t* length);

// The code points of `text` up to its end or its first invalid character.
std::vector<char32_t> DecodeUtf8(std::string_view text);

// Appends one to six bytes; code point 0 appends nothing.
void AppendCodePoint(char32_t code_point, std::string* out);
// Replaces `out` with the bytes of one code point.
void CodePointToUtf8(char32_t code_point, std::string* out);

// The bytes of the character that `lead` starts, without checking the rest.
size_t Utf8CharLength(uint8_t lead);

ScriptType GetScriptType(char32_t code_point);

// Convert kana letters and copy everything else, the prolonged sound mark among it.
std::string KatakanaToHiragana(std::string_view text);
std::string HiraganaToKatakana(std::string_view text);

// True for a non-empty text of ASCII or full-width digits alone.
bool IsWholeNumber(std::string_view text);

// The fields of one comma-separated line; a field in double quotes may hold commas, and "" stands
// for one quote inside it.
std::vector<std::string> SplitCsv(std::string_view line);

// `text` without leading and trailing white space.
std::string StripWhiteSpace(std::string_view text);

// A pseudo-random integer in [0, n), for the meaningless padding of written files.
int RandomBelow(int n);

}  // namespace speech::kiru
