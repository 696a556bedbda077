// The lexer of the text form: skipping, literals, numbers and truth values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictor/face_toolkit/esm/in_stream.h"

namespace pictor {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r";

// More decimal digits than this can overflow 64 bits.
constexpr int32_t kMaxExactDigits = 19;

// Far beyond the range of a double in both directions. Longer exponents stop here, so that they
// still give an infinite or zero power instead of wrapping into an ordinary one.
constexpr uint64_t kMaxExponent = 100000;

bool isBlank(uint8_t byte) { return byte == ' ' || byte == '\t'; }
bool isSpace(uint8_t byte) { return isBlank(byte) || byte == '\n' || byte == '\r'; }
bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The value of a hexadecimal digit; 16 for any other character.
uint32_t digitValue(uint8_t byte) {
  if (isDigit(byte)) return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return 16;
}

}  // namespace

void esm_InStream::skipWhiteSpace() {
  for (skipSpace(); peek() == '#'; skipSpace()) skipTo('\n');
}

void esm_InStream::skipSpace() {
  while (isSpace(peek())) get();
}

void esm_InStream::skipBlanks() {
  while (isBlank(peek())) get();
}

void esm_InStream::skipTo(char character) {
  while (!eof() && peek() != static_cast<uint8_t>(character)) get();
}

bool esm_InStream::match(std::string_view text) {
  skipWhiteSpace();
  size_t matched = 0;
  for (; matched < text.size() && peek() == static_cast<uint8_t>(text[matched]); ++matched) get();
  if (matched == text.size()) return true;
  putBackText(text.substr(0, matched));
  return false;
}

bool esm_InStream::lookAhead(std::string_view text) {
  if (!match(text)) return false;
  putBackText(text);
  return true;
}

void esm_InStream::expect(std::string_view text) {
  if (match(text)) return;
  char found[64];
  readUntil(found, sizeof found, "\r\n");
  parseError("reading  '%s'\nexpected '%s'", found, text);
}

esm_InStream& esm_InStream::label(std::string_view text) {
  if (!isText()) return *this;
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first != std::string_view::npos) {
    expect(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
  }
  return *this;
}

void esm_InStream::readUntil(char* buffer, int32_t capacity, const char* delimiters) {
  if (capacity <= 0) return;
  int32_t length = 0;
  // strchr also finds the terminator, so a zero byte and the end of the stream stop the text.
  while (length < capacity - 1 && !std::strchr(delimiters, peek())) {
    buffer[length++] = static_cast<char>(get());
  }
  buffer[length] = 0;
}

void esm_InStream::peekUntil(char* buffer, int32_t capacity, const char* delimiters) {
  readUntil(buffer, capacity, delimiters);
  if (capacity > 0) putBackText(buffer);
}

int32_t esm_InStream::readSign() {
  skipWhiteSpace();
  const uint8_t sign = peek();
  if (sign == '+' || sign == '-') get();
  return sign == '-' ? -1 : 1;
}

bool esm_InStream::matchHexPrefix() {
  if (peek() != '0') return false;
  get();
  if (peek() == 'x' || peek() == 'X') {
    get();
    return true;
  }
  putBack('0');
  return false;
}

// A byte 0 or 1 that ends a run of digits is consumed with it.
void esm_InStream::dropNumberEnd() {
  if (peek() <= 1) get();
}

uint64_t esm_InStream::readDigits(bool* isHex, int32_t* digitCount) {
  const uint32_t base = matchHexPrefix() ? 16 : 10;
  uint64_t value = 0;
  int32_t count = 0;
  for (; digitValue(peek()) < base; ++count) value = value * base + digitValue(get());
  dropNumberEnd();
  if (isHex) *isHex = base == 16;
  if (digitCount) *digitCount = count;
  return value;
}

int32_t esm_InStream::readExponent() {
  if (peek() != 'e' && peek() != 'E') return 0;
  get();
  const int32_t sign = readSign();
  return sign * static_cast<int32_t>(std::min(readDigits(), kMaxExponent));
}

uint64_t esm_InStream::readUIntAscii() { return readSign() < 0 ? 0 : readDigits(); }

int64_t esm_InStream::readIntAscii() {
  const bool negative = readSign() < 0;
  const uint64_t digits = readDigits();
  return static_cast<int64_t>(negative ? 0 - digits : digits);
}

// The digits in front of the point: exact while they fit 64 bits, in double from there on. Kept
// in 64 bits throughout, a number of twenty digits or more would wrap and read as a wrong value.
double esm_InStream::readWholePart() {
  uint64_t leading = 0;
  for (int32_t count = 0; count < kMaxExactDigits && isDigit(peek()); ++count) {
    leading = leading * 10 + digitValue(get());
  }
  auto value = static_cast<double>(leading);
  while (isDigit(peek())) value = value * 10 + digitValue(get());
  return value;
}

// The digits behind the point. Those that no longer fit 64 bits are too small to matter, and are
// dropped rather than accumulated: wrapped, they would make the fraction a wrong value.
double esm_InStream::readFraction() {
  constexpr uint64_t kLastGrowable = (UINT64_MAX - 9) / 10;
  uint64_t digits = 0;
  double count = 0;
  while (isDigit(peek())) {
    const uint32_t digit = digitValue(get());
    if (digits > kLastGrowable) continue;
    digits = digits * 10 + digit;
    ++count;
  }
  return static_cast<double>(digits) * std::pow(0.1, count);
}

double esm_InStream::readDoubleAscii() {
  const double sign = readSign();
  if (matchHexPrefix()) {
    putBackText("0x");
    return sign * static_cast<double>(readDigits());
  }
  double mantissa = readWholePart();
  if (peek() == '.') {
    get();
    mantissa += readFraction();
  }
  dropNumberEnd();
  const int32_t exponent = readExponent();
  // A zero mantissa stays zero: "0e400" would otherwise be 0 times an infinite power, NaN.
  if (exponent == 0 || mantissa == 0) return sign * mantissa;
  return sign * mantissa * std::pow(10.0, exponent);
}

bool esm_InStream::readBoolAscii(bool& value) {
  if (match("1") || match("true") || match("TRUE")) {
    value = true;
  } else if (match("0") || match("false") || match("FALSE")) {
    value = false;
  } else {
    throw esm_Error(
        "bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream");
  }
  return true;
}

}  // namespace pictor
