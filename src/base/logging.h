// Log lines and fatal checks.
//
//   LOG(ERROR) << "Cannot open " << path;
//   CHECK(count > 0) << "while reading " << path;
//
// A line goes to the platform log and to standard error. A FATAL line, and so a failed check, then
// ends the process. Checks are evaluated in every build.
#pragma once

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// Lines below this severity are dropped. The build sets it for each library.
#ifndef LOWEST_LOGGED_SEVERITY
#define LOWEST_LOGGED_SEVERITY INT_MIN
#endif

// The source path that a file's lines and checks name, and whose base name begins each line. A file
// that readers of the log know by another path names it after its includes:
//
//   #undef LOG_SOURCE
//   #define LOG_SOURCE "kelvra/editing/mobile/edit_processor"
//
// A header does the same between #pragma push_macro("LOG_SOURCE") and #pragma pop_macro.
#ifndef LOG_SOURCE
#define LOG_SOURCE __FILE__
#endif

namespace base {

// Negative severities are verbose levels. The names are pasted together by LOG(), because INFO,
// WARNING and ERROR are also enum values of the schemas and so cannot be macros.
inline constexpr int kLogINFO = 0;
inline constexpr int kLogWARNING = 1;
inline constexpr int kLogERROR = 2;
inline constexpr int kLogFATAL = 3;

inline constexpr char kLogTag[] = "native";

// One log record: collects text, and writes its line when it is destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, int severity);
  LogMessage(const char* file, int line, const char* tag, int severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream();

  // Writes the line now, in place of the destructor.
  void Flush();

 private:
  struct Record;
  std::unique_ptr<Record> record_;
};

// A FATAL record, which the compiler knows to end the process.
class LogMessageFatal : public LogMessage {
 public:
  [[gnu::cold]] LogMessageFatal(const char* file, int line, const char* tag = kLogTag);
  [[noreturn]] ~LogMessageFatal();
};

// Writes to standard error without allocating or locking; aborts when the severity is FATAL.
[[gnu::format(printf, 4, 5)]] void RawLog(int severity, const char* file, int line,
                                          const char* format, ...);

// The part of a path after its last '/': the whole path when it has none, empty when it ends in
// one. BasenameString is the same, under the name that the speech library's log records use.
const char* ConstBasename(const char* path);
std::string Basename(std::string_view path);
inline std::string BasenameString(std::string_view path) { return Basename(path); }

// Returns the pointer; a null one is fatal with the given text.
template <typename Pointer>
Pointer CheckNotNull(const char* file, int line, const char* text, Pointer&& pointer) {
  if (pointer == nullptr) LogMessageFatal(file, line).stream() << text;
  return std::forward<Pointer>(pointer);
}

// Gives a streaming expression the type void, so that it can be one arm of a conditional.
struct LogVoidify {
  void operator&(std::ostream&) const {}
};

}  // namespace base

#define LOG(severity) BASE_LOG_##severity
#define LOG_IF(severity, condition) \
  if (!(condition)) {               \
  } else                            \
    BASE_LOG_##severity

// Logs at a severity known only at run time.
#define LOG_AT(severity)              \
  (severity) < LOWEST_LOGGED_SEVERITY \
      ? (void)0                       \
      : ::base::LogVoidify() & ::base::LogMessage(LOG_SOURCE, __LINE__, severity).stream()

#define BASE_LOG_INFO LOG_AT(::base::kLogINFO)
#define BASE_LOG_WARNING ::base::LogMessage(LOG_SOURCE, __LINE__, ::base::kLogWARNING).stream()
#define BASE_LOG_ERROR ::base::LogMessage(LOG_SOURCE, __LINE__, ::base::kLogERROR).stream()
#define BASE_LOG_FATAL ::base::LogMessageFatal(LOG_SOURCE, __LINE__).stream()

// A check whose line reads "Check failed: <text> " whatever the condition's source looks like.
#define CHECK_WITH_TEXT(condition, text)            \
  __builtin_expect(static_cast<bool>(condition), 1) \
      ? (void)0                                     \
      : ::base::LogVoidify() & BASE_LOG_FATAL << "Check failed: " << text << ' '

#define CHECK(condition) CHECK_WITH_TEXT(condition, #condition)
#define CHECK_EQ(a, b) CHECK_WITH_TEXT((a) == (b), #a " == " #b)
#define CHECK_NE(a, b) CHECK_WITH_TEXT((a) != (b), #a " != " #b)
#define CHECK_LT(a, b) CHECK_WITH_TEXT((a) < (b), #a " < " #b)
#define CHECK_LE(a, b) CHECK_WITH_TEXT((a) <= (b), #a " <= " #b)
#define CHECK_GT(a, b) CHECK_WITH_TEXT((a) > (b), #a " > " #b)
#define CHECK_GE(a, b) CHECK_WITH_TEXT((a) >= (b), #a " >= " #b)
#define CHECK_NOTNULL(pointer) \
  ::base::CheckNotNull(LOG_SOURCE, __LINE__, "'" #pointer "' Must be non NULL", (pointer))
