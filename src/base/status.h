// The result of an operation of the imaging library: a code in an error space, and a message.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace util {

namespace error {
// The canonical codes, which are those of the generic error space.
enum Code {
  OK = 0,
  CANCELLED = 1,
  UNKNOWN = 2,
  INVALID_ARGUMENT = 3,
  DEADLINE_EXCEEDED = 4,
  NOT_FOUND = 5,
  ALREADY_EXISTS = 6,
  PERMISSION_DENIED = 7,
  RESOURCE_EXHAUSTED = 8,
  FAILED_PRECONDITION = 9,
  ABORTED = 10,
  OUT_OF_RANGE = 11,
  UNIMPLEMENTED = 12,
  INTERNAL = 13,
  UNAVAILABLE = 14,
  DATA_LOSS = 15,
  UNAUTHENTICATED = 16,
};
}  // namespace error

// A family of error codes. A space must outlive the statuses made in it.
class ErrorSpace {
 public:
  virtual ~ErrorSpace() = default;
  virtual std::string SpaceName() const = 0;
  virtual std::string CodeText(int code) const = 0;
  virtual int CanonicalCode(int code) const = 0;
};

class GenericErrorSpace final : public ErrorSpace {
 public:
  static const GenericErrorSpace* Get();

  std::string SpaceName() const override;
  std::string CodeText(int code) const override;
  int CanonicalCode(int code) const override;
};

// Cheap to copy, also between threads: copies share their error record.
class Status {
 public:
  Status() = default;
  Status(int code, std::string_view message);
  Status(const ErrorSpace* space, int code, std::string_view message);

  bool ok() const { return code_ == error::OK; }
  int code() const { return code_; }
  const ErrorSpace* error_space() const;
  const std::string& message() const;

  // UNKNOWN for any code but a valid one of the generic space.
  int CanonicalCode() const;

  // "OK", or as in "generic::invalid_argument: the message".
  std::string ToString() const;

 private:
  struct ErrorRecord;

  int code_ = error::OK;
  std::shared_ptr<const ErrorRecord> record_;  // Null when it would say nothing.
};

std::ostream& operator<<(std::ostream& stream, const Status& status);

}  // namespace util
