// A JVM sets the process's locale, and with it the C library's decimal point.
#pragma once

#include <locale.h>

namespace base {

// Puts the calling thread into the "C" locale for the length of a scope.
class ScopedCLocale {
 public:
  ScopedCLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    previous_ = uselocale(c_locale);
  }
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace base
