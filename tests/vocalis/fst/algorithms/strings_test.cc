#include <gtest/gtest.h>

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
  for (const char* malformed : {"\x80", "\xC3", "\xC3\x41"}) {
    EXPECT_FALSE(UTF8StringToLabels(malformed, &labels));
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
