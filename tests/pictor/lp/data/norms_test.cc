#include "pictor/lp/data/norms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Everything that a sum shows, to the bit.
void ExpectSameSums(const ExactishSum& a, const ExactishSum& b, int term) {
  EXPECT_EQ(BitsOf(a.value()), BitsOf(b.value())) << term;
  EXPECT_EQ(BitsOf(a.rounding()), BitsOf(b.rounding())) << term;
  EXPECT_EQ(BitsOf(a.doubt()), BitsOf(b.doubt())) << term;
  EXPECT_EQ(BitsOf(a.lost()), BitsOf(b.lost())) << term;
  EXPECT_EQ(BitsOf(a.ValueLess(1.0)), BitsOf(b.ValueLess(1.0))) << term;
  EXPECT_EQ(a.MayPassLargestDouble(), b.MayPassLargestDouble()) << term;
}

// A factor of 1 or -1 takes a shorter way through AddProduct(); the same product with the factor
// second takes the full one, and both must leave every part of the sum alike: over terms of every
// size, near the smallest and largest doubles, 0, subnormal and endless.
TEST(ExactishSum, UnitFactorsSumAsTheFullProductDoes) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kMin = std::numeric_limits<double>::min();
  const std::vector<double> edges = {0.0,
                                     -0.0,
                                     kMax,
                                     -kMax,
                                     1.3e-259,
                                     -1.3e-259,
                                     1.2e-259,
                                     kMin,
                                     kMin / 8.0,
                                     5e-324,
                                     1.35e300,
                                     -1.3e300,
                                     1e300,
                                     3.0,
                                     1.0 / 3.0,
                                     1e-17,
                                     std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  for (int run = 0; run < 200; ++run) {
    ExactishSum shortened;
    ExactishSum full;
    for (int term = 0; term < 40; ++term) {
      const double b = term % 5 == 0
                           ? edges[random() % edges.size()]
                           : std::ldexp(mantissa(random), exponent(random) / (run % 4 + 1));
      const double unit = random() % 2 == 0 ? 1.0 : -1.0;
      if (b == 1.0 || b == -1.0) continue;
      shortened.AddProduct(unit, b);
      full.AddProduct(b, unit);
      ExpectSameSums(shortened, full, term);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
