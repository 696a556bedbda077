#include "pictor/pipelines/color/color_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

ByteImage RandomPhoto() {
  return ByteImage(131, 77, 4, Storage::kRowPlanar).MoveTo(-3, 2).Randomize(1);
}

ByteImage Convert(int (*pipeline)(buffer_t*, buffer_t*), ByteImage source, int channels) {
  ByteImage target(source.range(0).extent(), source.range(1).extent(), channels);
  target.MoveTo(source.range(0).first, source.range(1).first);
  EXPECT_EQ(pipeline(source.buffer(), target.buffer()), 0);
  return target;
}

ByteImage Flat(Rgb color) { return ByteImage(9, 1, 3).FillColor(color); }

TEST(RgbToYCbCr, EqualsTheIntegerFormula) {
  const ByteImage photo = RandomPhoto();
  EXPECT_EQ(Convert(rgb_to_ycbcr, photo, 3).Mismatch([&](int x, int y, int c) {
    const int64_t weights[3][4] = {{19595, 38469, 7471, 32767},
                                   {-11075, -21692, 32768, 2147450880},
                                   {32768, -27459, -5308, 2147450880}};
    int64_t sum = weights[c][3];
    for (int i : kThreeChannels) sum += weights[c][i] * 257 * photo(x, y, i);
    return sum / 16777215;
  }),
            "");
}

TEST(ColorConversion, GivesTheKnownValues) {
  const struct {
    Rgb rgb;
    Rgb ycbcr;
    int gray;
  } cases[] = {
      {{0, 0, 0}, {0, 127, 127}, 0},           {{127, 127, 127}, {127, 127, 127}, 127},
      {{128, 128, 128}, {128, 128, 128}, 128}, {{255, 255, 255}, {255, 128, 128}, 255},
      {{255, 0, 0}, {76, 84, 255}, 54},        {{0, 255, 0}, {150, 43, 20}, 182},
      {{0, 0, 255}, {29, 255, 107}, 18},
  };
  for (const auto& known : cases) {
    EXPECT_EQ(Convert(rgb_to_ycbcr, Flat(known.rgb), 3).Color(8, 0), known.ycbcr);
    EXPECT_EQ(Convert(grayscale_filter, Flat(known.rgb), 1)(8), known.gray);
  }
}

TEST(Grayscale, EqualsTheIntegerFormula) {
  const ByteImage photo = RandomPhoto();
  EXPECT_EQ(Convert(grayscale_filter, photo, 1).Mismatch([&](int x, int y, int) {
    const auto [red, green, blue] = photo.Color(x, y);
    return (13936 * red + 46868 * green + 4731 * blue + 32768) / 65535;
  }),
            "");
}

TEST(Saturation, EqualsTheFormulaForEveryChroma) {
  const ByteImage chroma = ByteImage(256, 256, 3).Generate([](int x, int y, int c) {
    return Rgb{60 + (x + y) % 2, x, y}[c];
  });
  const ByteImage all = Convert(saturation_from_ycbcr, chroma, 1);
  EXPECT_EQ(all.Mismatch([](int x, int y, int) {
    const float cb = x * (1.0f / 255) - 0.5f;
    const float cr = y * (1.0f / 255) - 0.5f;
    return int(std::min(2 * std::sqrt(cb * cb + cr * cr), 1.0f) * 255);
  }),
            "");
  EXPECT_EQ(all(128, 128), 1);
  EXPECT_EQ(all(129, 129), 4);
  EXPECT_EQ(Convert(shadows_saturation_from_ycbcr, chroma, 1).Mismatch([&](int x, int y, int) {
    return chroma(x, y, 0) == 60 ? all(x, y) : 0;
  }),
            "");
}

}  // namespace
}  // namespace pictor::pipelines
