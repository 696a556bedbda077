#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace speech::fenra {
namespace {

TEST(FastMath, FollowsTheLibraryFunctions) {
  FastMathFunctions<float> math;
  for (const float x : {0.0f, 0.5f, -1.2f, 3.0f, 40.0f, -100.0f}) {
    EXPECT_NEAR(math.Cos(x), std::cos(x), 1e-5) << x;
    EXPECT_NEAR(math.Sin(x), std::sin(x), 1e-5) << x;
  }
  for (const float x : {-29.0f, -3.0f, 0.0f, 0.7f, 10.0f, 60.0f}) {
    EXPECT_NEAR(math.Exp(x) / std::exp(x), 1, 1e-4) << x;
  }
  EXPECT_EQ(math.Exp(-31), 0);
  EXPECT_EQ(FastExp2(0), 1);
  EXPECT_EQ(FastExp2(1), 2);
  EXPECT_EQ(FastExp2(-1), 0.5f);
  // Beyond the float range the bit trick would wrap round to a wrong power.
  EXPECT_EQ(math.Exp(100), std::numeric_limits<float>::max());
  // Between 128 and 129 the sum still fits, but its exponent field would read as a NaN.
  EXPECT_EQ(FastExp2(128.5f), std::numeric_limits<float>::max());
  EXPECT_EQ(FastExp2(std::nanf("")), 0);
  for (int i = 0; i < 1000; ++i) {
    const float r = math.UniformRandom();
    ASSERT_TRUE(r >= -1 && r <= 1);
  }
}

}  // namespace
}  // namespace speech::fenra
