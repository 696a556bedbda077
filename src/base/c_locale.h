// A JVM sets the process's locale, and with it the C library's decimal point.
#pragma once

#include <locale.h>

namespace base {

// The "C" locale, for the functions that take one, such as strtod_l.
inline locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return c_locale;
}

// Puts the calling thread into the "C" locale for the length of a scope.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace base
