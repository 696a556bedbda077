#include "vocalis/synthesis/hmm/lmge/lmge_weight_function.h"

#include <gmock/gmock.h>

#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra::hmm {
namespace {

constexpr double kLow = 0.1, kMiddle = 0.5, kHigh = 0.9;
constexpr float kFrameShift = 0.01f;

// Units of the given frame counts, with their join costs (1 where not given).
std::unique_ptr<LinguisticUtterance> Units(const std::vector<int>& frames,
                                           const std::vector<float>& join_costs = {}) {
  std::string text;
  for (size_t i = 0; i < frames.size(); ++i) text += std::string(i ? ", " : "") + "a: a";
  auto utterance = test_support::MakeUtterance(text);
  LinguisticItem* item = utterance->specifications().head();
  for (size_t i = 0; i < frames.size(); ++i, item = item->next()) {
    TreeMap* uf = item->features().GetOrCreateSubMap("uf");
    // A little over the frames, so that the boundary does not depend on rounding.
    uf->SetFloat("val_duration", (frames[i] + 0.001f) * kFrameShift);
    if (i < join_costs.size()) uf->SetFloat("join_cost", join_costs[i]);
  }
  return utterance;
}

TEST(LmgeWeightFunctionTest, UnitsRampFromTheirJoins) {
  // Two units of 12 frames (the tables) and one of 11 (straight lines), and frames after them.
  auto utterance = Units({12, 12, 11});
  LmgeWeightFunction function({kLow, kMiddle, kHigh}, false);
  ASSERT_TRUE(function.Build(40, kFrameShift, false, utterance->specifications().head()));
  const std::vector<double>& w = function.weights();
  ASSERT_EQ(w.size(), 40u);
  // A join gets the high weight; the middle third of a unit the low one.
  EXPECT_DOUBLE_EQ(w[12], kHigh);
  EXPECT_DOUBLE_EQ(w[24], kHigh);
  EXPECT_DOUBLE_EQ(w[35], kHigh);
  for (int t : {4, 5, 6, 7, 16, 19, 28, 30}) EXPECT_DOUBLE_EQ(w[t], kLow) << t;
  // The tables fall from near s_u, and rise back through s_m towards the next join.
  EXPECT_GT(w[13], kMiddle);
  EXPECT_LT(w[15], w[13]);
  EXPECT_GT(w[23], w[21]);
  // The 11-frame unit: straight lines, s_u + j (s_l - s_u) 3 / 11 after its boundary.
  EXPECT_NEAR(w[25], kHigh + (kLow - kHigh) * 3 / 11, 1e-9);
  EXPECT_NEAR(w[34], kLow + (10 - 7) * (kHigh - kLow) * 3 / 11, 1e-9);  // j = 10.
  for (int t = 36; t < 40; ++t) EXPECT_DOUBLE_EQ(w[t], kHigh);
}

TEST(LmgeWeightFunctionTest, AZeroJoinCostKeepsTheWeightLow) {
  auto utterance = Units({12, 12}, {1, 0});
  LmgeWeightFunction function({kLow, kMiddle, kHigh}, false);
  ASSERT_TRUE(function.Build(30, kFrameShift, true, utterance->specifications().head()));
  const std::vector<double>& w = function.weights();
  // No join between the units: the boundary and both sides of it stay low.
  EXPECT_DOUBLE_EQ(w[12], kLow);
  EXPECT_DOUBLE_EQ(w[11], kLow);
  EXPECT_DOUBLE_EQ(w[13], kLow);
  // The last unit ramps to a join at its end although no unit follows.
  EXPECT_GT(w[23], kMiddle);
  // Diphones invert the weights.
  LmgeWeightFunction inverted({kLow, kMiddle, kHigh}, true);
  ASSERT_TRUE(inverted.Build(30, kFrameShift, true, utterance->specifications().head()));
  for (int t = 0; t < 30; ++t) EXPECT_NEAR(inverted.weights()[t], kLow + kHigh - w[t], 1e-12);
}

TEST(LmgeWeightFunctionTest, RefusesUnitsWithoutDurationAndPathsPastTheFrames) {
  auto utterance = test_support::MakeUtterance("a: a");
  LmgeWeightFunction function({kLow, kMiddle, kHigh}, false);
  EXPECT_FALSE(function.Build(10, kFrameShift, false, utterance->specifications().head()));
  auto units = Units({4});
  ASSERT_TRUE(function.Build(10, kFrameShift, false, units->specifications().head()));
  const std::vector<double> natural = function.weights();
  ASSERT_TRUE(function.SetPath({9, 0, 0}));
  EXPECT_EQ(function.weights(), (std::vector<double>{natural[9], natural[0], natural[0]}));
  EXPECT_FALSE(function.SetPath({3}));  // Three frames now.
}

}  // namespace
}  // namespace speech::fenra::hmm
