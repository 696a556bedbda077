#include "pictor/lp/control/status.h"

#include <iterator>
#include <utility>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/status"

namespace optimization::trelp {

Status::Status(ErrorCode error_code, std::string message)
    : error_code_(error_code), message_(error_code == NO_ERROR ? "" : std::move(message)) {}

std::string ErrorCodeName(Status::ErrorCode error_code) {
  static constexpr const char* kNames[] = {"NO_ERROR",   "ERROR_LU",        "ERROR_BOUND",
                                           "ERROR_NULL", "INVALID_PROBLEM", "ERROR_CHOLESKY"};
  if (static_cast<size_t>(error_code) < std::size(kNames)) return kNames[error_code];
  LOG(ERROR) << "Invalid Status::ErrorCode " << static_cast<int>(error_code);
  return "UNKNOWN Status::ErrorCode";
}

Status LoggedError(Status::ErrorCode error_code, std::string message, const char* source,
                   int line) {
  base::LogMessage(source, line, base::kLogERROR).stream()
      << ErrorCodeName(error_code) << ": " << message;
  return Status(error_code, std::move(message));
}

Status NullArgumentError(const std::string& argument, const char* source, int line) {
  const std::string message = argument + " must not be null.";
  base::LogMessage(source, line, base::kLogERROR).stream() << message;
  return Status(Status::ERROR_NULL, message);
}

}  // namespace optimization::trelp
