#include "pictor/pipelines/color/color_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using Curve = TestImage<float>;
using Triple = std::array<float, 3>;

// Neutral unless changed.
struct Sliders {
  ByteImage Generate(int version) {
    ByteImage table(17, 289, 3, Storage::kInterleaved);
    EXPECT_EQ(version == 1 ? color_correction_3dlut_generator(
                                 lift, gain, saturation, final_lift.buffer(), final_gain.buffer(),
                                 shadows.buffer(), highlights.buffer(), table.buffer())
                           : color_correction_3dlut_generator_v2(
                                 lift, gain, saturation, skin, deep_blue, final_lift.buffer(),
                                 final_gain.buffer(), shadows.buffer(), highlights.buffer(),
                                 cb_shift.buffer(), cr_shift.buffer(), table.buffer()),
              0);
    return table;
  }
  Rgb Cell(int version, int r, int g, int b) { return Generate(version).Color(r, g + 17 * b); }

  float lift = 0, gain = 1, saturation = 1, skin = 0, deep_blue = 0;
  Curve final_lift = Curve(256), final_gain = Curve(256).Fill(1);
  Curve shadows = Curve(256), highlights = Curve(256).Fill(1);
  Curve cb_shift = Curve(256), cr_shift = Curve(256);
};

// The corrections once more, as straight-line formulas.

float Unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Read(const Curve& curve, float level) {
  const float at = Unit(level) * 255;
  const int k = int(at);
  return (at - k) * curve.Clamped(k + 1, 0) + (1 - (at - k)) * curve(k);
}

Triple Split(Triple c) {
  return {c[2] * 0.072169f + (c[0] * 0.212671f + c[1] * 0.71516f),
          c[2] * 0.5f + (c[0] * -0.114572f - c[1] * 0.385428f),
          c[0] * 0.5f - c[1] * 0.454153f - c[2] * 0.045847f};
}

Triple SplitLevels(Triple c) {
  return {c[2] * 0.0002830157f + (c[0] * 0.00083400396f + c[1] * 0.0028045492f),
          c[2] * 0.0019607844f + (c[0] * -0.000449302f - c[1] * 0.0015114825f),
          c[0] * 0.0019607844f - c[1] * 0.0017809923f - c[2] * 0.00017979216f};
}

Triple Join(float y, float cb, float cr) {
  return {y + cr * 1.5748f, y - cb * 0.1873243f - cr * 0.4681243f, y + cb * 1.8556f};
}

float Hue(float cb, float cr) { return std::atan2(cr, cb) + (cr < 0 ? 6.2831855f : 0); }

bool IsSkin(float cb, float cr) {
  const float radius = std::sqrt(cb * cb + cr * cr);
  return radius > 0.005f && radius < 0.3f && Hue(cb, cr) > 1.5f && Hue(cb, cr) < 2.5f;
}

float Shaped(float saturation, float cb, float cr) {
  if (saturation <= 1) return saturation;
  const float radius = std::sqrt(cb * cb + cr * cr);
  const float ramp = radius < 0.04f ? 0 : std::min(radius * 15 - 15 * 0.04f, 1.0f);
  const float e = (saturation - 1) * ((1 - 2 * radius) * ramp) + 1;
  const float w = Unit(std::abs(Hue(cb, cr) - 2) * 8 - 3);
  return IsSkin(cb, cr) ? (1 - w) * std::clamp(e, 0.0f, 1.3f) + w * e : e;
}

Triple Pull(Triple color) {
  const float y = Split(color)[0];
  const float w = Unit(y * 1.4f);
  float alpha = -1;
  for (float c : color) {
    if (c > 1 || c < 0) alpha = std::max(alpha, (Unit(c) - c) / (y - c));
  }
  for (float& c : color) {
    const float pulled = alpha <= 0 ? c : y < 0 || y > 1 ? Unit(y) : c + (y - c) * alpha;
    c = y < 1 ? c * (1 - w) + w * pulled : 1;
  }
  return color;
}

Triple PlainCorrection(const Sliders& s, int version, Triple levels) {
  const auto [y0, cb0, cr0] = SplitLevels(levels);
  const float level = s.lift + s.gain * y0;
  const float fg = Read(s.final_gain, level), fl = Read(s.final_lift, level);
  Triple start = Join(y0, cb0 + Read(s.cb_shift, y0), cr0 + Read(s.cr_shift, y0));
  for (int c : kThreeChannels) {
    start[c] = s.lift + s.gain * (version == 1 ? levels[c] * (1.0f / 255) : start[c]);
  }
  const auto [y1, cb1, cr1] = Split(start);
  const float early = version == 1 ? Shaped(s.saturation, cb0, cr0) : 1;
  const Triple c1 =
      Join(Read(s.shadows, level) + y1 * Read(s.highlights, level), cb1 * early, cr1 * early);
  const Triple p = {c1[0] * fg, c1[1] * fg, c1[2] * fg};
  Triple color = {p[0] + fl, p[1] + fl, p[2] + fl};
  if (version == 1) return Pull(color);

  const auto [y2, cb2, cr2] = Split(color);
  const float h = Hue(cb2, cr2);
  const float ks = IsSkin(cb2, cr2) && y2 >= 0 && y2 <= 1 ? s.skin + 1 : 1;
  const float late = ks * Shaped(s.saturation, cb0, cr0);
  for (float& c : color) c = y2 + (c - y2) * late;
  const float wb = h <= 4.2f || h >= 6.2f ? 0
                   : h < 4.5f             ? h * 3.3333333f - 13.999999f
                   : h > 5.9f             ? 20.666666f - h * 3.3333333f
                                          : 1;
  if (s.deep_blue != 0 && p[2] > p[0] && p[1] > p[0] && wb > 0) {
    const float u = late > 1 ? std::sqrt(late * 0.5f - 0.5f) : late - 1;
    const float beta =
        std::min(late, 1.0f) * (wb * (u / (std::abs(s.deep_blue) + std::abs(u)) - 1)) + 1;
    const float delta = std::max(p[1], p[2]) - p[0], v = fl + std::max(p[1], p[2]);
    const float sat =
        (v > 0 ? delta / v : 0) * ((s.deep_blue * (s.deep_blue > 0 ? 1.5f : 1) + 1) * ks);
    const float six =
        p[2] > p[1] ? (c1[0] - c1[1]) * fg / delta + 3.999999f : (c1[2] - c1[0]) * fg / delta + 2;
    const int i = int(six);
    const Triple hsv = i == 2   ? Triple{v * (1 - sat), v, v * (1 - sat * (i - six + 1))}
                       : i == 3 ? Triple{v * (1 - sat), v * (1 - sat * (six - i)), v}
                                : Triple{v, v, v};
    for (int c : kThreeChannels) color[c] = color[c] * beta + hsv[c] * (1 - beta);
  }
  return h > 4.5f && h < 6 ? Pull(color) : color;
}

TEST(ColorCorrection, EqualsThePlainFormulasForRandomSliders) {
  std::mt19937 random(1);
  const auto between = [&](float low, float high) {
    return low + (high - low) * (random() % 1000) / 1000;
  };
  for (int trial = 0; trial < 12; ++trial) {
    Sliders s = {between(-0.2f, 0.1f), between(0.8f, 1.5f), between(0.2f, 2.2f), between(-0.5f, 1),
                 between(-1, 1)};
    for (Curve* curve :
         {&s.final_lift, &s.final_gain, &s.shadows, &s.highlights, &s.cb_shift, &s.cr_shift}) {
      curve->Generate([&](int k, int, int) { return (*curve)(k) + between(-0.08f, 0.08f); });
    }
    for (int version : {1, 2}) {
      EXPECT_EQ(s.Generate(version).Mismatch([&](int x, int y, int c) {
        const auto level = [](int index) { return std::min(index * 16.0f, 255.0f); };
        return int(Unit(PlainCorrection(s, version, {level(x), level(y % 17), level(y / 17)})[c]) *
                   255);
      }),
                "")
          << "version " << version << ", trial " << trial;
    }
  }
}

TEST(ColorCorrection, NeutralSlidersGiveTheGridLevelOrOneLess) {
  for (int version : {1, 2}) {
    const ByteImage table = Sliders().Generate(version);
    EXPECT_EQ(table.Mismatch([&](int x, int y, int c) {
      const int level = std::min(16 * Rgb{x, y % 17, y / 17}[c], 255);
      return table(x, y, c) == level ? level : level - 1;
    }),
              "");
  }
}

TEST(ColorCorrection, EachSliderHasItsKnownEffect) {
  EXPECT_EQ((Sliders{0, 1, 0}.Cell(1, 16, 0, 0)), (Rgb{54, 54, 54}));
  EXPECT_EQ((Sliders{0, 1, 0}.Cell(2, 16, 0, 0)), (Rgb{54, 54, 54}));

  Sliders bright = {0, 2};
  EXPECT_EQ(bright.Cell(1, 8, 8, 8), (Rgb{255, 255, 255}));
  EXPECT_GT(bright.Cell(1, 16, 0, 0)[1], 20);
  EXPECT_EQ(bright.Cell(2, 16, 0, 0), (Rgb{255, 0, 0}));

  Sliders blue;
  blue.deep_blue = -1;
  for (int channel : blue.Cell(2, 2, 6, 14)) EXPECT_NEAR(channel, 224, 1);
  blue.deep_blue = 1;
  EXPECT_EQ(blue.Cell(2, 2, 6, 14)[0], 0);
  EXPECT_EQ(blue.Cell(2, 3, 3, 10), Sliders().Cell(2, 3, 3, 10));
}

TEST(ColorCorrection, SurvivesSlidersThatAreNotNumbers) {
  for (int version : {1, 2}) Sliders{NAN, INFINITY, NAN, NAN, NAN}.Generate(version);
}

}  // namespace
}  // namespace pictor::pipelines
