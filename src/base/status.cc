#include "base/status.h"

#include <iterator>

#include "base/strings.h"

namespace util {
namespace {

constexpr const char* kCodeNames[] = {
    "OK",
    "CANCELLED",
    "UNKNOWN",
    "INVALID_ARGUMENT",
    "DEADLINE_EXCEEDED",
    "NOT_FOUND",
    "ALREADY_EXISTS",
    "PERMISSION_DENIED",
    "RESOURCE_EXHAUSTED",
    "FAILED_PRECONDITION",
    "ABORTED",
    "OUT_OF_RANGE",
    "UNIMPLEMENTED",
    "INTERNAL",
    "UNAVAILABLE",
    "DATA_LOSS",
    "UNAUTHENTICATED",
};

// Valid, but without a name of its own.
constexpr int kReservedCode = 20;

bool IsCanonical(int code) {
  return (code >= error::OK && code < std::size(kCodeNames)) || code == kReservedCode;
}

}  // namespace

// Spaces are passed by pointer and never looked up by name, so no list or name table of them is
// kept: the generic space is made on first use and lives as long as the process.
const GenericErrorSpace* GenericErrorSpace::Get() {
  static const auto* const space = new GenericErrorSpace;
  return space;
}

std::string GenericErrorSpace::SpaceName() const { return "generic"; }

std::string GenericErrorSpace::CodeText(int code) const {
  if (!IsCanonical(code)) return std::to_string(code);
  std::string name = kCodeNames[code == kReservedCode ? error::UNKNOWN : code];
  if (code != error::OK) base::LowerString(&name);
  return name;
}

int GenericErrorSpace::CanonicalCode(int code) const {
  return IsCanonical(code) ? code : error::UNKNOWN;
}

struct Status::ErrorRecord {
  const ErrorSpace* space;
  std::string message;
};

Status::Status(int code, std::string_view message)
    : Status(GenericErrorSpace::Get(), code, message) {}

Status::Status(const ErrorSpace* space, int code, std::string_view message) : code_(code) {
  if (!ok() && (!message.empty() || space != GenericErrorSpace::Get())) {
    record_ = std::make_shared<ErrorRecord>(ErrorRecord{space, std::string(message)});
  }
}

const ErrorSpace* Status::error_space() const {
  return record_ != nullptr ? record_->space : GenericErrorSpace::Get();
}

const std::string& Status::message() const {
  return record_ != nullptr ? record_->message : base::EmptyString();
}

int Status::CanonicalCode() const {
  const ErrorSpace* generic = GenericErrorSpace::Get();
  return error_space() == generic ? generic->CanonicalCode(code_) : error::UNKNOWN;
}

std::string Status::ToString() const {
  if (ok()) return "OK";
  const ErrorSpace* space = error_space();
  return base::StrCat(space->SpaceName(), "::", space->CodeText(code_), ": ", message());
}

std::ostream& operator<<(std::ostream& stream, const Status& status) {
  return stream << status.ToString();
}

}  // namespace util
