#include "vocalis/framework/log/engine_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_locale.h"

namespace speech::fenra {
namespace {

constexpr char kTag[] = "fenra";
constexpr size_t kFormatBufferSize = 4096;

// Stored atomically rather than under a mutex: lines read it without any lock, and an atomic makes
// that read well defined while a writer replaces it. Which callback a line meets is the same.
std::atomic<FenraLogCallback> log_callback{nullptr};

[[gnu::format(printf, 2, 0)]] int FormatAndWrite(int level, const char* format, va_list arguments) {
  if (!FenraLogEnabled(level)) return 0;
  char text[kFormatBufferSize];
  {
    // Numbers keep their decimal point whatever locale the JVM set for the process, as the C
    // library of the devices prints them in any case.
    const base::ScopedCLocale c_locale;
    // A format that fails leaves the buffer undefined; the line is then empty rather than garbage.
    if (std::vsnprintf(text, sizeof text, format, arguments) < 0) text[0] = '\0';
  }
  return FenraLogSink(level, text);
}

}  // namespace

void SetFenraLogCallback(FenraLogCallback callback) { log_callback = callback; }

int FenraLogSink(int level, const char* text) {
  int length;
  if (const FenraLogCallback callback = log_callback) {
    callback(level, kTag, text);
    length = std::strlen(text);
  } else if (level == kFenraVerbose) {
    length = std::printf("%s", text);
  } else {
    length = std::printf("%d %s\n", level, text);
  }
  if (level == kFenraFatal) {
    std::fflush(nullptr);
    std::abort();
  }
  return length;
}

// Only the variadic function itself can open its arguments.
#define WRITE_FORMATTED(level)                                                  \
  va_list arguments;                                                            \
  va_start(arguments, format);                                                  \
  [[maybe_unused]] const int length = FormatAndWrite(level, format, arguments); \
  va_end(arguments)

int FenraLog(int level, const char* format, ...) {
  WRITE_FORMATTED(level);
  return length;
}

void FenraLogDebug(const char* format, ...) { WRITE_FORMATTED(kFenraDebug); }
void FenraLogInfo(const char* format, ...) { WRITE_FORMATTED(kFenraInfo); }
void FenraLogWarning(const char* format, ...) { WRITE_FORMATTED(kFenraWarning); }
void FenraLogError(const char* format, ...) { WRITE_FORMATTED(kFenraError); }

void FenraLogFatal(const char* format, ...) {
  WRITE_FORMATTED(kFenraFatal);
  std::abort();
}

}  // namespace speech::fenra
