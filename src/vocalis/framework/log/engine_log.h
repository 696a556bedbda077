// The synthesis engine's own log: six levels, printf-style formatting and one replaceable sink.
//
//   FENRA_LOG_ERROR("Failed to read %d values", count);
//
// The macros put "[file:line] " in front of the text and are what the engine normally uses; the
// functions write the text alone. Any thread may log.
#pragma once

#include "base/logging.h"

namespace speech::fenra {

enum FenraLogLevel : int {
  kFenraVerbose = 0,
  kFenraDebug = 1,
  kFenraInfo = 2,
  kFenraWarning = 3,
  kFenraError = 4,
  kFenraFatal = 5,
};

// Receives each line, without a line end. The tag is "fenra".
using FenraLogCallback = void (*)(int level, const char* tag, const char* text);

// Replaces the sink. With null, as at the start, lines go to standard output.
void SetFenraLogCallback(FenraLogCallback callback);

constexpr int FenraLogMinimumLevel() { return kFenraInfo; }
constexpr bool FenraLogIsVerbose() { return FenraLogMinimumLevel() < kFenraInfo; }
constexpr bool FenraLogEnabled(int level) { return level >= FenraLogMinimumLevel(); }

// Writes one line whatever the minimum level, and returns the number of characters written. After
// a fatal line the process aborts. The log's only state is the callback, since the minimum level
// never changes, so no state object is created or passed.
int FenraLogSink(int level, const char* text);

// Formats at most 4095 characters and writes them. Below the minimum level it only returns 0.
[[gnu::format(printf, 2, 3)]] int FenraLog(int level, const char* format, ...);

[[gnu::format(printf, 1, 2)]] void FenraLogDebug(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void FenraLogInfo(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void FenraLogWarning(const char* format, ...);
[[gnu::format(printf, 1, 2), gnu::cold]] void FenraLogError(const char* format, ...);
[[noreturn, gnu::format(printf, 1, 2), gnu::cold]] void FenraLogFatal(const char* format, ...);

}  // namespace speech::fenra

#define FENRA_LOG_DEBUG(...) FENRA_LOG_WITH_PREFIX(FenraLogDebug, __VA_ARGS__)
#define FENRA_LOG_INFO(...) FENRA_LOG_WITH_PREFIX(FenraLogInfo, __VA_ARGS__)
#define FENRA_LOG_WARNING(...) FENRA_LOG_WITH_PREFIX(FenraLogWarning, __VA_ARGS__)
#define FENRA_LOG_ERROR(...) FENRA_LOG_WITH_PREFIX(FenraLogError, __VA_ARGS__)
#define FENRA_LOG_FATAL(...) FENRA_LOG_WITH_PREFIX(FenraLogFatal, __VA_ARGS__)

#define FENRA_LOG_WITH_PREFIX(function, format, ...)                                        \
  ::speech::fenra::function("[%s:%d] " format, ::base::ConstBasename(LOG_SOURCE), __LINE__, \
                            ##__VA_ARGS__)
