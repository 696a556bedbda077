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

// The direction that the blurred Sobel derivatives give the wave. For a single plane wave they are
// in the same ratio at every pixel: the blur scales both alike, and each derivative is the wave's
// phase term times 2 sin(u) (2 + 2 cos(v)), u along it and v across it, in radians per pixel.
double SobelDegrees(double degrees) {
  const double u = std::cos(degrees * M_PI / 180) / 3;
  const double v = std::sin(degrees * M_PI / 180) / 3;
  return std::atan2(std::sin(v) * (1 + std::cos(u)), std::sin(u) * (1 + std::cos(v))) * 180 / M_PI;
}

// The straightening angle for gradients `degrees` off the x axis: four times the angle, in 900 bins
// over a full turn from -90 degrees, and each bin 0.1 degree of tilt. Also where in its bin the
// angle falls, 0 ... 1.
std::pair<float, double> ExpectedAngle(double degrees) {
  const double fourfold = std::remainder(4 * degrees, 360);
  const double bins = (fourfold + 90) * 900 / 360;
  return {(static_cast<float>(std::floor(bins)) * -0.4f + 90) * 0.25f, bins - std::floor(bins)};
}

TEST(AutoRotate, UndoesTheTiltOfStripesNearEitherAxis) {
  for (double gradient : {5.1, -12.05, 97.0, 70.0, 1.55, -21.0}) {
    const auto [expected, place_in_bin] = ExpectedAngle(SobelDegrees(gradient));
    // Away from the bin's ends, so that the rounding of the pixels cannot move it.
    ASSERT_GT(place_in_bin, 0.2) << gradient;
    ASSERT_LT(place_in_bin, 0.8) << gradient;
    EXPECT_EQ(Angle(Stripes(gradient)), expected) << gradient;
  }
}

TEST(AutoRotate, TrustsVerticalEdgesMore) {
  const ByteImage both =
      ByteImage(160, 120).Generate([](int x, int y, int) { return Wave(y < 60 ? 4 : 100, x, y); });
  EXPECT_EQ(Angle(both), ExpectedAngle(SobelDegrees(4)).first);
}

// A strip of a very flat photo, fewer than 8 rows, is measured too; its edges lose some of their
// tilt to the repeated rows above and below it.
TEST(AutoRotate, MeasuresStripsOfFewerThanEightRows) {
  for (int rows = 1; rows < 8; ++rows) {
    const float angle = Angle(
        ByteImage(400, rows, 3).Generate([](int x, int y, int) { return Wave(-12.05, x, y); }));
    EXPECT_GE(angle, 0) << rows;
    EXPECT_LE(angle, ExpectedAngle(SobelDegrees(-12.05)).first) << rows;
    if (rows >= 6) {
      EXPECT_GT(angle, 11) << rows;
    }
  }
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
