#include "base/strings.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "base/c_locale.h"
#include "base/logging.h"

namespace base {
namespace {

constexpr size_t kUsualFormattedSize = 1024;

// Appends the text with its occurrences of `old` replaced, and returns how many were.
int AppendReplaced(StringPiece text, StringPiece old, StringPiece replacement, bool replace_all,
                   std::string* result) {
  int count = 0;
  while (!old.empty() && (replace_all || count == 0)) {
    const size_t found = text.find(old);
    if (found == StringPiece::npos) break;
    result->append(text.substr(0, found)).append(replacement);
    text.remove_prefix(found + old.size());
    ++count;
  }
  result->append(text);
  return count;
}

// Grows the string once, to its final size. A piece may view the string itself: when it has to
// grow, its bytes would move from under such a piece, so the whole is then joined in a new string.
void AppendAll(std::string* text, const StringPiece* pieces, size_t count) {
  size_t size = text->size();
  bool inside = false;
  const std::less_equal<const char*> at_or_after;
  const std::less<const char*> before;
  for (size_t i = 0; i < count; ++i) {
    size += pieces[i].size();
    inside = inside || (!pieces[i].empty() && at_or_after(text->data(), pieces[i].data()) &&
                        before(pieces[i].data(), text->data() + text->size()));
  }
  if (size > text->capacity() && inside) {
    std::string joined;
    joined.reserve(size);
    joined.append(*text);
    for (size_t i = 0; i < count; ++i) joined.append(pieces[i]);
    *text = std::move(joined);
    return;
  }
  if (size > text->capacity()) text->reserve(size);
  for (size_t i = 0; i < count; ++i) text->append(pieces[i]);
}

}  // namespace

const std::string& EmptyString() {
  static const auto& empty = *new std::string;
  return empty;
}

void AppendPieces(std::string* text, std::initializer_list<StringPiece> pieces) {
  AppendAll(text, pieces.begin(), pieces.size());
}

std::string ConcatPieces(std::initializer_list<StringPiece> pieces) {
  std::string text;
  AppendPieces(&text, pieces);
  return text;
}

std::string ConcatPiecesN(const StringPiece* pieces, size_t count) {
  std::string text;
  AppendAll(&text, pieces, count);
  return text;
}

std::string FormatArguments(const char* format, va_list arguments) {
  const ScopedCLocale locale;
  char buffer[kUsualFormattedSize];
  va_list first_pass;
  va_copy(first_pass, arguments);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, first_pass);
  va_end(first_pass);
  if (length < 0) return {};
  if (length < sizeof buffer) return std::string(buffer, length);
  std::string text(length, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

std::string FormatToString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatArguments(format, arguments);
  va_end(arguments);
  return text;
}

void FormatInto(std::string* text, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  *text = FormatArguments(format, arguments);
  va_end(arguments);
}

void LowerString(std::string* text) {
  for (char& c : *text) c = AsciiToLower(c);
}

StringPiece WithoutOuterWhitespace(StringPiece text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

void StripWhitespace(std::string* text) { *text = std::string(WithoutOuterWhitespace(*text)); }

void StripTrailingWhitespace(std::string* text) {
  while (!text->empty() && IsAsciiSpace(text->back())) text->pop_back();
}

std::string StripSuffix(StringPiece text, StringPiece suffix) {
  if (EndsWith(text, suffix)) text.remove_suffix(suffix.size());
  return std::string(text);
}

bool TryStripSuffix(StringPiece text, StringPiece suffix, std::string* stripped) {
  const bool has_suffix = EndsWith(text, suffix);
  *stripped = StripSuffix(text, suffix);
  return has_suffix;
}

std::string CEscape(StringPiece bytes) {
  constexpr StringPiece kSpecial = "\t\n\r\"'\\";
  constexpr StringPiece kEscapeLetters = "tnr\"'\\";
  std::string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (const size_t special = kSpecial.find(c); special != StringPiece::npos) {
      escaped += {'\\', kEscapeLetters[special]};
    } else if (byte < ' ' || byte > '~') {
      escaped += '\\';
      for (const int shift : {6, 3, 0}) escaped += static_cast<char>('0' + (byte >> shift & 7));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string ReplaceSubstrings(StringPiece text, StringPiece old, StringPiece replacement,
                              bool replace_all) {
  std::string result;
  AppendReplaced(text, old, replacement, replace_all, &result);
  return result;
}

int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement, std::string* s) {
  CHECK(s != NULL);
  std::string result;
  const int count = AppendReplaced(*s, substring, replacement, /*replace_all=*/true, &result);
  if (count > 0) *s = std::move(result);
  return count;
}

int CountSubstrings(StringPiece text, StringPiece substring) {
  CHECK(substring.length() > 0);
  int count = 0;
  for (size_t at = text.find(substring); at != StringPiece::npos;
       at = text.find(substring, at + 1)) {
    ++count;
  }
  return count;
}

bool MemoryEqual(const char* a, const char* b, size_t length) {
  constexpr size_t kWord = sizeof(uint64_t);
  constexpr size_t kLongRange = 80;
  const auto word = [](const char* bytes, size_t at) {
    uint64_t value;
    std::memcpy(&value, bytes + at, kWord);
    return value;
  };
  // An empty view may have no bytes at all, and memcmp must not be given a null pointer.
  if (length == 0) return true;
  if (length < kWord) return std::memcmp(a, b, length) == 0;
  // The first and the last word overlap the middle, so the middle need only be whole words.
  if (word(a, 0) != word(b, 0) || word(a, length - kWord) != word(b, length - kWord)) return false;
  const size_t whole_words = length & ~(kWord - 1);
  if (length >= kLongRange) return std::memcmp(a, b, whole_words) == 0;
  for (size_t at = length & kWord; at < whole_words; at += 2 * kWord) {
    if (word(a, at) != word(b, at) || word(a, at + kWord) != word(b, at + kWord)) return false;
  }
  return true;
}

const char* MemMem(const char* haystack, size_t haystack_length, const char* needle,
                   size_t needle_length) {
  if (needle_length == 0) return haystack;
  if (needle_length > haystack_length) return nullptr;
  const char* const last_start = haystack + (haystack_length - needle_length);
  for (const char* start = haystack; start <= last_start; ++start) {
    start = static_cast<const char*>(std::memchr(start, needle[0], last_start - start + 1));
    if (start == nullptr) return nullptr;
    if (std::memcmp(start, needle, needle_length) == 0) return start;
  }
  return nullptr;
}

std::string TypeName(const char* mangled_name) {
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled_name, nullptr, nullptr, nullptr), &std::free);
  return demangled != nullptr ? demangled.get() : mangled_name;
}

}  // namespace base
