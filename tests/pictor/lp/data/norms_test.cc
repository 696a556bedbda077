#include "pictor/lp/data/norms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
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

// Terms of every size, and the edges of the doubles: 0 either way, subnormal, near the smallest
// products whose error keeps its digits, near the largest factors that split, and endless.
double EdgeOrRandomTerm(std::mt19937_64& random) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  static const double kEdges[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  5e-324,
                                  std::numeric_limits<double>::min(),
                                  0x1p-860,
                                  0x1.fffffffffffffp-861,
                                  1.3e-259,
                                  0x1p995,
                                  0x1.0000000000001p995,
                                  0x1p996,
                                  0x1p1000,
                                  std::numeric_limits<double>::max(),
                                  kInfinity,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  1.0 / 3.0,
                                  1e300};
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  const double sign = random() % 2 == 0 ? 1.0 : -1.0;
  switch (random() % 4) {
    case 0:
      return sign * kEdges[random() % std::size(kEdges)];
    case 1:
      return sign * std::ldexp(mantissa(random), static_cast<int>(random() % 2150) - 1075);
    case 2:
      // Factors whose products lie near the ends of the fused multiply-add's range.
      return sign * std::ldexp(mantissa(random), static_cast<int>(random() % 60) + 970);
    default:
      return sign * std::ldexp(mantissa(random), static_cast<int>(random() % 60) - 890);
  }
}

// Dekker's product by halves, as the sum takes the error of a product where no fused
// multiply-add is used.
double ErrorByHalves(double a, double b) {
  const auto split = [](double x) {
    const double scaled = 134217729.0 * x;
    return scaled - (scaled - x);
  };
  const double product = a * b;
  const double a_high = split(a), b_high = split(b);
  const double a_low = a - a_high, b_low = b - b_high;
  return ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

// Wherever the halves of a product's factors are doubles, the low part that a product leaves in a
// sum of its own is the halves' error to the bit (on the processors where it comes from a fused
// multiply-add, and where a factor of 0 adds nothing), and the product is no doubt. A factor of 0
// beside an endless or no number makes the sum no number, as 0 times it is.
TEST(ExactishSum, ProductsLeaveTheErrorOfTheirHalves) {
  std::mt19937_64 random(31);
  int compared = 0;
  for (int pair = 0; pair < 400000; ++pair) {
    const double a = EdgeOrRandomTerm(random);
    const double b = EdgeOrRandomTerm(random);
    const double product = a * b;
    ExactishSum sum;
    sum.AddProduct(a, b);
    if (std::isnan(product)) {
      EXPECT_TRUE(std::isnan(sum.value())) << a << " " << b;
      continue;
    }
    if (!std::isfinite(product) || !(std::abs(a) < 0x1p996) || !(std::abs(b) < 0x1p996)) continue;
    ++compared;
    ASSERT_EQ(BitsOf(sum.ValueLess(product)), BitsOf(0.0 + ErrorByHalves(a, b)))
        << std::hexfloat << a << " " << b;
    ASSERT_EQ(sum.doubt(), 0.0) << std::hexfloat << a << " " << b;
  }
  EXPECT_GT(compared, 100000);
  ExactishSum sum;
  sum.Add(1.0);
  sum.AddProduct(0.0, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(sum.value()));
}

// A sum that keeps its value alone takes the same way through every term: its value, and its
// parts, are those of the sum that keeps its rounding, to the bit, also once it goes on from one.
TEST(ExactishSum, TheValueAloneIsTheSumsValue) {
  std::mt19937_64 random(37);
  for (int run = 0; run < 20000; ++run) {
    ExactishSum sum;
    ExactishValue value;
    std::optional<ExactishValue> from_sum;
    for (int term = 0; term < 8; ++term) {
      const double a = EdgeOrRandomTerm(random);
      const double b = EdgeOrRandomTerm(random);
      const double c = EdgeOrRandomTerm(random);
      switch (random() % 3) {
        case 0:
          sum.Add(a);
          value.Add(a);
          if (from_sum) from_sum->Add(a);
          break;
        case 1:
          sum.AddProduct(a, b);
          value.AddProduct(a, b);
          if (from_sum) from_sum->AddProduct(a, b);
          break;
        default:
          sum.AddProduct(a, b, c);
          value.AddProduct(a, b, c);
          if (from_sum) from_sum->AddProduct(a, b, c);
      }
      if (term == 3) from_sum.emplace(sum);
      for (const ExactishValue* alone : {&value, from_sum ? &*from_sum : &value}) {
        const auto same = [](double x, double y) {
          return BitsOf(x) == BitsOf(y) || (std::isnan(x) && std::isnan(y));
        };
        ASSERT_TRUE(same(alone->value(), sum.value())) << run << " " << term;
        ASSERT_TRUE(same(alone->ValueLess(sum.value()), sum.ValueLess(sum.value())))
            << run << " " << term;
      }
    }
  }
}

// What only a sum that keeps its rounding knows, a sum of the value alone does not answer: its
// doubt or distance would read 0, as if exact. Nor does a value alone turn into a sum that keeps
// rounding it never kept.
template <typename Sum, typename = void>
struct AnswersDoubt : std::false_type {};
template <typename Sum>
struct AnswersDoubt<Sum, std::void_t<decltype(std::declval<const Sum&>().doubt())>>
    : std::true_type {};
template <typename Sum, typename = void>
struct AnswersRounding : std::false_type {};
template <typename Sum>
struct AnswersRounding<Sum, std::void_t<decltype(std::declval<const Sum&>().rounding())>>
    : std::true_type {};
template <typename Sum, typename = void>
struct AnswersLost : std::false_type {};
template <typename Sum>
struct AnswersLost<Sum, std::void_t<decltype(std::declval<const Sum&>().lost())>> : std::true_type {
};
template <typename Sum, typename = void>
struct AnswersLargestDouble : std::false_type {};
template <typename Sum>
struct AnswersLargestDouble<
    Sum, std::void_t<decltype(std::declval<const Sum&>().MayPassLargestDouble())>>
    : std::true_type {};
template <typename Sum, typename = void>
struct AnswersDistance : std::false_type {};
template <typename Sum>
struct AnswersDistance<Sum, std::void_t<decltype(std::declval<const Sum&>().DistanceFrom(0.0))>>
    : std::true_type {};

TEST(ExactishSum, TheValueAloneClaimsNoRounding) {
  static_assert(AnswersDoubt<ExactishSum>::value && !AnswersDoubt<ExactishValue>::value);
  static_assert(AnswersRounding<ExactishSum>::value && !AnswersRounding<ExactishValue>::value);
  static_assert(AnswersLost<ExactishSum>::value && !AnswersLost<ExactishValue>::value);
  static_assert(AnswersLargestDouble<ExactishSum>::value &&
                !AnswersLargestDouble<ExactishValue>::value);
  static_assert(AnswersDistance<ExactishSum>::value && !AnswersDistance<ExactishValue>::value);
  static_assert(std::is_constructible_v<ExactishValue, const ExactishSum&>);
  static_assert(!std::is_constructible_v<ExactishSum, const ExactishValue&>);
  ExactishSum sum;
  sum.AddProduct(0.1, 0.3);
  EXPECT_EQ(ExactishValue(sum).value(), sum.value());
}

}  // namespace
}  // namespace optimization::trelp
