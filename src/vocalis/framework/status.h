// Res, the result of every operation of the speech library that can fail with a reason.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace sarno {

inline constexpr int kStatusInvalidArgument = -73501;
inline constexpr int kStatusFileReadError = -73502;
inline constexpr int kStatusProtoParseError = -73504;

inline constexpr int kStatusThreadCreateFailed = -73520;
inline constexpr int kStatusThreadJoinFailed = -73521;
inline constexpr int kStatusPoolClosed = -73522;
inline constexpr int kStatusAlreadyShutDown = -73523;

inline constexpr int kStatusEndOfStream = -73530;  // The normal end, although it is negative.
inline constexpr int kStatusNoReader = -73531;
inline constexpr int kStatusConnectFailed = -73537;
inline constexpr int kStatusStreamNotFound = -73538;
inline constexpr int kStatusDuplicateStream = -73539;
inline constexpr int kStatusUnnamedStream = -73540;
inline constexpr int kStatusWrongMessageType = -73541;
inline constexpr int kStatusInterrupted = -73543;

inline constexpr int kStatusUnregisteredClass = -73550;
inline constexpr int kStatusNullInput = -73551;
inline constexpr int kStatusDuplicateResource = -73552;
inline constexpr int kStatusResourceNotDefined = -73553;
inline constexpr int kStatusResourceTypeMismatch = -73554;
inline constexpr int kStatusTypeMismatch = -73555;

// The codes of the engine's own stages and builders.
inline constexpr int kStatusProcessingFailed = -79201;
inline constexpr int kStatusInvalidParams = -79202;  // Also data that cannot be opened or parsed.

namespace internal {
struct ErrorData {
  std::string message;
};
}  // namespace internal

// A code, negative for an error, and an optional message that all copies share.
class Res {
 public:
  // Plain success.
  Res() = default;

  // An error made from its code alone has an empty message, which prints as "<no msg>".
  explicit Res(int code) : Res(code, code < 0) {}
  Res(int code, bool with_record);
  Res(int code, std::string message);
  Res(int code, const char* message);

  static Res EndOfStream() { return Res(kStatusEndOfStream, false); }

  int code() const { return code_; }
  bool ok() const { return code_ >= 0; }
  bool is_error() const { return code_ < 0; }
  const std::string& message() const;

  // Takes the value of `next` unless this already has a code other than 0.
  void KeepFirstFailure(const Res& next) {
    if (code_ == 0 && next.code_ != 0) *this = next;
  }

  // For example "*** Error status -73501: No name ***\n", with the line break.
  std::string ToString() const;

 private:
  int code_ = 0;
  std::shared_ptr<const internal::ErrorData> error_;
};

std::ostream& operator<<(std::ostream& stream, const Res& status);

}  // namespace sarno

// Passes the error of a call that gives a Res on to the caller.
#define RETURN_IF_FAILED(...)                                                                 \
  do {                                                                                        \
    if (::sarno::Res call_status = (__VA_ARGS__); call_status.is_error()) return call_status; \
  } while (false)
