#include "vocalis/framework/log/engine_log.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/framework/log/require.h"

namespace speech::fenra {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(EngineLog, WritesToStandardOutputWithoutACallback) {
  testing::internal::CaptureStdout();
  FenraLogInfo("abc");
  FenraLogDebug("dropped");
  EXPECT_EQ(FenraLog(kFenraVerbose, "dropped"), 0);
  FenraLogSink(kFenraVerbose, "bare");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 abc\nbare");
}

TEST(EngineLog, PrefixesThePlaceAndCutsLongLines) {
  EngineLogCapture log;
  FENRA_LOG_ERROR("%d of %s", 3, "five");
  EXPECT_THAT(log.Take(), MatchesRegex("\\[engine_log_test.cc:[0-9]+\\] 3 of five\n"));
  EXPECT_EQ(FenraLog(kFenraWarning, "%s", std::string(5000, 'x').c_str()), 4095);
  EXPECT_EQ(log.Take(), std::string(4095, 'x') + "\n");
}

TEST(EngineLogDeathTest, AbortsAfterAFatalLine) {
  const FenraLogCallback to_stderr = [](int level, const char* tag, const char* text) {
    std::fprintf(stderr, "%d/%s/%s", level, tag, text);
  };
  EXPECT_DEATH((SetFenraLogCallback(to_stderr), FenraLogFatal("end")), "5/fenra/end");
}

bool HasPositiveCount(const std::string& text, int count) {
  REQUIRE(count > 0);
  REQUIRE_EQ(text.size(), count);
  return true;
}

TEST(Require, NamesTheFailedConditionAndReturnsFalse) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(HasPositiveCount("abc", 3));
  EXPECT_FALSE(HasPositiveCount("abc", 0));
  EXPECT_FALSE(HasPositiveCount("abc", 4));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("Error: !(count > 0)\n"));
  EXPECT_THAT(log, HasSubstr("condition failed: text.size() (3) == count (4).\n"));
}

}  // namespace
}  // namespace speech::fenra
