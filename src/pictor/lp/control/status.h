// The result of every fallible operation of the solver core. Failures travel up unchanged.
#pragma once

#include <string>

#include "base/logging.h"

namespace optimization::trelp {

class [[nodiscard]] Status {
 public:
  enum ErrorCode : int {
    NO_ERROR = 0,
    ERROR_LU = 1,
    ERROR_BOUND = 2,
    ERROR_NULL = 3,
    INVALID_PROBLEM = 4,
    ERROR_CHOLESKY = 5,
  };

  // The status without an error.
  Status() = default;

  // NO_ERROR drops the message.
  Status(ErrorCode error_code, std::string message);

  bool ok() const { return error_code_ == NO_ERROR; }
  ErrorCode error_code() const { return error_code_; }
  const std::string& message() const { return message_; }

 private:
  ErrorCode error_code_ = NO_ERROR;
  std::string message_;
};

// Logs an invalid code and names it "UNKNOWN Status::ErrorCode".
std::string ErrorCodeName(Status::ErrorCode error_code);

// Logs the code's name and the message under the given source and line, and returns them as a
// status. TRELP_LOGGED_ERROR passes the caller's, so that the line names the operation that failed.
Status LoggedError(Status::ErrorCode error_code, std::string message, const char* source, int line);

// Logs and returns ERROR_NULL for the named argument, under the given source and line;
// TRELP_NULL_ARGUMENT_ERROR passes the caller's.
Status NullArgumentError(const std::string& argument, const char* source, int line);

}  // namespace optimization::trelp

#define TRELP_LOGGED_ERROR(error_code, message) \
  ::optimization::trelp::LoggedError((error_code), (message), LOG_SOURCE, __LINE__)

#define TRELP_NULL_ARGUMENT_ERROR(argument) \
  ::optimization::trelp::NullArgumentError((argument), LOG_SOURCE, __LINE__)

#define TRELP_RETURN_IF_ERROR(call) \
  if (::optimization::trelp::Status failure = (call); !failure.ok()) return failure
