#include "vocalis/morphology/analysis/analysis.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/native_log_capture.h"

namespace nlp::morphology {
namespace {

TEST(FormatAnalysis, WritesTheBaseFormThenTheOtherAttributesInKeyOrder) {
  EXPECT_EQ(FormatAnalysis({{"BASE_FORM", "кот"}, {"case", "nom"}, {"POS", "N"}}),
            "кот~~POS=N~~case=nom");
  EXPECT_EQ(FormatAnalysis({{"BASE_FORM", "кот"}}), "кот~~");
  EXPECT_EQ(FormatAnalysis({{"POS", "N"}}), "POS=N");
  EXPECT_EQ(FormatAnalysis({{"BASE_FORM", ""}, {"POS", "N"}}), "POS=N");
  EXPECT_EQ(FormatAnalysis({}), "");
}

TEST(ParseAnalysis, ReadsWhatTheTextHolds) {
  struct Case {
    std::string text;
    Analysis analysis;
  };
  const Case cases[] = {
      {"кот~~", {{"BASE_FORM", "кот"}}},
      {"POS=N", {{"BASE_FORM", "POS=N"}}},        // Without a separator, all is base form.
      {"кот~~case=nom", {{"BASE_FORM", "кот"}}},  // No marker: the attributes are ignored.
      {"кот~~POS=N~~case=nom", {{"BASE_FORM", "кот"}, {"POS", "N"}, {"case", "nom"}}},
      {"BASE_FORM=кот~~POS=N", {{"BASE_FORM", "кот"}, {"POS", "N"}}},
      {"BASE_FORM=ab", {{"BASE_FORM", "BASE_FORM=ab"}}},  // Too short to lose its prefix.
      {"~~~~POS=N", {{"BASE_FORM", "~~"}, {"POS", "N"}}},
      {"a~~POS=N~~POS=V~~BASE_FORM=z", {{"BASE_FORM", "a"}, {"POS", "N"}}},
      {"a~~POS=~~x=1=2", {{"BASE_FORM", "a"}, {"POS", ""}, {"x", "1=2"}}},
      {"~~", {{"BASE_FORM", "~~"}}},
      {"x~~IS_SUFFIX=1", {{"BASE_FORM", "x"}, {"IS_SUFFIX", "1"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Analysis analysis = {{"stale", "value"}};
    ParseAnalysis(c.text, &analysis);
    EXPECT_EQ(analysis, c.analysis) << c.text;
  }
}

TEST(ParseAnalysis, ReportsAPieceWithoutEqualsAndKeepsTheRest) {
  speech::fenra::NativeLogCapture log;
  Analysis analysis;
  ParseAnalysis("~~~x~~POS=N", &analysis);
  EXPECT_EQ(analysis, (Analysis{{"BASE_FORM", "~"}, {"POS", "N"}}));
  EXPECT_THAT(log.Take(), testing::HasSubstr("Check failed: 2 == key_and_value.size() token: "
                                             "~~~x~~POS=N base_form: ~ remaining_token: x~~POS=N"));
}

TEST(ExtractBaseForm, GivesWhereTheAttributesStart) {
  std::string base_form;
  int start;
  ExtractBaseForm("", &base_form, &start);
  EXPECT_EQ(start, -1);
  ExtractBaseForm("кот~~POS=N", &base_form, &start);
  EXPECT_EQ(base_form, "кот");
  EXPECT_EQ(start, 8);
  ExtractBaseForm("a", &base_form, &start);
  EXPECT_EQ(base_form, "a");
  EXPECT_EQ(start, 1);
}

TEST(AnalysisStrings, AFormattedAnalysisReadsBack) {
  const Analysis analysis = {{"BASE_FORM", "дом"}, {"POS", "N"}, {"case", "gen"}, {"x", "a=b"}};
  Analysis read;
  ParseAnalysis(FormatAnalysis(analysis), &read);
  EXPECT_EQ(read, analysis);
}

}  // namespace
}  // namespace nlp::morphology
