#include "jni/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jni {
namespace {

std::string ToUtf8(const std::vector<jchar>& units) {
  return Utf16ToUtf8(units.data(), units.size());
}

TEST(Strings, JavaTextBecomesStandardUtf8AndBackAgain) {
  const struct {
    std::vector<jchar> utf16;
    std::string utf8;
  } kCases[] = {
      {{}, ""},
      {{'a', 0, 'b'}, std::string("a\0b", 3)},       // Not C0 80.
      {{0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},      // é€
      {{0xD83D, 0xDCE2}, "\xF0\x9F\x93\xA2"},        // 📢, not ED A0 BD ED B3 A2.
      {{'x', 0xDBFF, 0xDFFF}, "x\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {{0xFFFF, 0xE000, 0xD7FF}, "\xEF\xBF\xBF\xEE\x80\x80\xED\x9F\xBF"},
  };
  for (const auto& [utf16, utf8] : kCases) {
    EXPECT_EQ(utf8, ToUtf8(utf16));
    EXPECT_EQ(utf16, Utf8ToUtf16(utf8));
  }
}

TEST(Strings, HalvesOfSurrogatePairsBecomeReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  EXPECT_EQ("a" + kReplacement + "b", ToUtf8({'a', 0xD83D, 'b'}));
  EXPECT_EQ(kReplacement + "b", ToUtf8({0xDCE2, 'b'}));
  EXPECT_EQ(kReplacement, ToUtf8({0xD83D}));
  EXPECT_EQ(kReplacement + kReplacement, ToUtf8({0xDCE2, 0xD83D}));
  // A pair that follows a lone high half is still read as one.
  EXPECT_EQ(kReplacement + "\xF0\x9F\x93\xA2", ToUtf8({0xD83D, 0xD83D, 0xDCE2}));
}

TEST(Strings, BytesThatAreNoUtf8BecomeOneReplacementCharacterForEachBadStart) {
  constexpr jchar R = 0xFFFD;
  const struct {
    std::string utf8;
    std::vector<jchar> utf16;
  } kCases[] = {
      {"\x80", {R}},  // A stray continuation byte.
      {"a\xFF"
       "b",
       {'a', R, 'b'}},       // No lead byte at all.
      {"\xC0\xAF", {R, R}},  // Overlong forms.
      {"\xE0\x80\xAF", {R, R, R}},
      {"\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"\xED\xA0\xBD\xED\xB3\xA2", {R, R, R, R, R, R}},  // The virtual machine's halves of 📢.
      {"\xF4\x90\x80\x80", {R, R, R, R}},                // Beyond U+10FFFF.
      {"\xF0\x9F\x93", {R}},                             // Cut short at the end,
      {"\xF0\x9F"
       "a",
       {R, 'a'}},  // and before another character.
      {"\xE2\x82"
       "\xE2\x82\xAC",
       {R, 0x20AC}},
  };
  for (const auto& [utf8, utf16] : kCases) {
    EXPECT_EQ(utf16, Utf8ToUtf16(utf8)) << testing::PrintToString(utf8);
  }
}

}  // namespace
}  // namespace jni
