#include "vocalis/synthesis/hmm/scaling/scale_factors.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra::hmm {
namespace {

using test_support::OpenBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

ScaleTable Read(const std::string& text) {
  ScaleTable table;
  ReadScaleLines(*OpenBytes(text), &table);
  return table;
}

TEST(ScaleFactorsTest, ReadsCoefficientsPerModelAndState) {
  EngineLogCapture log;
  const ScaleTable table = Read(
      "# a comment\n"
      "{abcdefa-b+c -s2}=0.25,0.5 the rest\n"
      "{abcdefa-b+c -s0}=1\n"
      "{abcdefx-y+z -s3}=nan\n"
      "{abcdefx-y+z -s1}=-inf,2\n"
      "{abcdef\n"
      "{abcdefx-y+z -s-1}=5\n");
  ASSERT_EQ(table.count("a-b+c"), 1u);
  const auto& rows = table.at("a-b+c");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_THAT(rows[0], ElementsAre(1));
  EXPECT_THAT(rows[1], IsEmpty());
  EXPECT_THAT(rows[2], ElementsAre(0.25f, 0.5f));
  // Values that are not numbers become 0; a negative index is skipped.
  const auto& other = table.at("x-y+z");
  ASSERT_EQ(other.size(), 4u);
  EXPECT_THAT(other[1], ElementsAre(0, 2));
  EXPECT_THAT(other[3], ElementsAre(0));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid value (nan) in x-y+z 3"));
  // A line that ends before the name holds one empty row of the empty name.
  ASSERT_EQ(table.count(""), 1u);
  EXPECT_THAT(table.at(""), ElementsAre(IsEmpty()));
}

TEST(ScaleFactorsTest, ReportsNanOrInfInAListOfCoefficientsForStateTwoOnly) {
  struct Case {
    const char* line;
    std::vector<float> row;
    const char* report;  // Null when the line is read silently.
  };
  const Case cases[] = {
      {"{abcdefm -s0}=nan", {0}, "Invalid value (nan) in m 0 \n"},
      {"{abcdefm -s3}=inf", {0}, "Invalid value (inf) in m 3 \n"},
      {"{abcdefm -s2}=0.5,inf", {0.5f, 0}, "Invalid value (inf) in m 2 \n"},
      {"{abcdefm -s2}=nan,1", {0, 1}, "Invalid value (nan) in m 2 \n"},
      {"{abcdefm -s1}=0.5,inf", {0.5f, 0}, nullptr},
      {"{abcdefm -s0}=nan,1", {0, 1}, nullptr},
      {"{abcdefm -s3}=1,nan,2", {1, 0, 2}, nullptr},
      // What reads as no finite float is 0 for every state, and reported.
      {"{abcdefm -s1}=-inf,1", {0, 1}, "Invalid value (-inf) in m 1 \n"},
      {"{abcdefm -s0}=1e99", {0}, "Invalid value (1e99) in m 0 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineLogCapture log;
    const ScaleTable table = Read(c.line);
    const auto& rows = table.at("m");
    EXPECT_THAT(rows.back(), ::testing::ElementsAreArray(c.row));
    const std::string messages = log.Take();
    if (c.report == nullptr) {
      EXPECT_THAT(messages, IsEmpty());
    } else {
      EXPECT_THAT(messages, HasSubstr(c.report));
    }
  }
}

TEST(ScaleFactorsTest, KeysComeFromTheTriphone) {
  std::string phone;
  EXPECT_EQ(ModelKeyFromLabel("^a-b+c=/x:1", &phone), "a-b+c");
  EXPECT_EQ(phone, "b");
  EXPECT_EQ(ModelKeyFromLabel("^sil-sil+a=", &phone), "sil-sil+a");
  EXPECT_EQ(phone, "sil");
}

TEST(ScaleFactorsTest, GivesEveryFrameItsStatesScale) {
  SynthesisControlParams params;
  ModelList models;
  const std::pair<const char*, std::vector<uint32_t>> specs[] = {
      {"^x-sil+a=", {1, 1}}, {"^sil-a+b=", {2, 1}}, {"^a-b+sil=", {1, 1}}};
  for (const auto& [label, durations] : specs) {
    auto model = std::make_unique<Model>(2, &params);
    model->set_name(label);
    for (int s = 0; s < 2; ++s) model->state(s).duration = durations[s];
    models.models.push_back(std::move(model));
  }
  ScaleTable table;
  table["sil-a+b"] = {{0.5f, 9}, {0.25f}};
  EngineLogCapture log;
  std::vector<std::vector<float>> rows;
  AssignScaleRows(table, models, &rows);
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<float> firsts = {rows[0][0], rows[1][0], rows[2][0], rows[3][0],
                                     rows[4][0], rows[5][0], rows[6][0]};
  EXPECT_THAT(firsts, ElementsAre(0, 0, 0.5f, 0.5f, 0.25f, 0, 0));
  for (const auto& row : rows) EXPECT_EQ(row.size(), 1u);
  // Silence goes without; the model that the table lacks is named.
  const std::string messages = log.Take();
  EXPECT_THAT(messages, HasSubstr("No scale coefficients found for model 'a-b+sil'"));
  EXPECT_THAT(messages, Not(HasSubstr("x-sil+a")));
}

TEST(ScaleFactorsTest, AMissingFileFails) {
  EngineLogCapture log;
  ScaleTable table;
  EXPECT_FALSE(LoadScaleFile(&table, "/nonexistent/scales"));
  EXPECT_THAT(log.Take(), HasSubstr("failed to open scale file /nonexistent/scales"));
}

}  // namespace
}  // namespace speech::fenra::hmm
