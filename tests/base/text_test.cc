#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "base/language_codes.h"
#include "base/numbers.h"
#include "base/split.h"
#include "base/strings.h"

namespace base {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(Numbers, ParsesIntegersAndLeavesWhatWasReadOnFailure) {
  const struct {
    const char* text;
    int base;
    bool parses;
    int32_t value;
  } cases[] = {
      {" 12\t", 10, true, 12}, {"0", 0, true, 0},
      {"-0x1f", 0, true, -31}, {"017", 0, true, 15},
      {"0x10", 16, true, 16},  {"-2147483648", 10, true, INT32_MIN},
      {"+", 10, false, 0},     {"0x", 0, false, 0},
      {"10", 37, false, 0},    {"2147483648", 10, false, INT32_MAX},
      {"12a", 10, false, 12},  {"-2147483649", 10, false, INT32_MIN},
  };
  for (const auto& c : cases) {
    int32_t value;
    EXPECT_EQ(ParseInt32(c.text, &value, c.base), c.parses) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(LeadingInt32OrDefault(" 0x10 cats", -1), 16);
  EXPECT_EQ(LeadingInt32OrDefault("99999999999", -1), INT32_MAX);
  EXPECT_EQ(LeadingInt32OrDefault("cats", -1), -1);
}

TEST(Numbers, ParsesAndPrintsFloats) {
  // Numbers of 32 bytes or more take another way to strtod.
  const std::string long_number = "1" + std::string(39, '0');
  const struct {
    std::string text;
    bool parses;
    double value;  // Also what was read of a number that failed.
  } cases[] = {
      {" 1e5 ", true, 1e5},
      {"-0x1p4\t", true, -16},
      {long_number, true, 1e39},
      {" " + long_number + " ", true, 1e39},
      {"", false, 0},
      {" ", false, 0},
      {"abc", false, 0},
      {"1.5x", false, 1.5},
      {"1e", false, 1},
      {long_number + "x", false, 1e39},
      {std::string("2\0", 2), false, 2},
  };
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(ParseDouble(c.text, &value), c.parses) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(FloatToString(0.1f), "0.1");
  EXPECT_EQ(FloatToString(1.0f / 3), "0.33333334");
}

TEST(Numbers, SafeStrToFloatRoundsTheTextOnceToTheNearestFloat) {
  // Just above the midpoint of 1 and the next float: as a double it is the midpoint itself, which
  // then rounds to even.
  const std::string above_midpoint = "1.0000000596046448";
  const float next_after_one = std::nextafter(1.0f, 2.0f);
  const struct {
    std::string text;
    bool parses;
    float value;  // Also what was read of a number that failed.
  } cases[] = {
      {above_midpoint, true, next_after_one},
      {" " + above_midpoint + std::string(40, '0') + "\t", true, next_after_one},
      {"1.5", true, 1.5f},
      {" 1.5 ", true, 1.5f},
      {"1e39", true, INFINITY},
      {"1.5x", false, 1.5f},
      {"", false, 0},
      {"x", false, 0},
  };
  for (const auto& c : cases) {
    float value = -1;
    EXPECT_EQ(SafeStrToFloat(c.text, &value), c.parses) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // The speech library's parser narrows a double, as its stored numbers expect.
  float narrowed;
  ASSERT_TRUE(ParseFloat(above_midpoint, &narrowed));
  EXPECT_EQ(narrowed, 1.0f);
}

TEST(Numbers, PrintsTheExtremes) {
  char buffer[kDecimalBufferSize];
  EXPECT_EQ(std::string(buffer, Int32ToDecimal(INT32_MIN, buffer)), "-2147483648");
  EXPECT_EQ(std::string(buffer, Int64ToDecimal(INT64_MIN, buffer)), "-9223372036854775808");
  EXPECT_EQ(std::string(buffer, UInt64ToDecimal(UINT64_MAX, buffer)), "18446744073709551615");
}

TEST(Strings, FormatsEscapesAndReplaces) {
  const std::string long_text(3000, 'x');
  EXPECT_EQ(FormatToString("%s%d", long_text.c_str(), 7), long_text + "7");
  EXPECT_EQ(CEscape("\001a\200\n\"\\"), R"(\001a\200\n\"\\)");
  EXPECT_EQ(CountSubstrings("aaaa", "aa"), 3);
  EXPECT_EQ(ReplaceSubstrings("aaaa", "aa", "b", /*replace_all=*/false), "baa");
  EXPECT_EQ(ReplaceSubstrings("aa", "", "b", /*replace_all=*/true), "aa");
  std::string text = "aaaaa";
  EXPECT_EQ(GlobalReplaceSubstring("aa", "a", &text), 2);
  EXPECT_EQ(text, "aaa");
  StrAppend(&text, "b", std::string_view("cd", 1), "");
  AppendView("e", &text);
  EXPECT_EQ(text, "aaabce");
  // Views that end before their text does, and empty ones.
  EXPECT_EQ(ConcatPieces2(std::string_view("ab", 1), ""), "a");
  EXPECT_EQ(ConcatPieces3("a", std::string_view("bc", 1), "d"), "abd");
  EXPECT_EQ(ConcatPieces4("", "x", long_text, "y"), "x" + long_text + "y");
  const StringPiece pieces[] = {"a", "", std::string_view("bc", 1), long_text};
  EXPECT_EQ(ConcatPiecesN(pieces, 4), "ab" + long_text);
  EXPECT_EQ(ConcatPiecesN(pieces, 0), "");
  text = "z";
  AppendPieces2(&text, "a", std::string_view("bc", 1));
  AppendPieces3(&text, "", "c", "d");
  AppendPieces4(&text, "e", "", "f", long_text);
  EXPECT_EQ(text, "zabcdef" + long_text);
  // The pieces may view the string itself, whether it has to grow or not.
  std::string own = "0123456789abcdefghij";
  own.shrink_to_fit();
  AppendPieces3(&own, own, "-", StringPiece(own).substr(1, 3));
  EXPECT_EQ(own, "0123456789abcdefghij0123456789abcdefghij-123");
  own.reserve(4 * own.size());
  AppendPieces2(&own, StringPiece(own).substr(0, 2), StringPiece(own).substr(40));
  EXPECT_EQ(own, "0123456789abcdefghij0123456789abcdefghij-12301-123");
}

TEST(Strings, MemoryEqualFindsADifferenceInAnyByteAtAnyLength) {
  // Empty views may have no bytes at all.
  EXPECT_TRUE(MemoryEqual(StringPiece().data(), StringPiece().data(), 0));
  std::mt19937 random(17);
  for (size_t length = 0; length <= 200; ++length) {
    std::string a(length + 1, '\0');
    for (char& c : a) c = static_cast<char>(random());
    // Unaligned ranges, equal and then differing in each one byte.
    const std::string b = a;
    EXPECT_TRUE(MemoryEqual(a.data() + 1, b.data() + 1, length)) << length;
    for (size_t at = 1; at <= length; ++at) {
      std::string c = b;
      c[at] ^= 1 << (at % 8);
      ASSERT_FALSE(MemoryEqual(a.data() + 1, c.data() + 1, length)) << length << " at " << at;
    }
  }
}

TEST(Strings, MemMemFindsTheFirstWholeOccurrence) {
  const struct {
    std::string haystack, needle;
    int found;  // The offset, or -1 for none.
  } cases[] = {
      {"", "", 0},         {"abc", "", 0},
      {"", "a", -1},       {"ab", "abc", -1},
      {"abcabc", "ca", 2}, {"aab", "ab", 1},
      {"abab", "b", 1},    {"xyz", "z", 2},
      {"abc", "abd", -1},  {std::string("a\0b\0c", 5), std::string("\0c", 2), 3},
  };
  for (const auto& c : cases) {
    const char* found =
        MemMem(c.haystack.data(), c.haystack.size(), c.needle.data(), c.needle.size());
    EXPECT_EQ(found == nullptr ? -1 : found - c.haystack.data(), c.found) << c.haystack;
  }
}

// A view is told by where it starts and how long it is; a start past the end is the end.
TEST(Split, SubViewsAndFoundDelimitersStopAtTheEnd) {
  const std::string_view text = "a,b";
  const struct {
    const char* what;
    std::string_view found;
    size_t start, length;
  } cases[] = {
      {"sub-view inside", SubView(text, 1, 10), 1, 2},
      {"sub-view at the end", SubView(text, 3, 1), 3, 0},
      {"sub-view past the end", SubView(text, 7, 1), 3, 0},
      {"whole sub-view", SubView(text, 0), 0, 3},
      {"comma from 0", ByChar{','}.Find(text, 0), 1, 1},
      {"comma from 2", ByChar{','}.Find(text, 2), 3, 0},
      {"one-byte text from 0", ByString{","}.Find(text, 0), 1, 1},
      {"one-byte text from 2", ByString{","}.Find(text, 2), 3, 0},
      {"longer text", ByString{",b"}.Find(text, 0), 1, 2},
      {"empty text from 0", ByString{""}.Find(text, 0), 1, 0},
      {"empty text from the last byte", ByString{""}.Find(text, 2), 3, 0},
      {"from past the end", ByString{","}.Find(text, 9), 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.found.data() - text.data(), c.start) << c.what;
    EXPECT_EQ(c.found.size(), c.length) << c.what;
  }
}

TEST(Strings, TypeNamesAreDemangledWhenTheyCanBe) {
  EXPECT_EQ(TypeName("i"), "int");
  EXPECT_EQ(TypeName("N4base11StringPieceE"), "base::StringPiece");
  EXPECT_EQ(TypeName("not a mangled name"), "not a mangled name");
  EXPECT_EQ(TypeName(""), "");
  EXPECT_EQ(&EmptyString(), &EmptyString());
  EXPECT_TRUE(EmptyString().empty());
}

TEST(Split, FollowsItsDelimiterAndPolicy) {
  EXPECT_THAT(Split("a,,b,", ByChar{','}), ElementsAre("a", "", "b", ""));
  EXPECT_THAT(Split("", ByChar{','}), ElementsAre(""));
  EXPECT_THAT(Split(" a \tb ", ByAnyOf{" \t"}, kSkipEmpty), ElementsAre("a", "b"));
  EXPECT_THAT(Split("a::b:c", ByString{"::"}), ElementsAre("a", "b:c"));
  EXPECT_THAT(Split("abc", ByAnyOf{""}), ElementsAre("a", "b", "c"));
  EXPECT_THAT(Split("a,b,c", ByAnyOf{","}, kKeepEmpty, 2), ElementsAre("a", "b,c"));
}

TEST(Split, KeepsMalformedPairsAndReportsThem) {
  std::vector<std::pair<std::string, std::string>> pairs;
  EXPECT_FALSE(SplitStringIntoKeyValuePairs("a==1\tb\tk=\tc=3=4", "=", "\t", &pairs));
  EXPECT_THAT(pairs, ElementsAre(Pair("a", "1"), Pair("", ""), Pair("k", ""), Pair("c", "3=4")));
}

TEST(LanguageCode, PrefersTheShortestCode) {
  for (auto [number, code] : {std::pair{0, "en"},
                              {6, "iw"},
                              {48, "jw"},
                              {69, "zh-TW"},
                              {124, "cpe"},
                              {182, "war"},
                              {183, " invalid_language_code"}}) {
    EXPECT_STREQ(LanguageCode(number), code);
  }
}

}  // namespace
}  // namespace base
