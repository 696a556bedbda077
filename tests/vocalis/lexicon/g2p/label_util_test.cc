#include "vocalis/lexicon/g2p/label_util.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"

namespace speech {
namespace {

using ::testing::ElementsAre;

// How many lines were logged, if each of them names the label utilities; else -1.
int LinesNamingTheUnit(const host::LogCapture& log) {
  const std::vector<host::LogEntry> entries = log.entries();
  for (const host::LogEntry& entry : entries) {
    if (entry.text.rfind("label_util:", 0) != 0) return -1;
  }
  return static_cast<int>(entries.size());
}

TEST(SymbolLabelUtil, SplitsAtAnySeparatorAndJoinsWithTheWholeOne) {
  nlp_fst::SymbolTable symbols;
  symbols.AddSymbol("<eps>", 0);
  symbols.AddSymbol("k", 5);
  symbols.AddSymbol("a1", 7);
  symbols.AddSymbol("far", int64_t{1} << 40);
  symbols.AddSymbol("low", -5000000000);
  symbols.AddSymbol("lowest", INT32_MIN);
  symbols.AddSymbol("highest", INT32_MAX);
  const SymbolLabelUtil util(&symbols, " |");
  std::vector<int32_t> labels;
  ASSERT_TRUE(util.StringToLabels("  k|a1  |k ", &labels));
  EXPECT_THAT(labels, ElementsAre(5, 7, 5));
  std::string text;
  ASSERT_TRUE(util.LabelsToString(labels, &text));
  EXPECT_EQ(text, "k |a1 |k");
  ASSERT_TRUE(util.StringToLabels("lowest highest", &labels));
  EXPECT_THAT(labels, ElementsAre(INT32_MIN, INT32_MAX));
  ASSERT_TRUE(util.LabelsToString({}, &text));
  EXPECT_EQ(text, "");

  host::LogCapture log;
  EXPECT_FALSE(util.StringToLabels("k b", &labels));
  EXPECT_TRUE(log.Contains("Unknown symbol: b"));
  EXPECT_FALSE(util.StringToLabels("far", &labels));
  EXPECT_TRUE(log.Contains("Magnitude of symbol label too large: 1099511627776"));
  EXPECT_FALSE(util.StringToLabels("k low", &labels));
  EXPECT_TRUE(log.Contains("Magnitude of symbol label too large: -5000000000"));
  EXPECT_FALSE(util.LabelsToString({5, 6}, &text));
  EXPECT_TRUE(log.Contains("Unknown symbol label: 6"));
  EXPECT_EQ(text, "k |");  // The separator goes in before the label is looked up.
  EXPECT_EQ(LinesNamingTheUnit(log), 4);
}

TEST(HangeulJamoLabelUtil, ReadsSyllablesAsTheirJamo) {
  const HangeulJamoLabelUtil util;
  std::vector<int32_t> labels;
  // U+D55C is U+1112 U+1161 U+11AB; U+D558 has no trailing consonant.
  ASSERT_TRUE(util.StringToLabels("\xED\x95\x9C\xED\x95\x98", &labels));
  EXPECT_THAT(labels, ElementsAre(0x13, 0x62, 0xAC, 0x13, 0x62));
  std::string text;
  ASSERT_TRUE(util.LabelsToString(labels, &text));
  EXPECT_EQ(text, "\xED\x95\x9C\xED\x95\x98");
  EXPECT_FALSE(
      util.StringToLabels("\xED\x95\x9C"
                          "a",
                          &labels));

  host::LogCapture log;
  EXPECT_FALSE(util.LabelsToString({0x62}, &text));
  EXPECT_TRUE(log.Contains("Invalid jamo sequence"));
  EXPECT_FALSE(util.LabelsToString({0x15}, &text));
  EXPECT_TRUE(log.Contains("Cannot compose jamo: 1114"));
  EXPECT_FALSE(util.LabelsToString({0x14, 0x62}, &text));  // U+1113 begins no modern syllable.
  EXPECT_FALSE(util.LabelsToString({INT32_MAX}, &text));
  EXPECT_EQ(LinesNamingTheUnit(log), 4);
}

}  // namespace
}  // namespace speech
