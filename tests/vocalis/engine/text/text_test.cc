#include <gtest/gtest.h>
#include <re2/re2.h>

#include "platform/android/host_log.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/text/regexp.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/schemas/params/voice_params.pb.h"

namespace speech::tts {
namespace {

TEST(Utf8, MapsCaseCharacterByCharacter) {
  const char* const kCases[][4] = {
      // Text, lower, upper, capitalised.
      {"", "", "", ""},
      {"ÀB", "àb", "ÀB", "ÀB"},
      {"éTé", "été", "ÉTÉ", "ÉTé"},
      {"straße 1", "straße 1", "STRASSE 1", "Straße 1"},
      {"ǆa", "ǆa", "ǄA", "ǅa"},
      {"ж\uFFFD", "ж\uFFFD", "Ж\uFFFD", "Ж\uFFFD"},
      {"\x80z", "\xFDz", "\xFDZ", "\xFDz"},
      {"a\xE2\x82", "a\xFD\xFD", "A\xFD\xFD", "A\xE2\x82"},
  };
  for (const auto& [text, lower, upper, capitalized] : kCases) {
    EXPECT_EQ(Utf8ToLower(text), lower);
    EXPECT_EQ(Utf8ToUpper(text), upper);
    EXPECT_EQ(Utf8Capitalize(text), capitalized);
  }
}

TEST(Utf8, TellsAsciiFromOtherText) {
  EXPECT_TRUE(IsAscii("abcé", 3));
  EXPECT_FALSE(IsAscii("abcé", 4));
  EXPECT_TRUE(IsAscii(nullptr, 0));
  EXPECT_DEATH(IsAscii("a", -1), "Check failed: text_len >= 0 ");
}

TEST(RegExp, MatchesWholeTextsAndPrefersTheLongestMatch) {
  RegExp regexp;
  EXPECT_FALSE(regexp.Matches(""));
  ASSERT_TRUE(regexp.Init("(é|é.)(\\d)?"));
  EXPECT_EQ(regexp.group_count(), 2);
  EXPECT_TRUE(regexp.Matches("éж1"));
  EXPECT_FALSE(regexp.Matches("éж1 "));
  std::string found;
  EXPECT_TRUE(RE2::PartialMatch("-éж-", regexp.expression(), &found));
  EXPECT_EQ(found, "éж");

  const host::LogCapture log;
  EXPECT_FALSE(regexp.Init("(a"));
  EXPECT_TRUE(log.Contains("Error in compiling regexp \"(a\": missing )"));
  EXPECT_EQ(regexp.group_count(), -1);
}

TEST(ProtoToTextString, LeavesUtf8AsItIs) {
  VoiceParams params;
  params.set_speaker("Zoë");
  EXPECT_EQ(ProtoToTextString(params), "speaker: \"Zoë\" ");
  EXPECT_EQ(ProtoToTextString(params, /*single_line=*/false), "speaker: \"Zoë\"\n");
}

}  // namespace
}  // namespace speech::tts
