#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "vocalis/lexicon/unicode/characters.h"
#include "vocalis/lexicon/unicode/hangul.h"

namespace speech::tts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Characters, SplitAndReverseWholeRunes) {
  EXPECT_THAT(Utf8ToRunes("añ😀"), ElementsAre('a', 0xF1, 0x1F600));
  EXPECT_THAT(Utf8ToCharacters("añb"), ElementsAre("a", "ñ", "b"));
  EXPECT_THAT(Utf8CharacterOffsets("añb"), ElementsAre(0, 1, 3));
  EXPECT_EQ(ReverseUtf8("añ😀b"), "b😀ña");
  EXPECT_EQ(ReverseUtf8(""), "");
}

TEST(Characters, TakeBadAndCutSequencesByteByByte) {
  EXPECT_THAT(Utf8ToRunes("\xC3\x28"), ElementsAre(0xFFFD, 0x28));
  EXPECT_THAT(Utf8ToCharacters(std::string_view("a€", 3)), ElementsAre("a", "\xE2", "\x82"));
}

// The checked forms refuse a bad lead byte, a cut sequence and an overlong form, naming the first
// bad byte, and keep a written U+FFFD.
TEST(Characters, CheckedFormsGiveNothingForMalformedText) {
  EXPECT_THAT(CheckedUtf8CharacterOffsets("añ\xEF\xBF\xBD"), ElementsAre(0, 1, 3));
  EXPECT_THAT(CheckedUtf8ToCharacters("añ"), ElementsAre("a", "ñ"));
  EXPECT_THAT(CheckedUtf8CharacterOffsets(""), IsEmpty());
  const struct {
    std::string_view text;
    const char* line;
  } cases[] = {
      {"ab\xFF", "Failed to read UTF8 character at byte offset 2"},
      {std::string_view("a€", 3), "Failed to read UTF8 character at byte offset 1"},
      {"\xC0\x80", "Failed to read UTF8 character at byte offset 0"},
  };
  for (const auto& c : cases) {
    const host::LogCapture log;
    EXPECT_THAT(CheckedUtf8CharacterOffsets(c.text), IsEmpty());
    EXPECT_THAT(CheckedUtf8ToCharacters(c.text), IsEmpty());
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

TEST(Characters, EncodingStopsBeyondUnicode) {
  host::LogCapture log;
  std::string text = "old";
  EXPECT_FALSE(RunesToUtf8({'a', 0xF1, 0x110000, 'b'}, &text));
  EXPECT_EQ(text, "añ");
  EXPECT_TRUE(log.Contains("Failed to encode unicode character at offset 2"));
  EXPECT_TRUE(RunesToUtf8({-1, 'b'}, &text));
  EXPECT_EQ(text, "\uFFFDb");
}

TEST(Hangul, DecomposesSyllablesAndNothingElse) {
  std::string jamo;
  ASSERT_TRUE(HangeulToJamo("a\uD55C\uAC00\uD7A3\uD7A4", &jamo));
  EXPECT_EQ(jamo, "a\u1112\u1161\u11AB\u1100\u1161\u1112\u1175\u11C2\uD7A4");
}

TEST(Hangul, ComposesEverySyllableBack) {
  std::vector<Rune> syllables, composed;
  for (Rune rune = 0xAC00; rune <= 0xD7A3; ++rune) syllables.push_back(rune);
  ASSERT_TRUE(ComposeHangeul(DecomposeHangeul(syllables), &composed));
  EXPECT_EQ(composed, syllables);
}

TEST(Hangul, RefusesJamoThatSpellNoSyllable) {
  const std::pair<std::vector<Rune>, const char*> cases[] = {
      {{0x1161}, "Invalid jamo sequence"},
      {{0x11AB, 0x1100, 0x1161}, "Invalid jamo sequence"},
      {{0x1113, 0x1161}, "Invalid jamo sequence"},
      {{0x1114}, "Cannot compose jamo: 1114"},
  };
  for (const auto& [jamo, message] : cases) {
    host::LogCapture log;
    std::vector<Rune> syllables;
    EXPECT_FALSE(ComposeHangeul(jamo, &syllables));
    EXPECT_TRUE(log.Contains(message)) << jamo[0];
  }
}

}  // namespace
}  // namespace speech::tts
