#include "vocalis/fst/symbol_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nlp_fst {
namespace {

using namespace std::string_literals;

TEST(SymbolTableTest, WritesTheStoredLayoutAndIgnoresTheMagicOnReading) {
  SymbolTable table("x");
  table.AddSymbol("a", 0);
  std::stringstream stream;
  ASSERT_TRUE(table.Write(stream));
  std::string image = stream.str();
  EXPECT_EQ(image,
            "\x74\xFB\xB2\x7E\1\0\0\0x\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0a\0\0\0\0\0\0\0\0"s);

  image[0] = 0;
  std::istringstream input(image);
  const auto read = SymbolTable::Read(input, "table");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Name(), "x");
  EXPECT_EQ(read->Find("a"), 0);

  // A negative count stands for no records; the byte after it is the next thing in the file.
  std::istringstream negative(
      "\x74\xFB\xB2\x7E\1\0\0\0x\1\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF!"s);
  const auto empty = SymbolTable::Read(negative, "table");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->NumSymbols(), 0u);
  EXPECT_EQ(negative.get(), '!');
}

TEST(SymbolTableTest, FindsDenseAndSparseKeysBothWays) {
  SymbolTable table;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(table.AddSymbol("s" + std::to_string(i)), i);
  table.AddSymbol("far", 500);
  table.AddSymbol("negative", -3);
  EXPECT_EQ(table.AddSymbol("s7", 900), 7);
  EXPECT_EQ(table.AddSymbol("none", kNoSymbol), kNoSymbol);

  EXPECT_EQ(table.NumSymbols(), 102u);
  EXPECT_EQ(table.AvailableKey(), 501);
  for (SymbolTableIterator it(table); !it.Done(); it.Next()) {
    EXPECT_EQ(table.Find(it.Symbol()), it.Value());
  }
  EXPECT_EQ(table.Find(-3), "negative");
  EXPECT_EQ(table.Find(100), "");
  EXPECT_EQ(table.Find("none"), kNoSymbol);
  EXPECT_EQ(table.GetNthKey(100), 500);
}

TEST(SymbolTableTest, CheckSumsFollowEditsAndCopiesDoNot) {
  SymbolTable table;
  table.AddSymbol("a");
  const SymbolTable copy = table;
  EXPECT_TRUE(CompatSymbols(&table, &copy));
  table.AddSymbol("b", 12);
  table.AddSymbol("c", -2);
  EXPECT_EQ(table.CheckSum(), "a\0b\0c\0"s + std::string(26, '\0'));
  EXPECT_EQ(table.LabeledCheckSum(), "a\t0b\t12"s + std::string(25, '\0'));
  EXPECT_EQ(copy.NumSymbols(), 1u);
  EXPECT_FALSE(CompatSymbols(&table, &copy));
  EXPECT_TRUE(CompatSymbols(&table, nullptr));
}

TEST(SymbolTableTest, AddsAnotherTableUnderNewKeysAndPrintsIt) {
  SymbolTable added;
  added.AddSymbol("b", 40);
  SymbolTable table;
  table.AddSymbol("a");
  table.AddTable(added);
  std::ostringstream text;
  EXPECT_TRUE(table.WriteText(text));
  EXPECT_EQ(text.str(), "a\t0\nb\t1\n");

  SymbolTableTextOptions no_separator;
  no_separator.fst_field_separator.clear();
  EXPECT_FALSE(table.WriteText(text, no_separator));
}

// The key now finds the later symbol, but each line keeps the symbol that was added.
TEST(SymbolTableTest, PrintsEachSymbolOfAKeyHeldTwice) {
  SymbolTable table;
  table.AddSymbol("a", 5);
  table.AddSymbol("b", 5);
  EXPECT_EQ(table.Find(5), "b");
  std::ostringstream text;
  EXPECT_TRUE(table.WriteText(text));
  EXPECT_EQ(text.str(), "a\t5\nb\t5\n");
}

}  // namespace
}  // namespace nlp_fst
