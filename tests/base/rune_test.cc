#include "base/rune.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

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

TEST(Runes, EncodedLengthsAreWhatEncodingWrites) {
  const Rune runes[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, -1};
  int written = 0;
  for (const Rune rune : runes) {
    char bytes[kMaxRuneBytes];
    EXPECT_EQ(runelen(rune), runetochar(bytes, &rune)) << rune;
    written += runelen(rune);
  }
  EXPECT_EQ(written, 1 + 2 + 2 + 3 + 3 + 4 + 4 + 3 + 3);
  EXPECT_EQ(runenlen(runes, std::size(runes)), written);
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
      {isupperrune, 0x24B6, 1},                                  // circled A, the upper case of ⓐ
      {islowerrune, 0x24D0, 1},       {isupperrune, 0x2160, 1},  // Roman numeral one
      {islowerrune, 0x2170, 1},       {isupperrune, 0x1F88, 1},  // the upper case of ᾀ
      {isupperrune, 0x1F130, 0},                                 // squared A has no case pair
  };
  for (const auto& c : classes) EXPECT_EQ(c.test(c.rune) != 0, c.expected != 0) << c.rune;
  // The ideographs are those of the blocks of unified and compatibility ideographs. The closing
  // mark, the ideographic zero and the Hangzhou numerals, ideographic in the database, stand among
  // the CJK symbols and are none.
  for (const Rune rune : {0x3006, 0x3007, 0x3021, 0x3029, 0x3038, 0x303A}) {
    EXPECT_FALSE(isideographicrune(rune)) << rune;
  }
  for (const Rune rune : {0x3400, 0x4E00, 0xF900, 0xFA70, 0x20000, 0x2B740, 0x2F800}) {
    EXPECT_TRUE(isideographicrune(rune)) << rune;
  }
  EXPECT_EQ(toupperrune(0x10D0), 0x10D0);  // Georgian capitals from 11.0
  EXPECT_EQ(toupperrune(0xAB70), 0xAB70);  // Cherokee small letters from 8.0
  EXPECT_EQ(tolowerrune(0x13A0), 0x13A0);
}

// The tables' sizes in ranges (two or more runs in a row of one delta), alternating ranges (every
// other rune, of one delta) and single runes, as the Unicode 6.1 database gives them. The classes
// of letters, digits, white space and ideographs are kept in ranges alone, the letters' single
// runes as ranges of one rune.
TEST(Runes, TheTablesHaveTheSizesOfTheUnicode61Classes) {
  const auto sizes = [](auto value, bool alternating, bool ranges_only) {
    std::map<Rune, int> runes;  // Each rune with a value to its delta.
    for (Rune rune = 0; rune <= kMaxRune; ++rune) {
      if (const int delta = value(rune)) runes[rune] = delta;
    }
    std::array<int, 3> counts = {};
    const auto take_runs = [&](int step, int* count) {
      for (auto it = runes.begin(); it != runes.end();) {
        const auto [first, delta] = *it;
        Rune next = first + step;
        for (auto same = runes.find(next); same != runes.end() && same->second == delta;
             same = runes.find(next += step)) {
          runes.erase(same);
        }
        if (next != first + step || ranges_only) {
          ++*count;
          it = runes.erase(it);
        } else {
          ++it;
        }
      }
    };
    take_runs(1, &counts[0]);
    if (alternating) take_runs(2, &counts[1]);
    counts[2] = static_cast<int>(runes.size());
    return counts;
  };
  const auto in = [](int (*test)(Rune)) {
    return [test](Rune rune) { return test(rune) ? 1 : 0; };
  };
  const auto mapped = [](Rune (*map)(Rune)) {
    // The difference, kept apart from the 0 that stands for no mapping.
    return [map](Rune rune) { return map(rune) == rune ? 0 : map(rune) - rune + (1 << 21); };
  };
  EXPECT_EQ(sizes(in(isalpharune), false, false), (std::array{383, 0, 103}));
  EXPECT_EQ(sizes(in(isdigitrune), false, true), (std::array{42, 0, 0}));
  EXPECT_EQ(sizes(in(isspacerune), false, true), (std::array{11, 0, 0}));
  EXPECT_EQ(sizes(in(isideographicrune), false, true), (std::array{8, 0, 0}));
  EXPECT_EQ(sizes(in(isupperrune), true, false), (std::array{86, 31, 32}));
  EXPECT_EQ(sizes(in(islowerrune), true, false), (std::array{93, 32, 32}));
  EXPECT_EQ(sizes(in(istitlerune), true, false), (std::array{52, 32, 21}));
  EXPECT_EQ(sizes(mapped(toupperrune), true, false), (std::array{38, 33, 91}));
  EXPECT_EQ(sizes(mapped(tolowerrune), true, false), (std::array{38, 34, 80}));
  EXPECT_EQ(sizes(mapped(totitlerune), true, false), (std::array{38, 34, 88}));
}

}  // namespace
