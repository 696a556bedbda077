// Type-safe printf-style formatting for the toolkit's messages and stream texts.
//
// The argument's type decides what is printed; the conversion letter only picks the style (hex,
// unsigned, fixed, ...), and length modifiers are ignored. A format that does not fit its arguments
// therefore gives an odd text and never a crash. Numbers do not depend on the locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace pictor {

// One argument of a format: an integer, an enumeration, a floating-point number or a text.
struct ert_FormatArg {
  enum class Kind { kSigned, kUnsigned, kReal, kText };

  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  ert_FormatArg(T value)
      : kind(std::is_signed_v<T> ? Kind::kSigned : Kind::kUnsigned),
        bytes(sizeof(T)),
        integer(static_cast<uint64_t>(value)) {}

  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  ert_FormatArg(T value) : ert_FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}

  ert_FormatArg(double value) : kind(Kind::kReal), real(value) {}
  ert_FormatArg(const char* value) : kind(Kind::kText), text(value ? value : "(null)") {}

  template <class T, std::enable_if_t<std::is_class_v<T>, int> = 0>
  ert_FormatArg(const T& value) : kind(Kind::kText), text(value) {}

  Kind kind;
  int bytes = 0;
  uint64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// Understands the flags '-', '+' and '0', a width, a precision and the letters d i u x X c f e g s.
// A conversion without an argument stays in the text as it stands.
std::string ert_formatList(const char* format, std::initializer_list<ert_FormatArg> args);

template <class... Args>
std::string ert_format(const char* format, const Args&... args) {
  return ert_formatList(format, {ert_FormatArg(args)...});
}

}  // namespace pictor
