#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/lexicon/features/data/feature_data_handler.h"
#include "vocalis/lexicon/features/data/hmm_feature_set.h"

namespace speech::tts {
namespace {

using test_support::FromText;

TEST(FeatureDataHandler, WalksEachListOnItsOwn) {
  const auto data = FromText<FeatureData>(R"(
      bool_features: [true, false] int_features: -42 string_features: "a"
      float_features: [0.1, 16777216] float_vector_features { value: [1, 2, 3] })");
  FeatureDataHandler handler(data);
  const std::pair<unsigned, const char*> walk[] = {
      {BOOL, "1"}, {INT, "-42"}, {INT, ""},  {FLOAT, "0.1"},      {STRING, "a"},
      {5, ""},     {BOOL, "0"},  {BOOL, ""}, {FLOAT, "16777216"},
  };
  for (const auto& [type, text] : walk) EXPECT_EQ(handler.NextValue(type), text);
  EXPECT_EQ(handler.last_int(), -42);
  EXPECT_EQ(handler.position(BOOL), 2);

  host::LogCapture log;
  EXPECT_FALSE(handler.CheckAllConsumed());
  EXPECT_TRUE(log.Contains("Unused float vector feature"));
  EXPECT_EQ(handler.NextValue(FLOAT_VECTOR), "FLOAT_VECTOR of size 3");
  EXPECT_THAT(handler.last_float_vector(), testing::ElementsAre(1, 2, 3));
  EXPECT_TRUE(handler.CheckAllConsumed());
  EXPECT_EQ(handler.NextValue(FLOAT_VECTOR), "");
  EXPECT_TRUE(handler.last_float_vector().empty());
  // A list read past its end keeps its position, as every other type does.
  EXPECT_EQ(handler.position(FLOAT_VECTOR), 1);
  EXPECT_TRUE(handler.CheckAllConsumed());
}

TEST(HmmFeaturesToFeatureSet, CopiesBothPartsWithTheFeaturesType) {
  FeatureSet set;
  HmmFeaturesToFeatureSet(FromText<HmmFeatures>(R"(
      feature { type: STRING custom { feature: "phrasing" } }
      feature { type: INT nf { feature: "index" type: FLOAT } custom { feature: "x" } })"),
                          &set);
  EXPECT_THAT(set, test_support::EqualsText(R"(
      unit_type: DIPHONE nf { feature: "index" type: INT }
      custom { feature: "phrasing" type: STRING } custom { feature: "x" type: INT })"));
}

}  // namespace
}  // namespace speech::tts
