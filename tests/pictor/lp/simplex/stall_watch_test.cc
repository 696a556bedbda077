#include "pictor/lp/simplex/stall_watch.h"

#include <gtest/gtest.h>

namespace optimization::trelp {
namespace {

// A program of 10 rows and 20 columns gives 1060 iterations of patience.
constexpr int64_t kPatience = 1060;

StallWatch Started(int64_t iteration = 0) {
  StallWatch watch;
  watch.Start(10, 20, iteration);
  return watch;
}

TEST(StallWatch, SteadyProgressNeverStalls) {
  StallWatch watch = Started();
  double objective = 1e6;
  for (int64_t iteration = 0; iteration < 50 * kPatience; iteration += 100) {
    ASSERT_FALSE(watch.Stalled(objective, iteration)) << iteration;
    objective -= 1.0;
  }
}

// Each step is below the threshold, but what they add up to counts.
TEST(StallWatch, SmallStepsCountTogether) {
  StallWatch watch = Started();
  double objective = 1.0;
  for (int64_t iteration = 0; iteration < 50 * kPatience; iteration += 100) {
    ASSERT_FALSE(watch.Stalled(objective, iteration)) << iteration;
    objective -= 0.1 * StallWatch::kRelativeProgress;
  }
}

TEST(StallWatch, AFlatOrRisingObjectiveStallsAfterThePatience) {
  for (const double rise : {0.0, 1.0}) {
    StallWatch watch = Started(500);
    double objective = -3.0;
    EXPECT_FALSE(watch.Stalled(objective, 500));
    EXPECT_FALSE(watch.Stalled(objective += rise, 500 + kPatience));
    EXPECT_TRUE(watch.Stalled(objective += rise, 501 + kPatience)) << rise;
  }
}

// After a change of costs, the objective may have to fall from a little above the best so far.
TEST(StallWatch, ForgivingWatchesAfresh) {
  StallWatch watch = Started();
  EXPECT_FALSE(watch.Stalled(0.0, 0));
  ASSERT_TRUE(watch.Stalled(0.0, kPatience + 1));
  watch.Forgive(kPatience + 1);
  double objective = 0.5;
  for (int64_t iteration = kPatience + 1; iteration < 20 * kPatience; iteration += 100) {
    objective -= 1e-3;
    ASSERT_FALSE(watch.Stalled(objective, iteration)) << iteration;
  }
  EXPECT_TRUE(watch.Stalled(objective, 22 * kPatience));
}

}  // namespace
}  // namespace optimization::trelp
