#include "pictor/face_toolkit/vcf/scan_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcf/specs.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A luma/chroma picture of random bytes with the chroma plane smaller by 2^ratio.
eim_SegmLCByteImage RandomPicture(int32_t width, int32_t height, int32_t ratio, unsigned seed) {
  std::mt19937 random(seed);
  eim_SegmLCByteImage picture;
  picture.log2SizeRatio(ratio, eim_UV_SAMPLE_FAST);
  picture.size(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) picture.yImage().row(y)[x] = uint8_t(random());
  }
  for (int32_t y = 0; y < picture.uvImage().height(); ++y) {
    for (int32_t x = 0; x < picture.uvImage().width(); ++x) {
      picture.uvImage().row(y)[x] = ebs_UVByte{uint8_t(random()), uint8_t(random())};
    }
  }
  return picture;
}

// Y, U, V of input pixel (x, y), chroma from the pixel that covers it.
std::array<int32_t, 3> PixelOf(const eim_SegmLCByteImage& picture, int32_t x, int32_t y) {
  const int32_t r = picture.log2SizeRatio();
  const ebs_UVByte& uv = picture.uvImage().row(y >> r)[x >> r];
  return {picture.yImage().row(y)[x], uv.u, uv.v};
}

TEST(Image3C, HalvesATileByExactTwoByTwoMeans) {
  for (int32_t ratio : {0, 1}) {
    SCOPED_TRACE(ratio);
    const eim_SegmLCByteImage picture = RandomPicture(40, 30, ratio, 3);
    vcf_Image3C image;
    const ets_Float3DVec origin =
        image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(4, 6, 36, 26), 2, vcf_YUV0, 0);
    EXPECT_EQ(origin, ets_Float3DVec(4, 6, 2));
    ASSERT_EQ(image.widthE, 16);
    ASSERT_EQ(image.heightE, 10);
    for (int32_t v = 0; v < image.heightE; ++v) {
      for (int32_t u = 0; u < image.widthE; ++u) {
        for (int32_t c = 0; c < 3; ++c) {
          int32_t sum = 0;
          for (int32_t dy = 0; dy < 2; ++dy) {
            for (int32_t dx = 0; dx < 2; ++dx)
              sum += PixelOf(picture, 4 + 2 * u + dx, 6 + 2 * v + dy)[c];
          }
          ASSERT_EQ(image.pixel(u, v)[c], (sum + 2) / 4) << u << " " << v << " " << c;
        }
      }
    }
  }
}

TEST(Image3C, SharesFractionalPixelsBetweenBoxes) {
  // At 1.5 source pixels per pixel, box 0 takes pixel 0 whole and half of pixel 1.
  eim_SegmLCByteImage picture = RandomPicture(6, 6, 0, 1);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) picture.yImage().row(y)[x] = uint8_t(x < 1 ? 0 : 90);
  }
  vcf_Image3C image;
  image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(0, 0, 6, 6), 1.5f, vcf_YUV0, 0);
  ASSERT_EQ(image.widthE, 4);
  EXPECT_EQ(image.pixel(0, 0)[0], 30);  // (0 + 0.5 * 90) / 1.5
  EXPECT_EQ(image.pixel(1, 0)[0], 90);
}

// The box's normalisation is 65536 / m^2 rounded, the square taken in float: at this m it is
// 65402 (65403 with the square in double), and the first box holds the first pixel alone.
TEST(Image3C, NormalisesBoxesByTheSquareInFloat) {
  eim_SegmLCByteImage picture;
  picture.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  picture.size(8, 8);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      picture.yImage().row(y)[x] = 245;
      picture.uvImage().row(y)[x] = ebs_UVByte{245, 245};
    }
  }
  vcf_Image3C image;
  image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(0, 0, 8, 8), 1.00102007f, vcf_YUV0, 0);
  EXPECT_EQ(image.pixel(0, 0)[0], 244);
  EXPECT_EQ(image.pixel(0, 0)[2], 244);
}

TEST(Image3C, EnlargesBilinearlyWithCentresAligned) {
  const eim_SegmLCByteImage picture = RandomPicture(9, 7, 1, 8);
  vcf_Image3C image;
  image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(0, 0, 9, 7), 0.5f, vcf_YUV0, 0);
  ASSERT_EQ(image.widthE, 18);
  ASSERT_EQ(image.heightE, 14);
  const auto at = [&](double x, double y, int32_t c) {
    const auto clamped = [](double v, int32_t size) {
      return std::clamp(static_cast<int32_t>(std::floor(v)), 0, size - 1);
    };
    const int32_t x0 = clamped(x, 9), x1 = clamped(x + 1, 9);
    const int32_t y0 = clamped(y, 7), y1 = clamped(y + 1, 7);
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const double top = (1 - fx) * PixelOf(picture, x0, y0)[c] + fx * PixelOf(picture, x1, y0)[c];
    const double bottom = (1 - fx) * PixelOf(picture, x0, y1)[c] + fx * PixelOf(picture, x1, y1)[c];
    return (1 - fy) * top + fy * bottom;
  };
  for (int32_t v = 0; v < 14; ++v) {
    for (int32_t u = 0; u < 18; ++u) {
      for (int32_t c = 0; c < 3; ++c) {
        ASSERT_NEAR(image.pixel(u, v)[c], at((u + 0.5) * 0.5 - 0.5, (v + 0.5) * 0.5 - 0.5, c), 1)
            << u << " " << v << " " << c;
      }
    }
  }
}

TEST(Image3C, PadsWhereTheTileLeavesThePicture) {
  const eim_SegmLCByteImage picture = RandomPicture(30, 20, 1, 4);
  vcf_Image3C image;
  const ets_Float3DVec origin =
      image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(-10, 0, 20, 20), 1, vcf_YUV0, 0);
  EXPECT_EQ(origin, ets_Float3DVec(-10, 0, 1));
  ASSERT_EQ(image.widthE, 30);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      ASSERT_EQ(image.pixel(x, y)[0], 128);
      ASSERT_EQ(image.pixel(x, y)[2], 128);
    }
    for (int32_t x = 10; x < 30; ++x) {
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(image.pixel(x, y)[c], PixelOf(picture, x - 10, y)[c]);
    }
  }

  // Softened pads fade from the picture towards grey.
  image.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(-10, 0, 20, 20), 1, vcf_YUV0, 0.5f);
  for (int32_t x = 9; x > 0; --x) {
    const int32_t inner = image.pixel(x, 5)[0], outer = image.pixel(x - 1, 5)[0];
    EXPECT_LE(std::abs(outer - 128), std::abs(inner - 128) / 2 + 2);
  }
}

TEST(Image3C, SoftensPadsLineByLineFromTheInnerImage) {
  // A 5 x 4 image with a pad column on the left and a pad row on top; the same value in every
  // channel. With the factor 0.5 a line's ends become 64 + n / 2 of their neighbour n, the other
  // pixels 64 + (n- + n+) / 4 of the two beside it, both rounded down.
  vcf_Image3C image;
  image.widthE = 5;
  image.heightE = 4;
  image.dataE.size(5 * 4 * 3);
  const int32_t inner[3][4] = {{100, 40, 200, 20}, {0, 7, 7, 7}, {60, 7, 7, 7}};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) std::fill_n(image.pixel(x + 1, y + 1), 3, inner[y][x]);
  }
  image.softenBorder(1, 0, 1, 0, 0.5f);
  const int32_t top[4] = {64 + 100 / 2, 64 + (100 + 200) / 4, 64 + (40 + 20) / 4, 64 + 20 / 2};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x + 1, 0)[1], top[x]) << x;
  // The left column comes after the top row, so its first pixels follow the softened corner.
  const int32_t left[4] = {64 + top[0] / 2, 64 + (top[0] + 0) / 4, 64 + (100 + 60) / 4,
                           64 + 60 / 2};
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(image.pixel(0, y)[2], left[y]) << y;

  // An inner image of one row leaves nothing to fade from: the pads are grey.
  image.heightE = 2;
  image.softenBorder(1, 0, 1, 0, 0.5f);
  EXPECT_EQ(image.pixel(0, 1)[0], 128);
  EXPECT_EQ(image.pixel(2, 0)[0], 128);
  EXPECT_EQ(image.pixel(1, 1)[0], 100);
}

TEST(Image3C, HalvesSubsampledPicturesAtTheLumaGrid) {
  const eim_SegmLCByteImage picture = RandomPicture(21, 15, 1, 5);
  eim_SegmLCByteImage halved;
  vcf_halve(picture, ets_IntRect(1, 1, 21, 15), halved);
  ASSERT_EQ(halved.width(), 10);
  ASSERT_EQ(halved.height(), 7);
  ASSERT_EQ(halved.log2SizeRatio(), 0);
  for (int32_t y = 0; y < 7; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      int32_t u = 0;
      for (int32_t d = 0; d < 4; ++d)
        u += PixelOf(picture, 1 + 2 * x + d % 2, 1 + 2 * y + d / 2)[1];
      ASSERT_EQ(halved.uvImage().row(y)[x].u, (u + 2) / 4);
    }
  }
}

TEST(Image3C, IntegratesEveryChannelWithAZeroFourth) {
  const eim_SegmLCByteImage picture = RandomPicture(7, 5, 0, 6);
  vcf_Image3C image;
  image = picture;
  vcf_Integrals integrals;
  image.integrate(integrals);
  vcf_Patch patch;
  patch.place(integrals, 7, 5, 7, 5, 0, 0);
  for (int32_t c = 0; c < 4; ++c) {
    uint32_t sum = 0, squares = 0;
    for (int32_t y = 1; y < 4; ++y) {
      for (int32_t x = 2; x < 6; ++x) {
        const uint32_t value = c < 3 ? PixelOf(picture, x, y)[c] : 0;
        sum += value;
        squares += value * value;
      }
    }
    EXPECT_EQ(patch.linSum(c, 2, 1, 4, 3), sum);
    EXPECT_EQ(patch.sqrSum(c, 2, 1, 4, 3), squares);
  }
}

TEST(Image3C, TakesColourImagesButNoSubsampledChroma) {
  eim_RGBByteImage rgb;
  rgb.size(2, 1);
  rgb.data()[1] = ebs_RGBByte{1, 2, 3};
  vcf_Image3C image;
  image = rgb;
  EXPECT_EQ(image.pixel(1, 0)[2], 3);
  // A picture larger than any tile is taken whole.
  rgb.size(16385, 1025);
  rgb.data()[16385 * 1025 - 1] = ebs_RGBByte{7, 8, 9};
  image = rgb;
  EXPECT_EQ(image.widthE, 16385);
  EXPECT_EQ(image.pixel(16384, 1024)[1], 8);
  EXPECT_TOOLKIT_ERROR(image = RandomPicture(4, 4, 1, 1), "log2SizeRatio != 0");
  EXPECT_TOOLKIT_ERROR(image = eim_ByteImage(2, 2),
                       "vcf_Image3C::operator=( const ebs_Object& objectA ):\ncannot convert class "
                       "'eim_ByteImage&' into 'vcf_Image3C&'");
  EXPECT_TOOLKIT_ERROR(image.create(eim_ByteImage(4, 4), 0, ets_Int2DVec(0, 0),
                                    ets_IntRect(0, 0, 4, 4), 1, vcf_YUV0, 0),
                       "unhandled image format");
  EXPECT_TOOLKIT_ERROR(image.create(RandomPicture(4, 4, 0, 1), 0, ets_Int2DVec(0, 0),
                                    ets_IntRect(0, 0, 4, 4), 1, vcf_YRGB, 0),
                       "unhandled color format");
}

TEST(PatchSize, ReadsTheShortTextForm) {
  const vcf_PatchSize size = Parse<vcf_PatchSize>("( 24, 20 )", esm_IO_ASCII);
  EXPECT_EQ(size.widthE, 24);
  EXPECT_EQ(size.heightE, 20);
  const vcf_PatchSize full = Parse<vcf_PatchSize>(TextOf(size));
  EXPECT_EQ(full.heightE, 20);
}

}  // namespace
}  // namespace pictor
