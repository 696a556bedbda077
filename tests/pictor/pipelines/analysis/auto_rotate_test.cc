#include "pictor/pipelines/analysis/auto_rotate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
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

// Stripes on an end of the range, or just past it, pile their edges up in its end bin: the photo
// is tilted by about 22.5 degrees and is straightened by the end's angle. Those further past are
// cut off wholly and suggest nothing.
TEST(AutoRotate, StraightensStripesOnEitherEndOfTheRange) {
  const struct {
    double gradient;
    float angle;
  } cases[] = {{-22.4, 22.5f}, {-22.5, 22.5f}, {-23.0, 22.5f}, {22.6, -22.3f}, {-28.0, 0.0f}};
  for (const auto& known : cases) {
    EXPECT_EQ(Angle(Stripes(known.gradient)), known.angle) << known.gradient;
  }
}

// Edges on an end of the range beside more edges well past it are the rim of those cut off there,
// and suggest nothing; beside edges inside the range they keep the end's angle.
TEST(AutoRotate, SuggestsNothingForEdgesCutOffAtAnEnd) {
  const struct {
    double rest;
    float angle;
  } cases[] = {{-35.0, 0.0f}, {45.0, 0.0f}, {0.0, 22.5f}};
  for (const auto& known : cases) {
    const ByteImage image = ByteImage(161, 123, 3).Generate([&](int x, int y, int) {
      return Wave(y < 40 ? -22.6 : known.rest, x, y);
    });
    EXPECT_EQ(Angle(image), known.angle) << known.rest;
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

// Each image stage is computed whole, row by row, before the next: the grey image with a margin of
// 4, the blur one pixel beyond the input (its rows zeroed first, each task blurring into a row of
// its own), the two derivatives and the two fourfold direction terms. Then each histogram in 8
// bands of rows, zeroed first; the scores in tasks of four bins, before and after the smoothing;
// and the coherence sums in tasks of four rows. Each request holds one spare element.
TEST(AutoRotate, RunsEachStageAsItsOwnLoopOverItsOwnBuffer) {
  const struct {
    int width, height, bands;
  } cases[] = {{46, 63, 9}, {30, 16, 8}, {20, 5, 5}, {7, 3, 3}};
  for (const auto& known : cases) {
    const size_t w = known.width;
    const size_t h = known.height;
    std::vector<size_t> requests = {(w + 8) * (h + 8) * 4 + 4, (w + 2) * (h + 2) * 4 + 4};
    requests.insert(requests.end(), h + 2, (w + 8) * 4 + 4);
    requests.insert(requests.end(), 4, w * h * 4 + 4);
    requests.insert(requests.end(), 2, (known.bands + 1) * 3600);
    requests.insert(requests.end(), 3, std::max<size_t>(h, 4) * 4 + 4);
    const int rows = known.height;
    const int row_groups = (rows + 3) / 4;
    const std::vector<int> tasks = {
        rows + 8,    rows + 2,    rows + 2,    rows, rows, rows,       rows,       known.bands,
        known.bands, known.bands, known.bands, 225,  225,  row_groups, row_groups, row_groups};

    const ByteImage image = ByteImage(known.width, known.height, 3).Generate([](int x, int y, int) {
      return Wave(-12.05, x, y);
    });
    const AllocationWatch allocations;
    const LoopWatch loops;
    Angle(image);
    EXPECT_THAT(allocations.requested_bytes(), ::testing::ElementsAreArray(requests))
        << known.width << " x " << known.height;
    EXPECT_THAT(loops.task_counts(), ::testing::ElementsAreArray(tasks))
        << known.width << " x " << known.height;
  }
}

}  // namespace
}  // namespace pictor::pipelines
