#include "vocalis/fst/weight.h"

#include <gtest/gtest.h>

#include "vocalis/fst/arc.h"

namespace nlp_fst {
namespace {

// NoWeight, a NaN, is no member either, so a failure is never lost in a sum: Plus(NoWeight, 1) is
// NoWeight, not 1.
TEST(WeightTest, NonMembersPoisonEveryOperation) {
  for (const TropicalWeight bad : {TropicalWeight(-INFINITY), TropicalWeight::NoWeight()}) {
    EXPECT_FALSE(bad.Member());
    for (const TropicalWeight result :
         {Plus(bad, 1), Plus(1, bad), Times(bad, INFINITY), Divide(TropicalWeight(1), bad)}) {
      EXPECT_TRUE(std::isnan(result.Value()));
    }
  }
  EXPECT_FALSE(Divide(TropicalWeight(1), TropicalWeight::Zero()).Member());
  EXPECT_EQ(Divide(TropicalWeight::Zero(), 1), TropicalWeight::Zero());
}

TEST(WeightTest, LogPlusAddsProbabilities) {
  EXPECT_NEAR(Plus(Log64Weight(-std::log(0.25)), -std::log(0.5)).Value(), -std::log(0.75), 1e-12);
  EXPECT_NEAR(Plus(LogWeight(1000), 1000).Value(), 1000 - std::log(2), 1e-3);
  EXPECT_EQ(Plus(LogWeight::Zero(), 3), LogWeight(3));
}

TEST(WeightTest, QuantizesToTheNearestStep) {
  EXPECT_EQ(TropicalWeight(0.3f).Quantize(), TropicalWeight(307.0f / 1024));
  EXPECT_EQ(TropicalWeight::Zero().Quantize(), TropicalWeight::Zero());
}

TEST(WeightTest, ArcTypesHaveTheirStoredNames) {
  EXPECT_EQ(StdArc::Type(), "standard");
  EXPECT_EQ(LogArc::Type(), "log");
  EXPECT_EQ(Log64Arc::Type(), "log64");
  EXPECT_EQ(ReverseArc<StdArc>::Type(), "reverse_standard");
}

}  // namespace
}  // namespace nlp_fst
