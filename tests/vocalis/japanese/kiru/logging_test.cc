#include "vocalis/japanese/kiru/logging.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"

namespace speech::kiru {
namespace {

using ::testing::MatchesRegex;

// The other tests of the tokenizer read its lines back from standard error.
class LinesToStandardError : public testing::Environment {
 public:
  void SetUp() override { SetLogToStandardError(true); }
};
[[maybe_unused]] testing::Environment* const kLinesToStandardError =
    testing::AddGlobalTestEnvironment(new LinesToStandardError);

TEST(KiruLogging, ALineNamesTheThreadTheSourceItsLineAndTheSeverity) {
  SetLogToStandardError(false);
  host::LogCapture log;
  KIRU_LOG(ERROR) << "broken " << 3;
  KIRU_LOG(WARNING) << "odd";
  SetLogToStandardError(true);
  ASSERT_EQ(log.entries().size(), 2);
  EXPECT_EQ(log.entries()[0].priority, 6);
  EXPECT_EQ(log.entries()[0].tag, "kiru");
  EXPECT_THAT(log.entries()[0].text,
              MatchesRegex("[0-9]+  .*logging_test\\.cc\\([0-9]+\\) LOG\\(ERROR\\) broken 3\n"));
  EXPECT_EQ(log.entries()[1].priority, 5);
  EXPECT_THAT(log.entries()[1].text, MatchesRegex(".*\\) LOG\\(WARNING\\) odd\n"));
}

TEST(KiruLoggingDeathTest, AFailedCheckNamesItsConditionAndEndsWithStatusMinusOne) {
  const int rows = 2;
  const int columns = 3;
  EXPECT_EXIT(KIRU_CHECK_EQ(rows, columns) << "not square", testing::ExitedWithCode(255),
              "[0-9]+  .*logging_test\\.cc\\([0-9]+\\) CHECK \\[\\(rows\\) == \\(columns\\)\\] "
              "not square");
  EXPECT_EXIT(KIRU_CHECK(rows > columns), testing::ExitedWithCode(255),
              "CHECK \\[rows > columns\\] \n");
  EXPECT_EXIT(KIRU_LOG(FATAL) << "gone", testing::ExitedWithCode(255), "LOG\\(FATAL\\) gone");
}

}  // namespace
}  // namespace speech::kiru
