// The result of every fallible operation of the solver core. Failures travel up unchanged.
#pragma once

#include <string>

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

// Logs the code's name and the message, and returns them as a status.
Status LoggedError(Status::ErrorCode error_code, std::string message);

// Logs and returns ERROR_NULL for the named argument.
Status NullArgumentError(const std::string& argument);

}  // namespace optimization::trelp

#define TRELP_RETURN_IF_ERROR(call) \
  if (::optimization::trelp::Status failure = (call); !failure.ok()) return failure
