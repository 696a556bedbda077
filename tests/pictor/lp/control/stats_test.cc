#include "pictor/lp/control/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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

// Each unit's figure is the seconds times its count per second, or the seconds over its length:
// 1245 us prints as 1.25 ms and 1.285 us as 1.28 us, where dividing by 1e-3 or 1e-6 gives 1.24
// and 1.29.
TEST(TimeDistribution, PrintsEachTimeInItsLargestUnit) {
  const struct {
    double microseconds;
    const char* text;
  } kCases[] = {
      {7.2e9, "2.00h"}, {9e7, "1.50m"},    {2.5e6, "2.50s"}, {999500, "1.00s"},  {1245, "1.25ms"},
      {1485, "1.49ms"}, {1.285, "1.28us"}, {1.5, "1.50us"},  {0.25, "250.00ns"},
  };
  for (const auto& [microseconds, text] : kCases) {
    StatGroup group("Times");
    TimeDistribution time("time", &group);
    time.Add(microseconds);
    const std::string value = time.ValueText();
    EXPECT_NE(value.find(std::string("[") + std::string(8 - std::string(text).size(), ' ') + text),
              std::string::npos)
        << microseconds << ": " << value;
  }
}

}  // namespace
}  // namespace optimization
