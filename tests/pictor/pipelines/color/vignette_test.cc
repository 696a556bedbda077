#include "pictor/pipelines/color/vignette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

int PlainMask(int width, int height, float cx, float cy, float diameter, int x, int y) {
  const float k = std::floor(diameter * 3.6067376f - 4.328085f);
  const float z = 2.5f * diameter - k * 0.6931472f - 3;
  const float z2 = z * z;
  const float series =
      z2 * (z2 * 0.03668965f + 0.49970514f) + z * (z2 * (z2 * 0.0131435f + 0.1687389f) + 1) + 1;
  const float a = (std::ldexp(series, int(k)) + 1.25f) / (diameter / 2 * 1.4142135f);
  const float b =
      2 / (std::sqrt(float(int64_t{width} * width + int64_t{height} * height)) * (diameter / 2));
  const float dx = x - width * cx;
  const float dy = y - height * cy;
  const float t = std::clamp(b / a * ((a + 1) / b - std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
  const float s = t * t * (3 - 2 * t);
  return int(s * s * 255 + 0.5f);
}

Rgb PlainVignette(Rgb color, int mask) {
  const auto narrow = [](int64_t u) { return int((u + (u >> 24)) >> 24); };
  const auto fade = [&](int chroma) {
    return 257 * PlainBlend(chroma, (mask * (2 * chroma - 255) + 65025) / 510, 179) - 32768;
  };
  const auto channel = [&](int64_t sum) {
    return narrow(std::clamp<int64_t>(sum, 0, 4294836225) + 32768);
  };
  const int64_t r = 257 * color[0], g = 257 * color[1], b = 257 * color[2];
  const int luma = narrow(19595 * r + 38469 * g + 7471 * b + 32768) * mask / 255;
  if (color[0] == color[1] && color[1] == color[2]) return {luma, luma, luma};
  const int64_t y = 257 * luma;
  const int64_t u = fade(narrow(-11075 * r - 21692 * g + 32768 * (b + 65535)));
  const int64_t v = fade(narrow(32768 * (r + 65535) - 27459 * g - 5308 * b));
  return {channel(65535 * y + 61 * u + 91880 * v), channel(65535 * y - 22544 * u - 46792 * v),
          channel(65535 * y + 116128 * u + 65 * v)};
}

TEST(Vignette, EqualsThePerPixelFormAndFollowsTheInputsSize) {
  ByteImage photo = ByteImage(101, 67, 3, Storage::kRowPlanar).Randomize(1);
  // Grey pixels among the colours.
  for (int x = 0; x < 101; x += 3) {
    for (int c = 0; c < 3; ++c) photo(x, x % 67, c) = static_cast<uint8_t>(2 * x);
  }
  for (float diameter : {0.2f, 0.63f, 1.5f}) {
    for (int width : {1, 15, 16, 17, 99}) {
      ByteImage result(width, 65, 3);
      ASSERT_EQ(vignette_v2_filter(photo.buffer(), 0.3f, 0.6f, diameter, result.buffer()), 0);
      EXPECT_EQ(result.Mismatch([&](int x, int y, int c) {
        return PlainVignette(photo.Color(x, y), PlainMask(101, 67, 0.3f, 0.6f, diameter, x, y))[c];
      }),
                "");
    }
  }
}

// A centre on a column or between two columns mirrors the mask; elsewhere it is computed column
// by column. Either way it equals the formula, across the bright disc, the ring and beyond. The
// centre lies between two rows too, whose masks are shared: the narrowest crop also has fewer
// rows, some of them without their twins.
TEST(Vignette, EqualsThePerPixelFormAboutAColumnCentre) {
  for (int input_width : {100, 101}) {
    ByteImage photo = ByteImage(input_width, 41, 3).Randomize(2);
    for (float center_x : {0.0f, 0.25f, 0.5f, 1.0f}) {
      for (float diameter : {0.2f, 0.7f, 2.0f}) {
        for (int width : {16, 50, input_width}) {
          ByteImage result(width, width == 16 ? 27 : 41, 3);
          ASSERT_EQ(vignette_v2_filter(photo.buffer(), center_x, 0.5f, diameter, result.buffer()),
                    0);
          EXPECT_EQ(result.Mismatch([&](int x, int y, int c) {
            return PlainVignette(photo.Color(x, y),
                                 PlainMask(input_width, 41, center_x, 0.5f, diameter, x, y))[c];
          }),
                    "")
              << input_width << " " << center_x << " " << diameter << " " << width;
        }
      }
    }
  }
}

TEST(Vignette, GivesTheKnownColorsInsideAndOutside) {
  const auto far_corner = [](Rgb color, float centre, float diameter) {
    ByteImage photo = ByteImage(32, 32, 3).FillColor(color);
    ByteImage result = photo;
    EXPECT_EQ(vignette_v2_filter(photo.buffer(), centre, centre, diameter, result.buffer()), 0);
    return result.Color(31, 31);
  };
  EXPECT_EQ(far_corner({100, 100, 100}, 0.5f, 2), (Rgb{100, 100, 100}));
  EXPECT_EQ(far_corner({101, 100, 100}, 0.5f, 2), (Rgb{101, 100, 99}));
  EXPECT_EQ(far_corner({200, 100, 50}, 0.5f, 2), (Rgb{201, 100, 48}));
  EXPECT_EQ(far_corner({255, 255, 255}, 0, 0.2f), (Rgb{0, 0, 0}));
  EXPECT_EQ(far_corner({255, 0, 0}, 0, 0.2f), (Rgb{52, 0, 0}));
}

TEST(Vignette, LightsTheCentreOfAPanoramaWhoseSquaredDiagonalExceeds32Bits) {
  ByteImage photo = ByteImage(50000, 1, 3).Fill(200);
  ByteImage result = photo;
  ASSERT_EQ(vignette_v2_filter(photo.buffer(), 0.5f, 0.5f, 0.2f, result.buffer()), 0);
  EXPECT_NEAR(result(25000), 200, 1);
  EXPECT_LT(result(0), 100);
}

// On a white photo the vignette is its mask. The mask equals the formula for any size, centre and
// diameter: odd and even widths, single pixels, rows beyond 2^15 columns, centres on, between and
// off columns and rows, and rows that miss the bright disc or the ring.
TEST(Vignette, MaskEqualsTheFormulaForRandomShapes) {
  std::mt19937 rng(7);
  const auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
  };
  for (int trial = 0; trial < 200; ++trial) {
    const bool wide = trial % 30 == 1;
    const int width = 1 + rng() % (wide ? 70000 : trial % 3 == 0 ? 8 : 300);
    const int height = wide ? 1 : 1 + rng() % (trial % 5 == 0 ? 3 : 60);
    const float center_x = trial % 4 == 1   ? float(rng() % (2 * width + 1)) / 2 / width
                           : trial % 4 == 2 ? float(rng() % (width + 1)) / width
                                            : uniform(0, 1);
    const float center_y = trial % 7 == 0   ? 0.5f
                           : trial % 7 == 1 ? float(rng() % (2 * height + 1)) / 2 / height
                                            : uniform(0, 1);
    const float diameter = trial % 9 == 0 ? (trial % 2 == 0 ? 0.2f : 2.0f) : uniform(0.2f, 2.0f);
    ByteImage white = ByteImage(width, height, 3).Fill(255);
    ByteImage result(width, height, 3);
    ASSERT_EQ(vignette_v2_filter(white.buffer(), center_x, center_y, diameter, result.buffer()), 0);
    ASSERT_EQ(result.Mismatch([&](int x, int y, int) {
      return PlainMask(width, height, center_x, center_y, diameter, x, y);
    }),
              "")
        << width << " x " << height << ", centre " << center_x << ", " << center_y << ", diameter "
        << diameter;
  }
}
}  // namespace
}  // namespace pictor::pipelines
