#include "base/rune.h"

#include <gtest/gtest.h>

namespace {

TEST(Runes, EveryCodePointRoundTrips) {
  for (Rune rune = 0; rune <= kMaxRune; ++rune) {
    char bytes[kMaxRuneBytes];
    const int length = runetochar(bytes, &rune);
    Rune decoded;
    int consumed;
    ASSERT_TRUE(isvalidcharntorune(bytes, length, &decoded, &consumed)) << rune;
    ASSERT_TRUE(decoded == rune && consumed == length) << rune;
    ASSERT_EQ(charntorune(&decoded, bytes, length - 1), 0) << rune;
  }
}

TEST(Runes, DecodesKnownSequencesAndRefusesBadOnes) {
  const struct {
    const char* bytes;
    Rune rune;
    int length;
  } cases[] = {
      {"é", 0xE9, 2},
      {"\xED\xA0\x80", 0xD800, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\x80", kErrorRune, 1},
      {"\xF4\x90\x80\x80", kErrorRune, 1},
      {"\xF8\x90\x80\x80", kErrorRune, 1},
      {"\x80", kErrorRune, 1},
      {"\xE2\x82", kErrorRune, 1},
  };
  for (const auto& c : cases) {
    Rune rune;
    EXPECT_EQ(chartorune(&rune, c.bytes), c.length) << c.bytes;
    EXPECT_EQ(rune, c.rune) << c.bytes;
  }
}

TEST(Runes, MeasuresSearchesAndCopiesWholeSequences) {
  const char* text = "aé€éb";
  EXPECT_EQ(utflen(text), 5);
  EXPECT_EQ(utfnlen(text, 5), 2);
  EXPECT_EQ(utfrune(text, U'é'), text + 1);
  EXPECT_EQ(utfrrune(text, U'é'), text + 6);
  EXPECT_EQ(utfutf(text, "éb"), text + 6);
  EXPECT_EQ(utfutf(text, "éa"), nullptr);
  char buffer[10];
  EXPECT_EQ(utfecpy(buffer, buffer + 7, text), buffer + 3);
  utfecpy(buffer, buffer + 10, "0123456789abcdef");
  EXPECT_STREQ(buffer, "01234567");
}

TEST(Runes, RuneStringsBehaveLikeCStrings) {
  const Rune abab[] = {'a', 'b', 'a', 'b', 0};
  Rune buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(runestrrchr(abab, 'a'), abab + 2);
  EXPECT_EQ(runestrchr(abab, 0), abab + 4);
  EXPECT_EQ(runestrstr(abab, abab + 3), abab + 1);
  EXPECT_EQ(runestrecpy(buffer, buffer + 5, abab), buffer + 5);
  EXPECT_EQ(runestrecpy(buffer, buffer + 3, abab), buffer + 2);
  EXPECT_EQ(runestrcmp(buffer, abab), -1);
  EXPECT_EQ(runestrcmp(runestrncat(buffer, abab, 2), abab), 0);
  EXPECT_EQ(runestrncpy(buffer, abab, 7)[6], 0);
  EXPECT_EQ(buffer[7], 9);
}

TEST(Runes, ClassifiesAndMapsCase) {
  EXPECT_TRUE(isalpharune(U'ж') && isdigitrune(U'٣') && isspacerune(0x3000));
  EXPECT_TRUE(isideographicrune(U'語') && isupperrune(U'Ł') && islowerrune(U'ł'));
  EXPECT_TRUE(istitlerune('A') && istitlerune(U'ǅ'));
  EXPECT_FALSE(isalpharune('1') || isupperrune(U'ł') || istitlerune(U'Ǆ') || isspacerune(-1));
  EXPECT_EQ(toupperrune(U'ł'), U'Ł');
  EXPECT_EQ(toupperrune(U'Ł'), U'Ł');
  EXPECT_EQ(tolowerrune(U'Ж'), U'ж');
  EXPECT_EQ(totitlerune(U'ǆ'), U'ǅ');
}

// Runes that the versions of Unicode since 6.1 class or map otherwise, and marks, which are no
// letters.
TEST(Runes, ClassesAndCasesAreThoseOfUnicode61) {
  const struct {
    int (*test)(Rune);
    Rune rune;
    int expected;
  } classes[] = {
      {isspacerune, 0x180E, 1},  // Mongolian vowel separator, white space until 6.3
      {isalpharune, 0x0345, 0},  // a combining mark
      {isalpharune, 0x093E, 0},  // a spacing vowel sign
      {isalpharune, 0x00AA, 1},  // a letter, though not lower case
      {islowerrune, 0x00AA, 0},       {isalpharune, 0x08A0, 1},  // new in 6.1
      {isdigitrune, 0x116C0, 1},                                 // Takri digit zero, new in 6.1
      {isdigitrune, 0x1E950, 0},                                 // Adlam digit zero, from 9.0
      {isideographicrune, 0x9FCC, 1},                            // new in 6.1
      {isideographicrune, 0x9FCD, 0},                            // from 8.0
      {isupperrune, 0x24B6, 0},                                  // a circled letter is a symbol
  };
  for (const auto& c : classes) EXPECT_EQ(c.test(c.rune) != 0, c.expected != 0) << c.rune;
  EXPECT_EQ(toupperrune(0x10D0), 0x10D0);  // Georgian capitals from 11.0
  EXPECT_EQ(toupperrune(0xAB70), 0xAB70);  // Cherokee small letters from 8.0
  EXPECT_EQ(tolowerrune(0x13A0), 0x13A0);
}

}  // namespace
