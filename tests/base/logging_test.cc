#include "base/logging.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/android/host_log.h"

namespace base {
namespace {

TEST(Logging, WritesOneLineToThePlatformLogAndToStandardError) {
  host::LogCapture log;
  testing::internal::CaptureStderr();
  LogMessage("a/b/c", 7, kLogERROR).stream() << "x" << 1;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "native : c:7 x1\n");
  ASSERT_EQ(log.entries().size(), 1);
  EXPECT_EQ(log.entries()[0].priority, 6);
  EXPECT_EQ(log.entries()[0].tag, "native");
  EXPECT_EQ(log.entries()[0].text, "c:7 x1\n");
}

TEST(Logging, TheTextEndsAtItsFirstZeroByte) {
  host::LogCapture log;
  testing::internal::CaptureStderr();
  LogMessage("a/b/c", 7, kLogERROR).stream() << std::string("ab\0cd", 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "native : c:7 ab\n");
  EXPECT_EQ(log.entries().at(0).text, "c:7 ab\n");
}

TEST(Logging, ClampsSeveritiesToPriorities) {
  for (auto [severity, priority] : {std::pair{5, 7}, {1, 5}, {0, 4}, {-1, 3}, {-7, 2}}) {
    host::LogCapture log;
    LogMessage("folder/", 1, severity).stream() << "x";
    EXPECT_EQ(log.entries().at(0).priority, priority);
    EXPECT_EQ(log.entries().at(0).text, ":1 x\n");
  }
}

TEST(Logging, BaseNamesAreWhatFollowsTheLastSlash) {
  for (auto [path, name] :
       {std::pair{"a/b/c.cc", "c.cc"}, {"c.cc", "c.cc"}, {"a/b/", ""}, {"", ""}}) {
    EXPECT_STREQ(ConstBasename(path), name);
    EXPECT_EQ(Basename(path), name);
    EXPECT_EQ(BasenameString(path), name);
  }
}

TEST(Logging, RawLinesAreCutToTheirBuffer) {
  testing::internal::CaptureStderr();
  RawLog(kLogERROR, "a/b", 3, "%s", std::string(2000, 'x').c_str());
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line.substr(0, 14), "[b : 3] RAW: x");
  EXPECT_EQ(line.size(), 1024);
  EXPECT_EQ(line.back(), '\0');

  for (auto [path, prefix] : {std::pair{"a/b/", "[b : 3] RAW: x"}, {"b", "[b : 3] RAW: x"}}) {
    testing::internal::CaptureStderr();
    RawLog(kLogERROR, path, 3, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), prefix);
  }
}

TEST(LoggingDeathTest, FailedChecksEndTheProcess) {
  const int count = 0;
  const int* model = nullptr;
  EXPECT_DEATH(CHECK(count > 0) << "why",
               "native : logging_test.cc:.* Check failed: count > 0 why");
  EXPECT_DEATH(CHECK_EQ(count, 1), "Check failed: count == 1 ");
  EXPECT_DEATH(CHECK_NOTNULL(model), "'model' Must be non NULL");
  EXPECT_EQ(CHECK_NOTNULL(&count), &count);
}

TEST(LoggingDeathTest, AFatalRecordAlsoLogsThatTheProcessEnds) {
  // A fresh process, so that the platform log opens the file that the child names.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Named after this process, so that another run of the test at once writes a file of its own.
  // The child runs the test again from its top, and takes the name from the environment.
  setenv("FATAL_RECORD_LOG",
         (testing::TempDir() + "fatal_record." + std::to_string(getpid()) + ".log").c_str(), 0);
  const std::string path = std::getenv("FATAL_RECORD_LOG");
  std::remove(path.c_str());
  EXPECT_DEATH(
      {
        setenv("HOST_LOG_FILE", path.c_str(), 1);
        LOG(FATAL) << "out of "
                   << "cheese";
      },
      "native : logging_test.cc:[0-9]+ out of cheese\n");
  std::ifstream file(path);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  EXPECT_THAT(log, testing::MatchesRegex("F/native: logging_test.cc:[0-9]+ out of cheese\n"
                                         "F/native: terminating.\n"));
}

TEST(LoggingDeathTest, AFatalRawLineAbortsEvenWhenItCannotBeFormatted) {
  const wchar_t unencodable[] = {0xD800, 0};
  EXPECT_DEATH(RawLog(kLogFATAL, "file", 1, "%ls", unencodable), "");
}

#undef LOWEST_LOGGED_SEVERITY
#define LOWEST_LOGGED_SEVERITY 1

TEST(Logging, ALibraryCanDropItsInfoLines) {
  host::LogCapture log;
  LOG(INFO) << "dropped";
  LOG(WARNING) << "kept";
  EXPECT_FALSE(log.Contains("dropped"));
  EXPECT_TRUE(log.Contains("kept"));
}

#undef LOG_SOURCE
#define LOG_SOURCE "known/as/named"

TEST(LoggingDeathTest, AFileMayNameTheSourceThatItsLinesCarry) {
  host::LogCapture log;
  LOG(WARNING) << "x";
  EXPECT_EQ(log.entries().at(0).text.substr(0, 6), "named:");
  EXPECT_DEATH(CHECK(log.entries().empty()), "native : named:[0-9]+ Check failed: log.entries");
}

}  // namespace
}  // namespace base
