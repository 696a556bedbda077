#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/rune.h"

namespace {

// The length of the text, but at most n.
long BoundedLength(const Rune* text, long n) {
  long length = 0;
  while (length < n && text[length] != 0) ++length;
  return length;
}

}  // namespace

long runestrlen(const Rune* text) { return BoundedLength(text, LONG_MAX); }

const Rune* runestrchr(const Rune* text, Rune rune) {
  while (*text != rune && *text != 0) ++text;
  return *text == rune ? text : nullptr;
}

const Rune* runestrrchr(const Rune* text, Rune rune) {
  for (long i = runestrlen(text); i >= 0; --i) {
    if (text[i] == rune) return text + i;
  }
  return nullptr;
}

const Rune* runestrstr(const Rune* text, const Rune* pattern) {
  const Rune* end = text + runestrlen(text);
  const Rune* found = std::search(text, end, pattern, pattern + runestrlen(pattern));
  return found != end || *pattern == 0 ? found : nullptr;
}

int runestrcmp(const Rune* a, const Rune* b) { return runestrncmp(a, b, LONG_MAX); }

int runestrncmp(const Rune* a, const Rune* b, long n) {
  for (long i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    if (a[i] == 0) break;
  }
  return 0;
}

Rune* runestrcpy(Rune* destination, const Rune* source) {
  std::copy_n(source, runestrlen(source) + 1, destination);
  return destination;
}

Rune* runestrncpy(Rune* destination, const Rune* source, long n) {
  const long length = BoundedLength(source, n);
  std::fill_n(std::copy_n(source, length, destination), n - length, 0);
  return destination;
}

Rune* runestrecpy(Rune* destination, Rune* end, const Rune* source) {
  if (destination >= end) return destination;
  const long length = BoundedLength(source, end - destination - 1);
  Rune* terminator = std::copy_n(source, length, destination);
  *terminator = 0;
  return source[length] == 0 ? terminator + 1 : terminator;
}

Rune* runestrcat(Rune* destination, const Rune* source) {
  return runestrncat(destination, source, LONG_MAX);
}

Rune* runestrncat(Rune* destination, const Rune* source, long n) {
  *std::copy_n(source, BoundedLength(source, n), destination + runestrlen(destination)) = 0;
  return destination;
}

Rune* runestrdup(const Rune* text) {
  auto* copy = static_cast<Rune*>(std::calloc(runestrlen(text) + 1, sizeof(Rune)));
  return copy != nullptr ? runestrcpy(copy, text) : nullptr;
}
