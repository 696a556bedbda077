#include <algorithm>
#include <cstring>

#include "base/rune.h"

namespace {

constexpr int kBitsPerContinuation = 6;
constexpr uint8_t kContinuationMark = 0x80;
constexpr uint8_t kContinuationBits = 0x3F;

// By the length of the sequence.
constexpr uint8_t kLeadMark[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
constexpr Rune kSmallestRune[] = {0, 0, 0x80, 0x800, 0x10000};

bool IsContinuation(uint8_t byte) { return (byte & ~kContinuationBits) == kContinuationMark; }

int LengthForLead(uint8_t lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

Rune EncodableRune(Rune rune) { return rune >= 0 && rune <= kMaxRune ? rune : kErrorRune; }

}  // namespace

int charntorune(Rune* rune, const char* bytes, int n) {
  *rune = kErrorRune;
  if (n <= 0) return 0;
  const uint8_t lead = bytes[0];
  if (IsContinuation(lead)) return 1;
  const int length = LengthForLead(lead);
  Rune value = lead ^ kLeadMark[length];
  for (int i = 1; i < length; ++i) {
    if (i == n) return 0;
    if (!IsContinuation(bytes[i])) return 1;
    value = value << kBitsPerContinuation | (bytes[i] & kContinuationBits);
  }
  if (value < kSmallestRune[length] || value > kMaxRune) return 1;
  *rune = value;
  return length;
}

// The zero that ends a string is no continuation byte, so nothing beyond it is read.
int chartorune(Rune* rune, const char* bytes) { return charntorune(rune, bytes, kMaxRuneBytes); }

int isvalidcharntorune(const char* bytes, int n, Rune* rune, int* consumed) {
  *consumed = charntorune(rune, bytes, n);
  return *rune != kErrorRune || *consumed == runelen(kErrorRune);
}

int runetochar(char* bytes, const Rune* rune) {
  Rune value = EncodableRune(*rune);
  const int length = runelen(value);
  for (int i = length - 1; i > 0; --i) {
    bytes[i] = static_cast<char>(kContinuationMark | (value & kContinuationBits));
    value >>= kBitsPerContinuation;
  }
  bytes[0] = static_cast<char>(kLeadMark[length] | value);
  return length;
}

int runelen(Rune rune) {
  int length = kMaxRuneBytes;
  while (EncodableRune(rune) < kSmallestRune[length]) --length;
  return length;
}

int runenlen(const Rune* runes, int n) {
  int length = 0;
  for (int i = 0; i < n; ++i) length += runelen(runes[i]);
  return length;
}

int fullrune(const char* bytes, int n) { return n > 0 && n >= LengthForLead(bytes[0]); }

int utflen(const char* text) {
  int count = 0;
  for (Rune rune; *text != '\0'; ++count) text += chartorune(&rune, text);
  return count;
}

int utfnlen(const char* bytes, long n) {
  int count = 0;
  for (Rune rune; fullrune(bytes, std::min<long>(n, kMaxRuneBytes)) && *bytes != '\0'; ++count) {
    const int length = chartorune(&rune, bytes);
    bytes += length;
    n -= length;
  }
  return count;
}

const char* utfrune(const char* text, Rune rune) {
  if (runelen(rune) == 1) return std::strchr(text, rune);
  while (*text != '\0') {
    Rune found;
    const int length = chartorune(&found, text);
    if (found == rune) return text;
    text += length;
  }
  return nullptr;
}

const char* utfrrune(const char* text, Rune rune) {
  if (runelen(rune) == 1) return std::strrchr(text, rune);
  const char* last = nullptr;
  while ((text = utfrune(text, rune)) != nullptr) {
    last = text;
    text += chartorune(&rune, text);
  }
  return last;
}

const char* utfutf(const char* text, const char* substring) {
  Rune first;
  chartorune(&first, substring);
  if (first <= 0x80) return std::strstr(text, substring);
  const size_t length = std::strlen(substring);
  while ((text = utfrune(text, first)) != nullptr && std::strncmp(text, substring, length) != 0) {
    text += chartorune(&first, text);
  }
  return text;
}

char* utfecpy(char* destination, char* end, const char* source) {
  if (destination >= end) return destination;
  const size_t capacity = end - destination;
  size_t length = strnlen(source, capacity);
  if (length == capacity) {
    length = capacity < 2 ? 0 : capacity - 2;
    while (length > 0 && IsContinuation(source[length])) --length;
  }
  std::memcpy(destination, source, length);
  destination[length] = '\0';
  return destination + length;
}
