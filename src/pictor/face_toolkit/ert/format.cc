#include "pictor/face_toolkit/ert/format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace pictor {
namespace {

constexpr int kDefaultPrecision = 6;
constexpr int kMaxPrecision = 100;
constexpr int kMaxRealChars = 320 + kMaxPrecision;  // the largest double in fixed notation

struct Conversion {
  bool leftAligned = false;
  bool plusSign = false;
  bool zeroPadded = false;
  int width = 0;
  int precision = -1;
  char letter = 0;
};

int parseNumber(const char*& next) {
  int number = 0;
  for (; *next >= '0' && *next <= '9'; ++next) number = number * 10 + (*next - '0');
  return number;
}

// Parses what follows a '%' and leaves `next` behind it.
Conversion parseConversion(const char*& next) {
  Conversion conversion;
  for (; *next == '-' || *next == '+' || *next == '0'; ++next) {
    conversion.leftAligned |= *next == '-';
    conversion.plusSign |= *next == '+';
    conversion.zeroPadded |= *next == '0';
  }
  conversion.width = parseNumber(next);
  if (*next == '.') conversion.precision = parseNumber(++next);
  next += std::strspn(next, "hlz");
  if (*next != 0) conversion.letter = *next++;
  return conversion;
}

std::string formatReal(double value, const Conversion& conversion) {
  const auto style = conversion.letter == 'f'   ? std::chars_format::fixed
                     : conversion.letter == 'e' ? std::chars_format::scientific
                                                : std::chars_format::general;
  const int precision =
      conversion.precision < 0 ? kDefaultPrecision : std::min(conversion.precision, kMaxPrecision);
  char digits[kMaxRealChars];
  return {digits, std::to_chars(digits, std::end(digits), value, style, precision).ptr};
}

std::string formatInteger(const ert_FormatArg& arg, const Conversion& conversion) {
  const bool isSigned = arg.kind == ert_FormatArg::Kind::kSigned;
  const auto signedValue = static_cast<int64_t>(arg.integer);
  // Narrow integers count as 32 bits wide, as they do for printf.
  const uint64_t bits = arg.bytes <= 4 ? static_cast<uint32_t>(arg.integer) : arg.integer;
  switch (conversion.letter) {
    case 'c':
      return std::string(1, static_cast<char>(bits));
    case 'u':
      return std::to_string(bits);
    case 'x':
    case 'X': {
      char digits[16];
      std::string text(digits, std::to_chars(digits, std::end(digits), bits, 16).ptr);
      for (char& digit : text) {
        if (conversion.letter == 'X' && digit >= 'a') digit = static_cast<char>(digit - 'a' + 'A');
      }
      return text;
    }
    case 'f':
    case 'e':
    case 'g':
      return formatReal(isSigned ? static_cast<double>(signedValue) : static_cast<double>(bits),
                        conversion);
    default:
      return isSigned ? std::to_string(signedValue) : std::to_string(bits);
  }
}

std::string formatValue(const ert_FormatArg& arg, const Conversion& conversion) {
  if (arg.kind == ert_FormatArg::Kind::kText) {
    return std::string(conversion.precision < 0 ? arg.text
                                                : arg.text.substr(0, conversion.precision));
  }
  const std::string number = arg.kind == ert_FormatArg::Kind::kReal
                                 ? formatReal(arg.real, conversion)
                                 : formatInteger(arg, conversion);
  return conversion.plusSign && number[0] != '-' ? '+' + number : number;
}

std::string padded(std::string text, const Conversion& conversion) {
  const auto width = static_cast<size_t>(conversion.width);
  if (text.size() >= width) return text;
  const size_t missing = width - text.size();
  if (conversion.leftAligned) return text.append(missing, ' ');
  if (!conversion.zeroPadded) return text.insert(0, missing, ' ');
  const bool hasSign = text[0] == '-' || text[0] == '+';
  return text.insert(hasSign ? 1 : 0, missing, '0');
}

}  // namespace

std::string ert_formatList(const char* format, std::initializer_list<ert_FormatArg> args) {
  std::string text;
  const ert_FormatArg* arg = args.begin();
  for (const char* next = format; *next != 0;) {
    if (*next != '%') {
      text += *next++;
      continue;
    }
    const char* start = next++;
    const Conversion conversion = parseConversion(next);
    if (conversion.letter == '%') {
      text += '%';
    } else if (arg == args.end()) {
      text.append(start, next);
    } else {
      text += padded(formatValue(*arg++, conversion), conversion);
    }
  }
  return text;
}

}  // namespace pictor
