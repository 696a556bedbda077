#include "pictor/lp/driver/basis_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace optimization::trelp {
namespace {

// The power of two as frexp() and ldexp() give it, capped at the largest that a double holds.
double PlainInversePowerOfTwoNear(double magnitude) {
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return 1.0;
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return std::ldexp(1.0, std::min(-exponent, std::numeric_limits<double>::max_exponent - 1));
}

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Random bit patterns of every exponent, subnormal and infinite ones among them, and the ends of
// each range: the power read from the exponent's bits is the plain one to the bit.
TEST(InversePowerOfTwoNear, IsThePowerThatFrexpGives) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    ASSERT_EQ(BitsOf(InversePowerOfTwoNear(value)), BitsOf(PlainInversePowerOfTwoNear(value)))
        << value;
  }
  constexpr double kLimits[] = {0.0,
                                -0.0,
                                0.5,
                                0.75,
                                1.0,
                                2.0,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                0x1p1021,
                                0x1.fffffffffffffp1021,
                                0x1p1022,
                                0x1p1023,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (const double value : kLimits) {
    EXPECT_EQ(BitsOf(InversePowerOfTwoNear(value)), BitsOf(PlainInversePowerOfTwoNear(value)))
        << value;
  }
}

}  // namespace
}  // namespace optimization::trelp
