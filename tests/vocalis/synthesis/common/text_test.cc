#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

using test_support::FileKind;
using test_support::OpenBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(StringUtils, SplitAndJoin) {
  EXPECT_THAT(SplitString(",a,,b,", ','), ElementsAre("a", "b"));
  EXPECT_THAT(SplitAnyOf("a b,c", ", "), ElementsAre("a", "b", "c"));
  EXPECT_THAT(SplitAnyOf("ab", ""), ElementsAre("ab"));
  EXPECT_THAT(SplitToInts(" 1,,2, ", ','), ElementsAre(1, 0, 2, 0));
  EXPECT_THAT(SplitToInts(" \n", ','), IsEmpty());
  EXPECT_EQ(JoinWithSpaces({"", "a", "b"}), " a b");
  EXPECT_EQ(StringBefore("a::b::c", "::"), "a");
  EXPECT_EQ(StringAfter("a::b::c", "::"), "b::c");
  EXPECT_EQ(StringBeforeLastChar("a.b.c", '.'), "a.b");
  EXPECT_EQ(StringBeforeChar("abc", '.') + "|" + StringAfterChar("abc", '.'), "abc|");
}

TEST(StringUtils, QuoteAndEscape) {
  EXPECT_EQ(QuoteEscaped(R"(a"b\)"), R"("a\"b\\")");
  EXPECT_EQ(UnescapeQuoted(R"(a\"b\\c\d\)"), R"(a"b\c\d)");
  EXPECT_TRUE(IsUnescapedQuote(R"(\\")", 2));
  EXPECT_FALSE(IsUnescapedQuote(R"(a\")", 2));
  std::string lone_quote = "\"";
  Unquote(lone_quote);
  EXPECT_EQ(lone_quote, "");
}

TEST(StringUtils, IntegersLieStrictlyBetweenThe32BitLimits) {
  for (const char* text : {"", "-5", "+7", "2147483646", "-2147483647"}) {
    EXPECT_TRUE(IsIntString(text)) << text;
  }
  for (const char* text : {"12a", "1.0", "2147483647", "-2147483648", "4294967297", " "}) {
    EXPECT_FALSE(IsIntString(text)) << text;
  }
  EXPECT_EQ(StringToInt("4294967297"), INT32_MAX);
  EXPECT_TRUE(IsFloatString("1e3"));
  EXPECT_FALSE(IsFloatString("1.5x"));
}

TEST(FileUtils, ReadsTokensUpToTheLastByte) {
  EngineLogCapture log;
  for (const FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
    const auto file = OpenBytes("  abc\t\x01\xFF\n\n" + std::string(10000, 'x') + " BODY", kind);
    EXPECT_TRUE(ExpectToken("abc", *file));
    EXPECT_EQ(ReadToken(*file), "\xFF");
    EXPECT_EQ(file->getc(), '\n');
    EXPECT_EQ(ReadToken(*file).size(), 8192);
    EXPECT_EQ(ReadToken(*file).size(), 1808);
    EXPECT_FALSE(ExpectToken("HEADER", *file));
    EXPECT_THAT(log.Take(), testing::HasSubstr("Expected 'HEADER', got 'BODY'"));
    EXPECT_EQ(ReadToken(*file), "");
  }
}

TEST(FileUtils, ReadsLinesOfAnyLength) {
  for (const FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
    for (const size_t length : {0, 2045, 2046, 2047, 2048, 5000}) {
      const std::string long_line(length, 'x');
      const auto file = OpenBytes(long_line + "\n  a b \r\n" + long_line, kind);
      EXPECT_EQ(ReadLine(*file), long_line);
      EXPECT_EQ(ReadLine(*file), "a b");
      EXPECT_EQ(ReadLine(*file), long_line);
      std::string line;
      EXPECT_FALSE(ReadLine(*file, &line));
    }
  }
}

}  // namespace
}  // namespace speech::fenra
