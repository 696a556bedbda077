// For tests of log lines and fatal checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace video::stabilization {

// What `work` writes to the log.
template <typename Work>
std::string Logged(Work work) {
  ::testing::internal::CaptureStderr();
  work();
  return ::testing::internal::GetCapturedStderr();
}

// A death-test pattern that matches the text as it stands.
inline std::string Quoted(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// A death test must not fork a process whose loops have already started their threads.
class RestartForDeathTests : public ::testing::Environment {
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
inline const auto* const kRestartForDeathTests =
    ::testing::AddGlobalTestEnvironment(new RestartForDeathTests);

}  // namespace video::stabilization
