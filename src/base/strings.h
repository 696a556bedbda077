// Byte strings: joining, formatting, ASCII classes, trimming, escaping and replacing.
// Nothing here knows about UTF-8 (see rune.h) or depends on the locale.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

// A view of text that it does not own. Searching, comparing and streaming are the standard ones,
// so a search that fails gives npos, and a copy is std::string(view) or assign(view). Its length is
// a size_t, not 32 bits: no text that the libraries handle comes near 4 GB.
using StringPiece = std::string_view;

// The part of the text from `position` on, at most `count` bytes long. A position past the end,
// such as that of a failed search, gives the empty view at the end, where substr() would refuse it.
constexpr StringPiece SubView(StringPiece text, size_t position, size_t count = StringPiece::npos) {
  return text.substr(position < text.size() ? position : text.size(), count);
}

// Views a C string that may be null.
constexpr StringPiece NullSafePiece(const char* text) {
  return text != nullptr ? StringPiece(text) : StringPiece();
}

// One shared empty text, never freed.
const std::string& EmptyString();

// Both grow the string once. The pieces may view `text` itself.
void AppendPieces(std::string* text, std::initializer_list<StringPiece> pieces);
std::string ConcatPieces(std::initializer_list<StringPiece> pieces);

// The `count` views from `pieces` on, one after another, in a string allocated once.
std::string ConcatPiecesN(const StringPiece* pieces, size_t count);

inline void AppendPieces2(std::string* text, StringPiece a, StringPiece b) {
  AppendPieces(text, {a, b});
}
inline void AppendPieces3(std::string* text, StringPiece a, StringPiece b, StringPiece c) {
  AppendPieces(text, {a, b, c});
}
inline void AppendPieces4(std::string* text, StringPiece a, StringPiece b, StringPiece c,
                          StringPiece d) {
  AppendPieces(text, {a, b, c, d});
}
inline std::string ConcatPieces2(StringPiece a, StringPiece b) { return ConcatPieces({a, b}); }
inline std::string ConcatPieces3(StringPiece a, StringPiece b, StringPiece c) {
  return ConcatPieces({a, b, c});
}
inline std::string ConcatPieces4(StringPiece a, StringPiece b, StringPiece c, StringPiece d) {
  return ConcatPieces({a, b, c, d});
}

template <typename... Pieces>
void StrAppend(std::string* text, const Pieces&... pieces) {
  AppendPieces(text, {StringPiece(pieces)...});
}

inline void AppendView(StringPiece view, std::string* text) { text->append(view); }

template <typename... Pieces>
std::string StrCat(const Pieces&... pieces) {
  return ConcatPieces({StringPiece(pieces)...});
}

// printf-style formatting in the "C" locale. A formatting error gives the empty text.
[[gnu::format(printf, 1, 2)]] std::string FormatToString(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void FormatInto(std::string* text, const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatArguments(const char* format, va_list arguments);

// Bytes of 128 and above belong to no class.
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiAlpha(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsAsciiBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsAsciiPunct(char c) { return c >= '!' && c <= '~' && !IsAsciiAlnum(c); }
constexpr bool IsAsciiControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == 127; }
constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr char AsciiToLower(char c) { return IsAsciiUpper(c) ? c - 'A' + 'a' : c; }

void LowerString(std::string* text);

constexpr bool StartsWith(StringPiece text, StringPiece prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
constexpr bool EndsWith(StringPiece text, StringPiece suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The text without the white space at both its ends.
StringPiece WithoutOuterWhitespace(StringPiece text);
void StripWhitespace(std::string* text);
void StripTrailingWhitespace(std::string* text);

// The text without the suffix, or all of it when it ends otherwise.
std::string StripSuffix(StringPiece text, StringPiece suffix);
bool TryStripSuffix(StringPiece text, StringPiece suffix, std::string* stripped);

// The bytes as the body of a C string literal, with octal escapes for those that do not print.
std::string CEscape(StringPiece bytes);

// Replaces the first occurrence, or all from left to right. An empty `old` replaces nothing.
std::string ReplaceSubstrings(StringPiece text, StringPiece old, StringPiece replacement,
                              bool replace_all);

// Replaces all occurrences in place and returns their number.
int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement, std::string* s);

// Counts overlapping occurrences too. An empty substring is fatal.
int CountSubstrings(StringPiece text, StringPiece substring);

// Whether the two ranges of `length` bytes are equal. Map keys and names are mostly short, so
// below 80 bytes it compares 8 bytes at a time rather than calling memcmp.
bool MemoryEqual(const char* a, const char* b, size_t length);

// The first occurrence of the needle's bytes in the haystack's, or null. An empty needle is found
// at the haystack's start, even in an empty haystack.
const char* MemMem(const char* haystack, size_t haystack_length, const char* needle,
                   size_t needle_length);

// The readable form of a mangled type name, or the name itself when it is not one.
std::string TypeName(const char* mangled_name);

}  // namespace base
