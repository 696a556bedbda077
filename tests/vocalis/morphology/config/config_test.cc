#include "vocalis/morphology/config/config.h"

#include <gmock/gmock.h>

namespace nlp::morphology {
namespace {

using Attributes = std::map<std::string, std::string>;

std::vector<std::string> Names(const std::vector<AttributeValue>& values) {
  std::vector<std::string> names;
  for (const AttributeValue& value : values) names.push_back(value.name + "/" + value.long_name);
  return names;
}

TEST(Config, PartOfSpeechLinesGiveAttributesWithDefaults) {
  Config config;
  config.ParseLine("POS=N\tlong_name=noun\tattr=case,number:sg", 0);
  config.ParseLine("pos=V", 1);
  config.ParseLine("POS=A\tattr=,case,,gender=f,", 2);
  config.ParseLine("POS=P\t\tlong_name=pronoun\t", 3);
  config.ParseLine("foo=bar", 4);
  EXPECT_EQ(config.GetAttributes("N"), (Attributes{{"case", ""}, {"number", "sg"}}));
  EXPECT_EQ(config.GetAttributes("V"), Attributes());
  EXPECT_EQ(config.GetAttributes("A"), (Attributes{{"case", ""}, {"gender", "f"}}));
  EXPECT_THAT(Names(config.attribute_values_["POS"]),
              testing::ElementsAre("N/noun", "V/V", "A/A", "P/pronoun"));
  EXPECT_EQ(config.attribute_values_.size(), 1u);
}

TEST(Config, ALaterLineReplacesAPartOfSpeechsAttributes) {
  Config config;
  config.ParseLine("POS=N\tattr=case", 0);
  config.ParseLine("POS=N\tattr=number", 1);
  EXPECT_EQ(config.GetAttributes("N"), (Attributes{{"number", ""}}));
  EXPECT_THAT(Names(config.attribute_values_["POS"]), testing::ElementsAre("N/N", "N/N"));
}

TEST(Config, AttributeLinesGiveValues) {
  Config config;
  config.ParseLine("attribute=case\tvalues=nom,gen", 0);
  config.ParseLine("attribute=case\tvalue=dat\tlong_name=dative", 1);
  config.ParseLine("attribute=case\tvalues=loc\tvalue=x", 2);
  config.ParseLine("attribute=x\tvalue=a=b\tlong_name=c", 3);
  EXPECT_THAT(Names(config.attribute_values_["case"]),
              testing::ElementsAre("nom/nom", "gen/gen", "dat/dative", "loc/loc"));
  EXPECT_THAT(Names(config.attribute_values_["x"]), testing::ElementsAre("a=b/c"));
}

TEST(ConfigDeathTest, MalformedLinesAreFatal) {
  Config config;
  EXPECT_DEATH(config.ParseLine("POS=N\tattr=a=b=c", 7), "7: Bad attribute 0 a=b=c");
  EXPECT_DEATH(config.ParseLine("POS=N\tx", 0), "Check failed: .*SplitStringIntoKeyValuePairs");
  EXPECT_DEATH(config.ParseLine("POS=", 0), "Check failed: .*SplitStringIntoKeyValuePairs");
  EXPECT_DEATH(
      config.ParseLine("attribute=case\tvalue=nom", 3),
      "Check failed: !attrib_value.long_name.empty\\(\\) missing long name in line_num: 3");
  EXPECT_DEATH(config.ParseLine("attribute=case\tlong_name=x", 4),
               "missing attribute value in line_num: 4");
  EXPECT_DEATH(config.GetAttributes("Q"), "Map key not found: Q");
}

}  // namespace
}  // namespace nlp::morphology
