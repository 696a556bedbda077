#include "vocalis/synthesis/unit_selection/core/distance_table.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra {
namespace {

TEST(DistanceTableTest, ReadsTheUpperTriangleQuantised) {
  auto file = test_support::OpenBytes(
      "<TABLE> mfcc 3 1.2345 1.2501 40 <END_TABLE>\n"
      "<TABLE> one 1 <END_TABLE> <TABLE> none 0 <END_TABLE>\n"
      "<TABLE> mfcc 2 -3 <END_TABLE>");
  std::unique_ptr<DistanceTables> tables = ReadDistanceTables(*file, 4);
  // A table of no items keeps the name "?", and the second "mfcc" replaced the first.
  ASSERT_EQ(tables->size(), 3u);
  EXPECT_EQ(tables->at("?").size(), 0u);
  const DistanceTable& mfcc = tables->at("mfcc");
  EXPECT_EQ(mfcc.size(), 2u);
  EXPECT_EQ(mfcc.Distance(0, 1), 0.0f);
  EXPECT_EQ(tables->at("one").size(), 1u);
  EXPECT_TRUE(tables->at("one").rows()[0].empty());

  auto three = test_support::OpenBytes("<TABLE> t 4 1.2345 1.2501 1.25 40 -3 7 <END_TABLE>");
  DistanceTable table;
  ASSERT_TRUE(table.Read(*three));
  ASSERT_EQ(table.rows().size(), 4u);
  EXPECT_EQ(table.rows()[0].size(), 3u);
  EXPECT_EQ(table.rows()[2].size(), 1u);
  table.Quantise(DistanceTable::kQuantisationScale);
  EXPECT_FLOAT_EQ(table.Distance(0, 1), 1.2f);
  EXPECT_FLOAT_EQ(table.Distance(2, 0), 1.3f);
  EXPECT_FLOAT_EQ(table.Distance(0, 3), 1.2f);
  EXPECT_FLOAT_EQ(table.Distance(1, 2), 25.5f);
  EXPECT_FLOAT_EQ(table.Distance(1, 3), 0.0f);
  EXPECT_FLOAT_EQ(table.Distance(2, 3), 7.0f);
}

TEST(DistanceTableTest, BadTablesAreKeptUnderTheirQuestionMark) {
  EngineLogCapture log;
  auto file = test_support::OpenBytes("<TABEL> x 2 1 <END_TABLE>");
  std::unique_ptr<DistanceTables> tables = ReadDistanceTables(*file, 1);
  ASSERT_EQ(tables->count("?"), 1u);
  EXPECT_EQ(tables->at("?").size(), 0u);
  EXPECT_NE(log.Take().find("Expected '<TABLE>', got '<TABEL>'"), std::string::npos);

  // A count that the file cannot hold allocates nothing, and a count of tables beyond the file
  // stops at its end.
  auto huge = test_support::OpenBytes("<TABLE> big 2000000000 1 2 3");
  tables = ReadDistanceTables(*huge, 1000000000);
  EXPECT_EQ(tables->size(), 1u);
  EXPECT_EQ(tables->at("?").size(), 0u);
  EXPECT_NE(log.Take().find("do not fit in the file"), std::string::npos);
}

TEST(DistanceTableTest, WritesTheReadForm) {
  DistanceTables tables;
  tables["t"].Allocate(3, "t");
  const std::string text = test_support::BytesWrittenBy([&](tts::FileResource& file) {
    WriteDistanceTables(tables, file);
    return true;
  });
  EXPECT_EQ(text,
            "<DISTANCE_TABLES> 1\n   <TABLE> t 3\n 0.00  0.00 \n 0.00 \n   <END_TABLE>\n"
            "<END_DISTANCE_TABLES>\n");
}

TEST(DiphoneFallbackTest, ExpandsEitherHalf) {
  TreeMap params;
  params.SetString("unit_type", "diphone");
  TreeMap* fallbacks = params.GetOrCreateSubMap("phoneme_fallback_map");
  fallbacks->SetVal("a", Val(std::vector<std::string>{"a1"}));
  fallbacks->SetVal("b", Val(std::vector<std::string>{"b1", "b2"}));
  DiphoneFallback fallback(&params);
  ASSERT_TRUE(fallback.Init());
  EXPECT_TRUE(fallback.is_diphone());
  std::vector<std::string> out;
  ASSERT_TRUE(fallback.GetFallbacks("a-b", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"a-b", "a-b1", "a-b2", "a1-b", "a1-b1", "a1-b2"}));
  ASSERT_TRUE(fallback.GetFallbacks("a--c", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"a-c", "a1-c"}));
  EngineLogCapture log;
  for (const char* name : {"a", "a-b-c", "-"}) EXPECT_FALSE(fallback.GetFallbacks(name, &out));
  EXPECT_NE(log.Take().find("Current unit is not a diphone (a-b-c)"), std::string::npos);

  params.SetString("unit_type", "phone");
  EXPECT_TRUE(fallback.Init());
  EXPECT_FALSE(fallback.is_diphone());
  TreeMap empty;
  EXPECT_FALSE(DiphoneFallback(&empty).Init());
}

}  // namespace
}  // namespace speech::fenra
