#include "vocalis/morphology/features/features_maker.h"

#include <gmock/gmock.h>

namespace nlp::morphology {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::UnorderedElementsAre;

std::vector<FeatureSet> Make(const FeaturesMaker& maker, const TokenAnalyses& analyses,
                             const std::vector<std::string>& surface_forms) {
  std::vector<FeatureSet> features = {{"stale"}};
  maker.MakeFeatures(analyses, surface_forms, 0, &features);
  return features;
}

TEST(RussianFeaturesMaker, ANumberAloneGetsItsOffsetLexClassAnalysisAndSuffixes) {
  const auto features =
      Make(RussianFeaturesMaker(), {{{{"POS", "NUM"}, {"BASE_FORM", "2024"}}}}, {"2024"});
  ASSERT_EQ(features.size(), 1u);
  EXPECT_THAT(features[0], UnorderedElementsAre("Offset:1,-1", "Lex:2024:0", "Ascii,DigitsOnly:0",
                                                "POS:NUM:ONLY:0", "BASE_FORM:NUM:2024:ONLY:0",
                                                "Suffix-1:4:0", "Suffix-2:24:0", "Suffix-3:024:0"));
}

TEST(FeaturesMaker, AnalysesThatDisagreeLoseOnlyAndMarkMissingAttributes) {
  const TokenAnalyses analyses = {{
      {{"POS", "N"}, {"case", "nom"}, {"gender", "m"}},
      {{"POS", "N"}, {"case", "gen"}},
  }};
  const auto features = Make(FeaturesMaker(), analyses, {"кота"});
  EXPECT_THAT(features[0],
              UnorderedElementsAre("Offset:1,-1", "POS:N:ONLY:0", "case:N:nom:0", "case:N:gen:0",
                                   "gender:N:m:0", "gender::0", "Lex:кота:0"));
}

TEST(FeaturesMaker, ATokenWithoutAnalysesGetsSurfaceFeaturesOnly) {
  const auto features = Make(PolishFeaturesMaker(), {{}}, {"Kot"});
  EXPECT_THAT(features[0], UnorderedElementsAre("Offset:1,-1", "Lex:Kot:0", "Ascii,LatinOnly:0"));
}

TEST(FeaturesMaker, CharacterClassesTellScriptsLettersAndDigits) {
  struct Case {
    std::string surface;
    std::string character_class;  // Empty for none.
  };
  const Case cases[] = {
      {"кот", ""},
      {"котx", "Utf8,Latin"},
      {"", "Ascii"},
      {"a1", "Ascii,Latin,Digits"},
      {"12", "Ascii,DigitsOnly"},
      {"5-й", "Utf8,Digits"},
      {"--", "Ascii"},
      {"Ab", "Ascii,LatinOnly"},
  };
  for (const Case& c : cases) {
    FeatureSet expected = {"Offset:1,-1", "Lex:" + c.surface + ":0"};
    if (!c.character_class.empty()) expected.insert(c.character_class + ":0");
    EXPECT_EQ(Make(FeaturesMaker(), {{}}, {c.surface})[0], expected) << c.surface;
  }
}

TEST(FeaturesMaker, TokensSeeTheirNeighboursAndOffsetsNearTheEnds) {
  std::vector<std::string> words;
  for (int i = 0; i < 12; ++i) words.push_back("w" + std::to_string(i));
  const auto features = Make(FeaturesMaker(), TokenAnalyses(12), words);
  std::vector<std::string> offsets;
  for (const FeatureSet& token : features) {
    std::string offset;
    for (const std::string& feature : token) {
      if (feature.rfind("Offset:", 0) == 0) offset = feature;
    }
    offsets.push_back(offset);
  }
  EXPECT_THAT(offsets,
              ElementsAre("Offset:1,-5", "Offset:2,-5", "Offset:3,-5", "Offset:4,-5", "", "", "",
                          "", "Offset:5,-4", "Offset:5,-3", "Offset:5,-2", "Offset:5,-1"));
  EXPECT_THAT(features[5], IsSupersetOf({"Lex:w4:-1", "Lex:w5:0", "Lex:w6:1"}));
  EXPECT_THAT(features[5], Not(testing::Contains("Lex:w7:2")));
}

TEST(RussianFeaturesMaker, SuffixesCountCharactersAndDigitsSeeTheNextToken) {
  const auto features = Make(RussianFeaturesMaker(), {{}, {}, {}}, {"5", "домов", "ёж"});
  EXPECT_THAT(features[0],
              IsSupersetOf({"DigitFollowedBy-Lex:домов:0", "DigitFollowedBy-Lex:5:-1",
                            "DigitFollowedBy-Suffix-3:мов:0", "DigitFollowedBy-Lex:ёж:1"}));
  EXPECT_THAT(features[2], IsSupersetOf({"Suffix-1:ж:0", "Suffix-2:ёж:0"}));
  EXPECT_THAT(features[2], Not(testing::Contains("Suffix-3:ёж:0")));
  for (const std::string& feature : features[1]) {
    EXPECT_EQ(feature.find("DigitFollowedBy"), std::string::npos) << feature;
  }

  // A number before a number takes the next one's features as they were before its own were added.
  const auto numbers = Make(RussianFeaturesMaker(), {{}, {}, {}}, {"1", "2", "x"});
  EXPECT_THAT(numbers[0], IsSupersetOf({"DigitFollowedBy-Lex:2:0", "DigitFollowedBy-Lex:x:1"}));
  EXPECT_THAT(numbers[1], testing::Contains("DigitFollowedBy-Lex:x:0"));
  for (const std::string& feature : numbers[0]) {
    EXPECT_EQ(feature.find("DigitFollowedBy-DigitFollowedBy"), std::string::npos) << feature;
  }
}

TEST(FeaturesMaker, AnEmptySentenceGivesNoSets) {
  EXPECT_THAT(Make(RussianFeaturesMaker(), {}, {}), IsEmpty());
}

// A maker that gives every token the one feature "Any", whatever the sentence.
class AnyFeatureMaker : public FeaturesMaker {
 public:
  void MakeFeatures(const TokenAnalyses& token_analyses, const std::vector<std::string>&, int,
                    std::vector<FeatureSet>* features) const override {
    features->assign(token_analyses.size(), {"Any"});
  }
};

TEST(FeaturesMaker, AMakerOfAnotherKindMakesTheFeaturesThroughTheBaseClass) {
  const AnyFeatureMaker any;
  const FeaturesMaker& maker = any;
  std::vector<FeatureSet> features;
  maker.MakeFeatures({{}, {}}, {"a", "b"}, 0, &features);
  EXPECT_THAT(features, ElementsAre(FeatureSet{"Any"}, FeatureSet{"Any"}));
}

TEST(FeaturesMakerDeathTest, DifferentCountsAreFatal) {
  EXPECT_DEATH(Make(FeaturesMaker(), {{}}, {}), "num_tokens == surface_forms.size()");
}

}  // namespace
}  // namespace nlp::morphology
