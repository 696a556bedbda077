// The toolkit's character string, with the path operations of its file references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "pictor/face_toolkit/ert/format.h"

namespace pictor {

// Strings order by unsigned bytes, a prefix first. A null C string counts as the empty string.
class ert_String {
 public:
  ert_String() = default;
  ert_String(const char* text) : textE(text ? text : "") {}
  ert_String(std::string text) : textE(std::move(text)) {}
  explicit ert_String(std::string_view text) : textE(text) {}

  // The formatted text (see ert_format).
  template <class First, class... Rest>
  ert_String(const char* format, const First& first, const Rest&... rest)
      : textE(ert_format(format, first, rest...)) {}

  int32_t length() const { return static_cast<int32_t>(textE.size()); }
  bool empty() const { return textE.empty(); }
  const char* c_str() const { return textE.c_str(); }
  const std::string& str() const { return textE; }
  operator std::string_view() const { return textE; }

  // The index may be the length, which gives the terminating zero.
  char operator[](int32_t index) const { return textE[index]; }

  void clear() { textE.clear(); }
  void assign(const char* text) { textE = text ? text : ""; }

  template <class... Args>
  void format(const char* format, const Args&... args) {
    textE = ert_format(format, args...);
  }

  // Makes room for `count` further characters. The growth of the buffer is the standard string's
  // (geometric as well); no caller can see the buffer's size, only that appends stay cheap.
  void grow(int32_t count);

  void append(const ert_String& text) { textE += text.textE; }
  void appendCString(const char* text) { textE += text ? text : ""; }

  // A zero character is not stored: it would end the text for every reader.
  void append(char character) {
    if (character != 0) textE += character;
  }

  // At most `count` characters from `position` on; empty for a position outside the string.
  ert_String subString(int32_t position, int32_t count = INT32_MAX) const;

  // The position of the first occurrence of `text` at or after `from`, or -1.
  int32_t find(std::string_view text, int32_t from = 0) const;
  // The same search, with the answer as a found flag and, when found, the position.
  bool find(std::string_view text, int32_t from, int32_t& position) const;
  bool contains(std::string_view text) const { return find(text) >= 0; }

  // Throws ert_RangeError for a position past the end.
  void insert(int32_t position, const char* text);

  // Erasing past the end cuts the string at `position`.
  void erase(int32_t position, int32_t count);

  // Replaces every occurrence, left to right, without looking at the replacements again.
  void replace(std::string_view text, std::string_view replacement);

  // Turns every back slash into a slash.
  void useForwardSlashes() { replace("\\", "/"); }

  // Whether the string starts with '/' or with a drive letter, ':' and '/'.
  bool absolutePath() const;

  // Makes the path absolute and removes its "." and ".." components. A ".." without a parent is
  // reported as a warning and leaves the rest of the path as it is.
  void normalizePath();

  // The text after the last '.', in lower case; empty when there is no dot.
  ert_String lowerCaseExtension() const;

  friend bool operator==(const ert_String& left, const ert_String& right) {
    return left.textE == right.textE;
  }
  friend bool operator!=(const ert_String& left, const ert_String& right) {
    return left.textE != right.textE;
  }
  friend bool operator<(const ert_String& left, const ert_String& right) {
    return left.textE < right.textE;
  }
  friend ert_String operator+(const ert_String& left, const ert_String& right) {
    return left.textE + right.textE;
  }

 private:
  std::string textE;
};

// The process's current directory; empty, after a warning, when it cannot be determined.
ert_String esm_currentDir();
// Assigns that directory to `directory`.
void esm_currentDir(ert_String& directory);

}  // namespace pictor
