#include "vocalis/framework/status.h"

#include <ostream>
#include <utility>

#include "base/strings.h"

namespace sarno {

Res::Res(int code, bool with_record) : code_(code) {
  if (with_record) error_ = std::make_shared<internal::ErrorData>();
}

Res::Res(int code, std::string message)
    : code_(code),
      error_(std::make_shared<internal::ErrorData>(internal::ErrorData{std::move(message)})) {}

Res::Res(int code, const char* message) : Res(code, std::string(base::NullSafePiece(message))) {}

const std::string& Res::message() const { return error_ ? error_->message : base::EmptyString(); }

std::string Res::ToString() const {
  std::string text =
      base::StrCat("*** ", is_error() ? "Error" : "Success", " status ", std::to_string(code_));
  if (error_) base::StrAppend(&text, ": ", message().empty() ? "<no msg>" : message());
  return text + " ***\n";
}

std::ostream& operator<<(std::ostream& stream, const Res& status) {
  return stream << status.ToString();
}

}  // namespace sarno
