#include "pictor/lp/data/exact_product_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kSmallest = std::numeric_limits<double>::denorm_min();

// The exact rounding error of a * b by Dekker's halves, for products far from overflow and
// underflow: a * b == fl(a * b) + error, exactly.
double ProductError(double a, double b) {
  const auto split = [](double x) {
    const double scaled = 134217729.0 * x;
    return scaled - (scaled - x);
  };
  const double a_high = split(a), b_high = split(b);
  const double a_low = a - a_high, b_low = b - b_high;
  const double product = a * b;
  return ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

struct Term {
  double a, b, c;  // c of 1 for a product of two
};

int SignOf(const std::vector<Term>& terms) {
  ExactProductSum sum;
  for (const Term& term : terms) {
    if (term.c == 1.0) {
      sum.AddProduct(term.a, term.b);
    } else {
      sum.AddProduct(term.a, term.b, term.c);
    }
  }
  return sum.Sign();
}

TEST(ExactProductSum, SignsOfSumsThatCancelFarBelowTheirTerms) {
  const double third = 1.0 / 3.0;
  const struct {
    const char* name;
    std::vector<Term> terms;
    int sign;
  } cases[] = {
      {"empty", {}, 0},
      {"a product of 0", {{0.0, kLargest, 1.0}}, 0},
      // fl(0.1) * 3 is 0.30000000000000001665..., fl(0.3) is 0.29999999999999998889...
      {"0.1 times 3 less 0.3", {{0.1, 3.0, 1.0}, {-0.3, 1.0, 1.0}}, 1},
      // fl(1/3) is below a third, so three of them fall short of 1 by 2^-54.
      {"three thirds less 1", {{third, 3.0, 1.0}, {-1.0, 1.0, 1.0}}, -1},
      {"the largest cubed cancels, the smallest cubed is left",
       {{kLargest, kLargest, kLargest},
        {-kLargest, kLargest, kLargest},
        {kSmallest, kSmallest, kSmallest}},
       1},
      {"and of the other sign",
       {{kLargest, kLargest, kLargest},
        {-kSmallest, kSmallest, kSmallest},
        {kLargest, -kLargest, kLargest}},
       -1},
      {"the smallest cubed against twice the smallest cubed",
       {{kSmallest, kSmallest, kSmallest}, {-2 * kSmallest, kSmallest, kSmallest}},
       -1},
      {"a product of two that equals one of three", {{0.75, 1e300, 1.0}, {-1.5, 0.5, 1e300}}, 0},
      {"1e-200 cubed beside 1 - 1",
       {{1.0, 1.0, 1.0}, {1e-200, 1e-200, 1e-200}, {-1.0, 1.0, 1.0}},
       1},
  };
  for (const auto& c : cases) EXPECT_EQ(SignOf(c.terms), c.sign) << c.name;
}

// A product less its rounded value less its rounding error is exactly 0, however the terms come;
// a smallest double cubed beside them decides the sign.
TEST(ExactProductSum, ProductsLessTheirRoundedValueAndErrorLeaveExactlyNothing) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> fraction(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-400, 400);
  for (int trial = 0; trial < 500; ++trial) {
    ExactProductSum sum;
    for (int term = 0; term < 8; ++term) {
      const double a = std::ldexp(fraction(random), exponent(random));
      const double b = std::ldexp(fraction(random), exponent(random));
      sum.AddProduct(a, b);
      sum.AddProduct(-(a * b), 1.0);
      sum.AddProduct(-ProductError(a, b), 1.0);
    }
    ExactProductSum above = sum, below = sum;
    EXPECT_EQ(sum.Sign(), 0) << trial;
    above.AddProduct(kSmallest, kSmallest, kSmallest);
    below.AddProduct(-kSmallest, kSmallest, kSmallest);
    EXPECT_EQ(above.Sign(), 1) << trial;
    EXPECT_EQ(below.Sign(), -1) << trial;
  }
}

// A sum's parts, each a double, add up to it exactly: the sum less its parts is exactly 0, their
// signs are the sum's, and a sum with bits below the smallest double or past the largest has none.
TEST(ExactProductSum, PartsAddUpToTheSumExactly) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> fraction(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int trial = 0; trial < 500; ++trial) {
    ExactProductSum sum;
    for (int term = 0; term < 1 + trial % 6; ++term) {
      sum.AddProduct(std::ldexp(fraction(random), exponent(random)),
                     std::ldexp(fraction(random), exponent(random)));
    }
    std::vector<double> parts;
    ASSERT_TRUE(sum.Parts(parts)) << trial;
    const int sign = sum.Sign();
    for (const double part : parts) {
      EXPECT_EQ(part > 0.0 ? 1 : -1, sign) << trial;
      sum.AddProduct(-part, 1.0);
    }
    EXPECT_EQ(sum.Sign(), 0) << trial;
  }
  ExactProductSum nothing;
  std::vector<double> parts = {1.0};
  EXPECT_TRUE(nothing.Parts(parts));
  EXPECT_TRUE(parts.empty());
  ExactProductSum tiny;
  tiny.AddProduct(kSmallest, 0.5);
  EXPECT_FALSE(tiny.Parts(parts));
  ExactProductSum huge;
  huge.AddProduct(kLargest, 2.0);
  EXPECT_FALSE(huge.Parts(parts));
  ExactProductSum undecided;
  undecided.AddProduct(std::nan(""), 1.0);
  EXPECT_FALSE(undecided.Parts(parts));
}

TEST(ExactProductSum, TermsThatAreNoNumbersLeaveTheSumUndecidedUntilCleared) {
  ExactProductSum sum;
  sum.AddProduct(1.0, 2.0);
  sum.AddProduct(std::numeric_limits<double>::infinity(), 0.0);
  EXPECT_FALSE(sum.decided());
  EXPECT_EQ(sum.Sign(), 0);
  sum.Clear();
  sum.AddProduct(1.0, std::nan(""), 1.0);
  EXPECT_FALSE(sum.decided());
  sum.Clear();
  sum.AddProduct(-1.0, 2.0);
  EXPECT_TRUE(sum.decided());
  EXPECT_EQ(sum.Sign(), -1);
}

}  // namespace
}  // namespace optimization::trelp
