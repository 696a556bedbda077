#include "pictor/lp/control/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace optimization {
namespace {

TEST(DistributionStat, SummarisesItsSamplesFromTheFirstOn) {
  StatGroup group("Group");
  RatioDistribution ratio("ratio", &group);
  DoubleDistribution spread("spread", &group);
  IntegerDistribution counts("counts", &group);
  EXPECT_EQ(group.Text(), "");

  for (const double value : {1.0, 2.0, 3.0}) spread.Add(value);
  EXPECT_EQ(spread.Sum(), 6.0);
  EXPECT_EQ(spread.Average(), 2.0);
  EXPECT_EQ(spread.Min(), 1.0);
  EXPECT_EQ(spread.Max(), 3.0);
  EXPECT_DOUBLE_EQ(spread.StdDeviation(), std::sqrt(2.0 / 3.0));

  ratio.Add(0.5);
  EXPECT_EQ(ratio.ValueText(), "       1 [  50.00%,   50.00%]   50.00%    0.00%\n");

  // An infinite first sample has no spread yet.
  counts.Add(std::numeric_limits<double>::infinity());
  EXPECT_EQ(counts.StdDeviation(), 0.0);
  EXPECT_EQ(counts.Average(), std::numeric_limits<double>::infinity());

  counts.Reset();
  EXPECT_FALSE(counts.WorthPrinting());
}

}  // namespace
}  // namespace optimization
