// Collects the lines that the base library's log writes to standard error while it lives, such as
// those of the REQUIRE checks. One at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace speech::fenra {

class NativeLogCapture {
 public:
  NativeLogCapture() { testing::internal::CaptureStderr(); }
  ~NativeLogCapture() { testing::internal::GetCapturedStderr(); }
  NativeLogCapture(const NativeLogCapture&) = delete;
  NativeLogCapture& operator=(const NativeLogCapture&) = delete;

  // The lines written since the last call.
  std::string Take() {
    std::string text = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return text;
  }
};

}  // namespace speech::fenra
