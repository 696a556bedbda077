#include "pictor/pipelines/analysis/auto_rotate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

float Angle(ByteImage image) {
  TestImage<float> angle = TestImage<float>(2, 3).MoveTo(-1, 4).Fill(99);
  EXPECT_EQ(auto_rotate_no_resampling(image.buffer(), angle.buffer()), 0);
  EXPECT_THAT(angle.pixels(), ::testing::Each(angle(-1, 4)));
  return angle(-1, 4);
}

// A wave whose gradient points `degrees` from the x axis.
double Wave(double degrees, int x, int y) {
  const double angle = degrees * M_PI / 180;
  return 128 + 120 * std::sin((x * std::cos(angle) + y * std::sin(angle)) / 3);
}

ByteImage Stripes(double degrees) {
  return ByteImage(161, 123, 3).Generate([=](int x, int y, int) { return Wave(degrees, x, y); });
}

TEST(AutoRotate, UndoesTheTiltOfStripesNearEitherAxis) {
  for (auto [gradient, expected] : {std::pair{5, -5}, {-12, 12}, {97, -7}, {70, 20}}) {
    EXPECT_NEAR(Angle(Stripes(gradient)), expected, 0.25) << gradient;
  }
}

TEST(AutoRotate, TrustsVerticalEdgesMore) {
  const ByteImage both =
      ByteImage(160, 120).Generate([](int x, int y, int) { return Wave(y < 60 ? 4 : 100, x, y); });
  EXPECT_NEAR(Angle(both), -4, 0.25);
}

TEST(AutoRotate, SuggestsNothingWithoutADominantDirection) {
  EXPECT_EQ(Angle(ByteImage(1, 8, 3).Fill(90)), 0);
  EXPECT_EQ(Angle(Stripes(45)), 0);
  EXPECT_EQ(Angle(ByteImage(120, 120).Generate([](int x, int y, int) {
              return 128 + 120 * std::sin(std::hypot(x - 60, y - 60) / 3);
            })),
            0);
}

}  // namespace
}  // namespace pictor::pipelines
