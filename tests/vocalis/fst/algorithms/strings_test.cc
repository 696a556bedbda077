#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/strings/string_fst.h"
#include "vocalis/fst/algorithms/strings/utf8_labels.h"

namespace nlp_fst {
namespace {

using namespace std::string_literals;

TEST(Utf8LabelsTest, CodesEveryLengthBothWays) {
  const std::pair<std::string, Label> cases[] = {
      {"\0"s, 0},
      {"\xC3\xA9", 233},
      {"\xE2\x82\xAC", 8364},
      {"\xED\xA0\x80", 0xD800},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xF8\x88\x80\x80\x80", 0x200000},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF},
  };
  for (const auto& [text, label] : cases) {
    LabelString labels = {7};
    EXPECT_TRUE(UTF8StringToLabels(text, &labels));
    EXPECT_EQ(labels, LabelString({7, label}));
    std::string encoded = "old";
    EXPECT_TRUE(LabelsToUTF8String({label}, &encoded));
    EXPECT_EQ(encoded, text);
  }
}

TEST(Utf8LabelsTest, IsLaxAboutValuesAndStrictAboutStructure) {
  LabelString labels;
  EXPECT_TRUE(UTF8StringToLabels("\xC0\x80\xFF\xBF\xBF\xBF\xBF\xBF", &labels));
  EXPECT_EQ(labels, LabelString({0, 0x7FFFFFFF}));
  const std::pair<const char*, const char*> malformed[] = {
      {"\x80", "Continuation byte as lead byte"},
      {"\xC3", "Truncated UTF-8 byte sequence"},
      {"\xC3\x41", "Missing/invalid continuation byte"},
  };
  for (const auto& [text, reason] : malformed) {
    host::LogCapture log;
    EXPECT_FALSE(UTF8StringToLabels(text, &labels));
    ASSERT_EQ(log.entries().size(), 1u) << reason;
    const host::LogEntry entry = log.entries()[0];
    EXPECT_EQ(entry.priority, 6);  // Error.
    EXPECT_EQ(entry.text.rfind("icu-inl:", 0), 0u) << entry.text;
    const std::string line_end = " UTF8StringToLabels: "s + reason + "\n";
    EXPECT_EQ(entry.text.substr(entry.text.size() - std::min(entry.text.size(), line_end.size())),
              line_end);
  }
  std::string text = "old";
  EXPECT_FALSE(LabelsToUTF8String({'a', -1}, &text));
  EXPECT_EQ(text, "old");
}

TEST(StringFstTest, CompilesAndPrintsEachKindOfToken) {
  SymbolTable symbols;
  symbols.AddSymbol("one", 1);
  symbols.AddSymbol("two", 2);
  const struct {
    TokenType type;
    const SymbolTable* symbols;
    std::string text;
    LabelString labels;
    std::string printed;
  } cases[] = {
      {TokenType::BYTE, nullptr, "", {}, ""},
      {TokenType::BYTE, nullptr, "a\xC3\xA9", {97, 0xC3, 0xA9}, "a\xC3\xA9"},
      {TokenType::UTF8, nullptr, "a\xC3\xA9", {97, 233}, "a\xC3\xA9"},
      {TokenType::SYMBOL, nullptr, "104 \t+105\n", {104, 105}, "104 105"},
      {TokenType::SYMBOL, &symbols, "two  three", {2, 1}, "two one"},
  };
  for (const auto& c : cases) {
    StdVectorFst fst = MakeFst({{0, 1, 9, 9}}, {});
    ASSERT_TRUE(StringCompiler(c.type, c.symbols, 1)(c.text, &fst));
    EXPECT_EQ(RelationOf(fst), (Relation{{{c.labels, c.labels}, 0}}));
    std::string printed = "old";
    EXPECT_TRUE(StringPrinter(c.type, c.symbols).Print(fst, &printed));
    EXPECT_EQ(printed, c.printed);
  }
  StdVectorFst untouched;
  // A numeric piece is a whole decimal integer: whitespace that is no separator is part of it.
  for (const char* text : {"12x", "-4", "1\r", "\r7", "5\v", "1\f", "2 \f3"}) {
    EXPECT_FALSE(StringCompiler(TokenType::SYMBOL)(text, &untouched)) << text;
  }
  EXPECT_FALSE(StringCompiler(TokenType::SYMBOL, &symbols)("one three", &untouched));
  // A key past the label range would wrap round onto label 1.
  symbols.AddSymbol("far", (int64_t{1} << 32) + 1);
  EXPECT_FALSE(StringCompiler(TokenType::SYMBOL, &symbols)("one far", &untouched));
  EXPECT_EQ(untouched.NumStates(), 0);
}

TEST(StringFstTest, PrintsNothingButASinglePath) {
  for (const StdVectorFst& fst : {StdVectorFst(), MakeFst({{0, 1, 1, 1}}, {}),
                                  MakeFst({{0, 1, 1, 1}, {0, 1, 2, 2}}, {{1, 0}}),
                                  MakeFst({{0, 1, 1, 1}, {1, 0, 2, 2}}, {})}) {
    std::string text = "old";
    EXPECT_FALSE(StringPrinter().Print(fst, &text));
    EXPECT_EQ(text, "old");
  }
}

}  // namespace
}  // namespace nlp_fst
