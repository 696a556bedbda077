#include "vocalis/japanese/kiru/text_util.h"

#include <gmock/gmock.h>

namespace speech::kiru {
namespace {

using ::testing::ElementsAre;

TEST(KiruUtf8, DecodesUpToSixByteFormsAndRefusesOverlongOnes) {
  struct Case {
    std::string bytes;
    bool valid;
    char32_t code_point;
  };
  const std::vector<Case> cases = {
      {"a", true, 'a'},
      {"\xE3\x81\x82", true, 0x3042},
      {"\xF0\x9F\x98\x80", true, 0x1F600},
      {"\xF8\x88\x80\x80\x80", true, 0x200000},  // the smallest five-byte value
      {"\xFD\xBF\xBF\xBF\xBF\xBF", true, 0x7FFFFFFF},
      {"\xC0\x80", false, 0},
      {"\xF8\x80\x80\x80\x80", false, 0},
      {"\xE3\x81", false, 0},
      {"\xE3\x41\x82", false, 0},
      {"\x80", false, 0},
      {"\xFE", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    char32_t code_point = 1;
    size_t length = 1;
    EXPECT_EQ(DecodeUtf8Char(c.bytes, &code_point, &length), c.valid) << c.bytes;
    EXPECT_EQ(code_point, c.code_point);
    EXPECT_EQ(length, c.valid ? c.bytes.size() : 0);
    if (c.valid && c.code_point != 0) {
      std::string encoded;
      CodePointToUtf8(c.code_point, &encoded);
      EXPECT_EQ(encoded, c.bytes);
      EXPECT_EQ(Utf8CharLength(c.bytes[0]), std::min<size_t>(c.bytes.size(), 4));
    }
  }
  EXPECT_THAT(DecodeUtf8("a\xE3\x81\x82\xC0\x80z"), ElementsAre('a', 0x3042));
  std::string out = "x";
  AppendCodePoint(0, &out);
  EXPECT_EQ(out, "x");
}

TEST(KiruScripts, ClassifiesCodePoints) {
  EXPECT_EQ(GetScriptType('7'), ScriptType::kNumber);
  EXPECT_EQ(GetScriptType(0xFF19), ScriptType::kNumber);
  EXPECT_EQ(GetScriptType(0xFF41), ScriptType::kAlphabet);
  EXPECT_EQ(GetScriptType(0x3005), ScriptType::kKanji);
  EXPECT_EQ(GetScriptType(0x2A6DF), ScriptType::kKanji);
  EXPECT_EQ(GetScriptType(0x3042), ScriptType::kHiragana);
  EXPECT_EQ(GetScriptType(0x30FB), ScriptType::kKatakana);
  EXPECT_EQ(GetScriptType(0x1B000), ScriptType::kKatakana);
  EXPECT_EQ(GetScriptType(0x26CE), ScriptType::kEmoji);
  EXPECT_EQ(GetScriptType(0x3000), ScriptType::kOther);
}

TEST(KiruKana, ConvertsBetweenTheSyllabaries) {
  EXPECT_EQ(KatakanaToHiragana("\u30F4\u30A1\u30FC\u30A2a"), "\u3094\u3041\u30FC\u3042a");
  EXPECT_EQ(HiraganaToKatakana("\u3046\u309B\u3042\u3093\u30FC"), "\u30F4\u30A2\u30F3\u30FC");
  EXPECT_EQ(HiraganaToKatakana("\u3094\u3046"), "\u30F4\u30A6");
  // Bytes that are no character are copied, and the text after them is converted still.
  EXPECT_EQ(HiraganaToKatakana("\u3042\xC0\x80\u3044"), "\u30A2\xC0\x80\u30A4");
  EXPECT_EQ(KatakanaToHiragana("\u30A2\xE3\x82"), "\u3042\xE3\x82");
  // A lead byte whose sequence breaks off takes none of the characters after it along.
  EXPECT_EQ(HiraganaToKatakana("\xE3\u3042"), "\xE3\u30A2");
  EXPECT_EQ(KatakanaToHiragana("\xC3\u30A2\xF0\x9F\u30A4"), "\xC3\u3042\xF0\x9F\u3044");
  EXPECT_EQ(KatakanaToHiragana("\xE3\x82"
                               "a\xED\xA0\x80\u30A2"),
            "\xE3\x82"
            "a\xED\xA0\x80\u3042");
  // A NUL matches no entry and is copied like any other character.
  using namespace std::string_literals;
  for (const auto convert : {&KatakanaToHiragana, &HiraganaToKatakana}) {
    EXPECT_EQ(convert("a\0b"s), "a\0b"s);
  }
  EXPECT_EQ(KatakanaToHiragana("\u30A2\0\u30A4"s), "\u3042\0\u3044"s);
  EXPECT_EQ(HiraganaToKatakana("\0\u3046\u309B\0"s), "\0\u30F4\0"s);
}

TEST(KiruText, TellsWholeNumbers) {
  EXPECT_TRUE(
      IsWholeNumber("\uFF11\uFF12"
                    "3"));
  EXPECT_FALSE(IsWholeNumber("12a"));
  EXPECT_FALSE(IsWholeNumber(""));
  EXPECT_FALSE(IsWholeNumber("1\xC0\x80"));
}

TEST(KiruText, SplitsCommaSeparatedLines) {
  EXPECT_THAT(SplitCsv("a,,b"), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitCsv("a,"), ElementsAre("a", ""));
  EXPECT_THAT(SplitCsv(""), ElementsAre());
  EXPECT_THAT(SplitCsv(" \t\"x,\"\"y\"\"\"junk, z "), ElementsAre("x,\"y\"", "z "));
  EXPECT_EQ(StripWhiteSpace(" \t a b\n"), "a b");
}

}  // namespace
}  // namespace speech::kiru
