// Making an error status that is logged where it arises:
//
//   return (MakeErrorStream(__FILE__, __LINE__, error::ABORTED) << "No path to " << n).GetStatus();
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "base/status.h"

namespace util {

// The severity at which a status is not logged at all.
inline constexpr int kNoLogSeverity = 4;

// The calling thread's setting for error streams: -2 (the default) logs them as ERROR, -1 as
// WARNING, 0 as INFO, and a positive value not at all. A thread_local rather than a map of threads
// under a lock: each thread sees only its own value either way.
int& ThreadErrorLogSetting();

// Whether error streams ask for a stack trace. Off by default.
void SetStackCapture(bool enabled);

void LogStatus(const Status& status, const char* file, int line, int severity, bool with_stack);

// Never OK: the code 0 is logged as a mistake and becomes UNKNOWN.
Status MakeError(const char* file, int line, const ErrorSpace* space, int code,
                 std::string_view message, bool should_log, int severity, bool with_stack);

// Collects the message of one error. Take its status exactly once; misuse is logged, never fatal.
class MakeErrorStream {
 public:
  MakeErrorStream(const char* file, int line, int code,
                  const ErrorSpace* space = GenericErrorSpace::Get());
  ~MakeErrorStream();

  template <typename T>
  MakeErrorStream& operator<<(const T& value) {
    if (got_status_) LogMisuse("shift called after getting Status");
    text_ << value;
    return *this;
  }

  MakeErrorStream& WithoutLogging();

  Status GetStatus();

 private:
  std::string Location() const;
  void LogMisuse(const char* what) const;

  const char* const file_;
  const int line_;
  const ErrorSpace* const space_;
  const int code_;
  const bool with_stack_;
  bool got_status_ = false;
  bool should_log_ = true;
  std::ostringstream text_;
};

}  // namespace util
