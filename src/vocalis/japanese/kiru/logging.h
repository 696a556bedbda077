// The tokenizer's own log lines and fatal checks, apart from the speech library's:
//
//   KIRU_LOG(ERROR) << "Failed to read array of char";
//   KIRU_CHECK_EQ(rsize, lsize) << "The connector matrix should be square.";
//
// A line reads "<thread id>  <source>(<line>) LOG(<severity>) <text>", a failed check
// "<thread id>  <source>(<line>) CHECK [<condition>] <text>". Lines go to the platform log at the
// severity's priority, or to standard error when asked. A FATAL line, and so every failed check,
// then ends the process with exit status -1.
//
// The layer keeps no flag registry, verbose level or colour switch: nothing in the library sets or
// reads them, so the verbose level would stay 0 and colour off, and no verbose or coloured line
// could ever be written. Its once-initialised objects are function-local statics, which live until
// the process ends as a finaliser table that nothing runs would leave them.
#pragma once

#include <sstream>
#include <string>

#include "base/logging.h"  // LOG_SOURCE

namespace speech::kiru {

// Also the platform log priorities.
enum LogSeverity {
  UNKNOWN = 0,
  DEFAULT = 1,
  VERBOSE = 2,
  DEBUG = 3,
  INFO = 4,
  WARNING = 5,
  ERROR = 6,
  FATAL = 7,
  SILENT = 8,
};

// Sends the lines to standard error instead of the platform log; off unless a caller asks.
void SetLogToStandardError(bool to_standard_error);

// One line: collects text and writes it when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A failed check, written at FATAL.
  LogMessage(const char* file, int line, const char* condition);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return text_; }

 private:
  const LogSeverity severity_;
  std::ostringstream text_;
};

}  // namespace speech::kiru

#define KIRU_LOG(severity) \
  ::speech::kiru::LogMessage(LOG_SOURCE, __LINE__, ::speech::kiru::severity).stream()

// The condition is written as the source spells it; the comparisons put each side in brackets.
#define KIRU_CHECK_WITH_TEXT(condition, text)       \
  __builtin_expect(static_cast<bool>(condition), 1) \
      ? (void)0                                     \
      : ::base::LogVoidify() & ::speech::kiru::LogMessage(LOG_SOURCE, __LINE__, text).stream()

#define KIRU_CHECK(condition) KIRU_CHECK_WITH_TEXT(condition, #condition)
#define KIRU_CHECK_OP(a, op, b) KIRU_CHECK_WITH_TEXT((a)op(b), "(" #a ") " #op " (" #b ")")
#define KIRU_CHECK_EQ(a, b) KIRU_CHECK_OP(a, ==, b)
#define KIRU_CHECK_NE(a, b) KIRU_CHECK_OP(a, !=, b)
#define KIRU_CHECK_LT(a, b) KIRU_CHECK_OP(a, <, b)
#define KIRU_CHECK_LE(a, b) KIRU_CHECK_OP(a, <=, b)
#define KIRU_CHECK_GT(a, b) KIRU_CHECK_OP(a, >, b)
#define KIRU_CHECK_GE(a, b) KIRU_CHECK_OP(a, >=, b)
