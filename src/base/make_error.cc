#include "base/make_error.h"

#include <atomic>

#include "base/logging.h"
#include "base/strings.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/task/contrib/status_macros/port/status_macros"

namespace util {
namespace {

std::atomic<bool> capture_stacks = false;

int SeverityForThisThread() {
  const int setting = ThreadErrorLogSetting();
  if (setting > 0) return kNoLogSeverity;
  if (setting == 0) return base::kLogINFO;
  return setting == -1 ? base::kLogWARNING : base::kLogERROR;
}

}  // namespace

int& ThreadErrorLogSetting() {
  thread_local int setting = -2;
  return setting;
}

void SetStackCapture(bool enabled) { capture_stacks = enabled; }

void LogStatus(const Status& status, const char* file, int line, int severity, bool with_stack) {
  if (severity == kNoLogSeverity) return;
  // The library has no unwinder, so no addresses follow the heading.
  base::LogMessage(file, line, severity).stream() << status << (with_stack ? "\nstack: \n" : "");
}

Status MakeError(const char* file, int line, const ErrorSpace* space, int code,
                 std::string_view message, bool should_log, int severity, bool with_stack) {
  if (code == error::OK) {
    LOG(ERROR) << "Cannot create error with status OK";
    space = GenericErrorSpace::Get();
    code = error::UNKNOWN;
  }
  const Status status(space, code, message);
  if (should_log) LogStatus(status, file, line, severity, with_stack);
  return status;
}

MakeErrorStream::MakeErrorStream(const char* file, int line, int code, const ErrorSpace* space)
    : file_(file), line_(line), space_(space), code_(code), with_stack_(capture_stacks) {}

MakeErrorStream::~MakeErrorStream() {
  if (!got_status_) LogMisuse("destructed without getting Status");
}

MakeErrorStream& MakeErrorStream::WithoutLogging() {
  should_log_ = false;
  return *this;
}

Status MakeErrorStream::GetStatus() {
  if (std::exchange(got_status_, true)) LogMisuse("got Status more than once");
  const std::string message = text_.str();
  if (message.empty()) {
    return MakeError(file_, line_, space_, code_,
                     base::ConcatPieces2("Error without message at ", Location()),
                     /*should_log=*/true, base::kLogERROR, with_stack_);
  }
  return MakeError(file_, line_, space_, code_, message, should_log_, SeverityForThisThread(),
                   with_stack_);
}

std::string MakeErrorStream::Location() const {
  return base::ConcatPieces3(file_, ":", std::to_string(line_));
}

void MakeErrorStream::LogMisuse(const char* what) const {
  LOG(ERROR) << "MakeErrorStream " << what << ": " << Location() << " " << text_.str();
}

}  // namespace util
