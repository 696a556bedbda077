#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "pictor/face_toolkit/eim/filter_warp.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using testing::ElementsAre;
using ByteRows = std::vector<std::vector<uint8_t>>;

ets_Float2DAlt Alt(float m00, float m01, float m10, float m11, float tx, float ty) {
  ets_Float2DMat mat;
  mat.m[0][0] = m00;
  mat.m[0][1] = m01;
  mat.m[1][0] = m10;
  mat.m[1][1] = m11;
  return {ets_Float2DVec(tx, ty), mat};
}

// The bilinear sample in double precision, positions outside taking the nearest edge.
double Reference(const eim_ByteImage& source, double sx, double sy) {
  const double x = std::clamp(sx, 0.0, source.width() - 1.0);
  const double y = std::clamp(sy, 0.0, source.height() - 1.0);
  const int x0 = std::min(static_cast<int>(x), source.width() - 1);
  const int y0 = std::min(static_cast<int>(y), source.height() - 1);
  const int x1 = std::min(x0 + 1, source.width() - 1);
  const int y1 = std::min(y0 + 1, source.height() - 1);
  const double fx = x - x0;
  const double fy = y - y0;
  return (1 - fy) * ((1 - fx) * source.at(x0, y0) + fx * source.at(x1, y0)) +
         fy * ((1 - fx) * source.at(x0, y1) + fx * source.at(x1, y1));
}

TEST(Warp, ReproducesTheSourceUnderTheIdentity) {
  const eim_ByteImage source = RandomByteImage(37, 23, 1);
  eim_ByteImage warped;
  warped.warp(source, ets_Float2DAlt::identity(), 37, 23);
  EXPECT_EQ(warped, static_cast<const eim_Image&>(source));
  eim_filterWarp(warped, source, ets_Float2DAlt::identity(), 37, 23, 1.0f, true);
  EXPECT_EQ(warped, static_cast<const eim_Image&>(source));
  eim_filterWarp(warped, source, ets_Float2DAlt::identity(), 37, 23, 0, false);
  EXPECT_EQ(warped, static_cast<const eim_Image&>(source));
  warped.rotate(source, 0, 5, 5);
  EXPECT_EQ(warped, static_cast<const eim_Image&>(source));
}

TEST(Warp, AveragesNeighboursUnderAHalfPixelShift) {
  const auto source = ImageOf<eim_ByteImage>({{0, 3, 10, 20}});
  eim_ByteImage warped;
  warped.warp(source, Alt(1, 0, 0, 1, -0.5f, 0), 4, 1);
  // 1.5 rounds to 2, 6.5 to 6 and 15 stays; the last column repeats the edge.
  EXPECT_THAT(RowsOf(warped), ElementsAre(ElementsAre(2, 6, 15, 20)));

  eim_ByteImage singular;
  singular.warp(source, Alt(0, 0, 0, 0, 3, 3), 2, 2);
  EXPECT_EQ(RowsOf(singular), (ByteRows{{0, 0}, {0, 0}}));
  EXPECT_TOOLKIT_ERROR(singular.warp(eim_FloatImage(), ets_Float2DAlt::identity(), 1, 1),
                       "warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
}

TEST(FilterWarp, StaysWithinOneLevelOfADoublePrecisionWarp) {
  std::minstd_rand random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  const eim_ByteImage source = RandomByteImage(61, 47, 3);
  for (int trial = 0; trial < 40; ++trial) {
    const float angle = unit(random) * 3.2f;
    const float scale = 0.7f + 0.6f * (unit(random) + 1);
    const ets_Float2DAlt alt =
        Alt(scale * std::cos(angle), -scale * std::sin(angle), scale * std::sin(angle),
            scale * std::cos(angle), 30 * unit(random), 30 * unit(random));
    ets_Float2DAlt inverse = alt;
    inverse.invert();
    eim_ByteImage warped;
    eim_filterWarp(warped, source, alt, 40, 30, 0, true);
    int worst = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const double sx =
            inverse.vec.x + double{inverse.mat.m[0][0]} * x + double{inverse.mat.m[0][1]} * y;
        const double sy =
            inverse.vec.y + double{inverse.mat.m[1][0]} * x + double{inverse.mat.m[1][1]} * y;
        worst = std::max(worst, std::abs(warped.at(x, y) -
                                         static_cast<int>(std::lround(Reference(source, sx, sy)))));
      }
    }
    EXPECT_LE(worst, 1) << "trial " << trial;
  }
}

TEST(FilterWarp, ShrinksThroughABoxFilteredPyramid) {
  // Shrinking by 4 with threshold 1 samples the second level: 4 x 4 blocks averaged.
  eim_ByteImage source;
  source.size(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) source.at(x, y) = static_cast<uint8_t>((x + y) % 2 == 0 ? 200 : 0);
  }
  eim_ByteImage warped;
  ebs_ByteArr buffer;
  eim_filterWarpInterpolation(warped, source, Alt(0.25f, 0, 0, 0.25f, 0, 0), 8, 8, buffer, 1.0f);
  EXPECT_EQ(buffer.size(), 16 * 16);
  EXPECT_EQ(RowsOf(warped), ByteRows(8, std::vector<uint8_t>(8, 100)));
  eim_filterWarpInterpolation(warped, source, Alt(0.25f, 0, 0, 0.25f, 0, 0), 8, 8, buffer, 0);
  EXPECT_NE(RowsOf(warped), ByteRows(8, std::vector<uint8_t>(8, 100)));  // aliased
}

TEST(FilterWarp, HandlesDegenerateSourcesAndLimits) {
  eim_ByteImage warped;
  eim_filterWarp(warped, ImageOf<eim_ByteImage>({{77}}), Alt(2, 1, 0, 3, 5, 1), 3, 2, 1.0f, true);
  EXPECT_EQ(RowsOf(warped), ByteRows(2, {77, 77, 77}));
  eim_filterWarp(warped, ImageOf<eim_ByteImage>({{7, 9}}), Alt(0, 0, 0, 0, 0, 0), 2, 1, 1.0f, true);
  EXPECT_EQ(RowsOf(warped), ByteRows(1, {0, 0}));
  eim_ByteImage same = RandomByteImage(9, 9, 2);
  const eim_ByteImage before = same;
  eim_filterWarp(same, same, Alt(1, 0, 0, 1, 1, 0), 9, 9, 0, false);
  EXPECT_EQ(same.at(5, 5), before.at(4, 5));

  eim_ByteImage wide;
  wide.size(32769, 1);
  EXPECT_TOOLKIT_ERROR(eim_filterWarp(warped, wide, ets_Float2DAlt::identity(), 1, 1, 0, true),
                       "srcImageA.width() (32769) > 32768");
  EXPECT_TOOLKIT_ERROR(eim_filterWarp(warped, same, ets_Float2DAlt::identity(), 1, 40000, 0, true),
                       "heightA (40000) > 32768");
}

TEST(Rotate, WrapsAroundInBothDirections) {
  const eim_ByteImage source = RandomByteImage(7, 3, 5);
  eim_ByteImage turned;
  turned.rotate(source, 3.14159265f / 2, 1, 1);
  EXPECT_EQ(turned.width(), 7);
  EXPECT_EQ(turned.height(), 3);
  // Pixel (j, i) samples (1 + 1 - i, j - 1 + 1) wrapped: (2 - i, j) modulo the size.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 7; ++j) {
      const int x = ((2 - i) % 7 + 7) % 7;
      const int y = j % 3;
      EXPECT_NEAR(turned.at(j, i), source.at(x, y), 1) << j << ", " << i;
    }
  }
}

TEST(Rescale, HalvesBeforeSamplingAndReportsTheSectionUsed) {
  eim_ByteImage large = RandomByteImage(640, 480, 9);
  eim_ByteImage small;
  EXPECT_EQ(small.rescale(large, 100, 100), ets_IntRect(0, 0, 640, 480));
  EXPECT_EQ(small.width(), 100);

  const eim_ByteImage odd = RandomByteImage(101, 10, 4);
  EXPECT_EQ(small.rescale(odd, 50, 10), ets_IntRect(0, 0, 100, 10));
  for (int x = 0; x < 50; ++x)
    EXPECT_EQ(small.at(x, 3), (odd.at(2 * x, 3) + odd.at(2 * x + 1, 3) + 1) >> 1);

  // A section of one pixel spreads that pixel; an empty one gives zeros; no size gives none.
  EXPECT_EQ(small.rescale(odd, ets_IntRect(4, 4, 5, 5), 3, 2), ets_IntRect(4, 4, 5, 5));
  EXPECT_EQ(RowsOf(small), ByteRows(2, std::vector<uint8_t>(3, odd.at(4, 4))));
  small.rescale(odd, ets_IntRect(4, 4, 4, 9), 2, 2);
  EXPECT_EQ(RowsOf(small), ByteRows(2, {0, 0}));
  small.rescale(odd, 0, 5);
  EXPECT_EQ(small.size(), 0);

  eim_FloatImage floats;
  floats = ImageOf<eim_ByteImage>({{0, 10}, {20, 30}});
  eim_FloatImage grown;
  grown.rescale(floats, 3, 3);
  EXPECT_EQ(RowsOf(grown),
            (std::vector<std::vector<float>>{{0, 5, 10}, {10, 15, 20}, {20, 25, 30}}));
}

// Copies of an image that has rescaled rescale on their own: two threads, each with its own copy,
// halve sources of different sizes without meeting in a scratch image they share.
TEST(Rescale, CopiesRescaleIndependentlyOnTwoThreads) {
  const eim_ByteImage wide = RandomByteImage(97, 40, 1);
  const eim_ByteImage tall = RandomByteImage(30, 121, 2);
  eim_ByteImage first;
  first.rescale(wide, 7, 5);
  const eim_ByteImage wideExpected = first;
  eim_ByteImage second(first);
  second.rescale(tall, 5, 7);
  const eim_ByteImage tallExpected = second;
  const auto repeat = [](eim_ByteImage& target, const eim_ByteImage& source, int32_t width,
                         int32_t height, const eim_ByteImage& expected, int& wrong) {
    for (int i = 0; i < 300; ++i) {
      target.rescale(source, width, height);
      if (!(target == expected)) ++wrong;
    }
  };
  int wrongFirst = 0;
  int wrongSecond = 0;
  std::thread one(repeat, std::ref(first), std::cref(wide), 7, 5, std::cref(wideExpected),
                  std::ref(wrongFirst));
  std::thread two(repeat, std::ref(second), std::cref(tall), 5, 7, std::cref(tallExpected),
                  std::ref(wrongSecond));
  one.join();
  two.join();
  EXPECT_EQ(wrongFirst, 0);
  EXPECT_EQ(wrongSecond, 0);
}

}  // namespace
}  // namespace pictor
