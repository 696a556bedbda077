#include <gtest/gtest.h>

#include <cmath>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

TEST(Blends, RoundToNearest) {
  for (int a = 0; a < 256; a += 5) {
    for (int b = 0; b < 256; b += 3) {
      for (int w : kByteValues) ASSERT_EQ(lerp8(a, b, w), PlainBlend(a, b, w));
      for (int w : {0, 2313, 33924, 65535}) {
        ASSERT_EQ(signed_lerp16(-a, b, w), std::lround((-a * (65535.0 - w) + b * w) / 65535));
      }
    }
  }
}

TEST(Elementary, StaysCloseToTheLibraryFunctions) {
  for (double x = 1e-6; x < 50; x *= 1.07) {
    const float value = static_cast<float>(x);
    EXPECT_NEAR(Log(value), std::log(x), 2e-6);
    EXPECT_NEAR(Exp(-value) / std::exp(-double{value}), 1, 3e-7);
    EXPECT_NEAR(FastPow(value, 2.4f, 3.4624681f) / std::pow(x, 2.4), 1, 1e-4);
  }
}

TEST(Elementary, HandlesTheEndsOfItsRange) {
  EXPECT_EQ(Log(0), -INFINITY);
  EXPECT_TRUE(std::isnan(Log(-1)));
  EXPECT_EQ(Exp(-88), 0);
  EXPECT_EQ(Exp(89), INFINITY);
  EXPECT_EQ(Exp(INFINITY), INFINITY);
  EXPECT_EQ(Pow(0, 2), 0);
  EXPECT_EQ(Pow(0.001f, 0.5f), 0.0316227749f);
}

}  // namespace
}  // namespace pictor::pipelines
