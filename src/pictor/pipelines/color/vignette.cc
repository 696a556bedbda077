#include "pictor/pipelines/color/vignette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictor/pipelines/color/ycbcr_pixel.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/planar_rows.h"
#include "pictor/pipelines/frame/stage.h"
#include "pictor/pipelines/frame/vector_unit.h"

namespace pictor::pipelines {
namespace {

// How far, of 255, the chroma follows the fading of the luma.
constexpr uint8_t kChromaFadeWeight = 179;

// 255 inside the inner circle, falling to 0 across a ring as the square of a smoothstep.
class VignetteMask {
 public:
  VignetteMask(int width, int height, float center_x, float center_y, float diameter)
      : center_x_(static_cast<float>(width) * center_x),
        center_y_(static_cast<float>(height) * center_y) {
    // e^(2.5 * diameter - 3): a wider vignette also fades more gently.
    const float k = std::floor(diameter * 3.6067376f - 4.328085f);
    const float softness = FastScaledExp(k, (2.5f * diameter - k * kLn2) - 3.0f);
    const float half_diameter = 0.5f * diameter;
    const float ring_in_inner_radii = (softness + 1.25f) / (half_diameter * 1.4142135f);
    // The squares are summed in 64 bits: in 32 they overflow once the diagonal passes 46340 pixels.
    const float diagonal =
        std::sqrt(static_cast<float>(int64_t{width} * width + int64_t{height} * height));
    const float inverse_inner_radius = 2.0f / (diagonal * half_diameter);
    inverse_ring_width_ = inverse_inner_radius / ring_in_inner_radii;
    outer_radius_ = (ring_in_inner_radii + 1.0f) / inverse_inner_radius;
  }

  // The row whose mask is row y's. With twice the centre a whole row, that is row 2 * centre - y,
  // for the same reason as the columns below; otherwise y itself.
  int TwinRow(int y) const {
    const float twice_center = center_y_ + center_y_;
    if (!(twice_center == std::floor(twice_center) && twice_center < kExactColumns)) return y;
    return static_cast<int>(twice_center) - y;
  }

  void FillRow(int y, int width, uint8_t* __restrict mask) const {
    const float dy = static_cast<float>(y) - center_y_;
    const float dy2 = dy * dy;
    // With twice the centre a whole column, column x has the mask of column 2 * centre - x: the
    // differences to the centre are exact negatives of each other, whatever their rounding.
    const float twice_center = center_x_ + center_x_;
    if (!(twice_center == std::floor(twice_center) && twice_center < kExactColumns)) {
      return FillSpan(dy2, 0, width, mask);
    }
    const auto mirror = static_cast<int>(twice_center);
    const int left = std::min(width, mirror / 2 + 1);
    FillSpan(dy2, 0, left, mask);
    const int mirrored = std::min(width, mirror + 1);
    for (int x = left; x < mirrored; ++x) mask[x] = mask[mirror - x];
    FillSpan(dy2, std::max(left, mirrored), width, mask);
  }

 private:
  // Columns below this are exact in floats, and so are their halves.
  static constexpr float kExactColumns = 1 << 22;

  // Columns first ... end - 1 of a row whose squared distance to the centre's row is dy2. Within
  // the bright disc the mask is 255, beyond the ring 0; both are bounded in doubles, a part in
  // 10^4 of their radius and a column inside, where the float formula surely gives those values.
  void FillSpan(float dy2, int first, int end, uint8_t* __restrict mask) const {
    if (first >= end) return;
    const double row_distance = dy2;
    const double outer = double{outer_radius_} * (1 + kMargin);
    const double outer_reach = outer * outer - row_distance;
    if (!(outer_reach > 0)) return Fill(first, end, 0, mask);
    const double outer_width = std::sqrt(outer_reach) + 1;
    const int ring_first = ClampColumn(std::floor(center_x_ - outer_width), first, end);
    const int ring_end = ClampColumn(std::ceil(center_x_ + outer_width) + 1, first, end);
    Fill(first, ring_first, 0, mask);
    Fill(ring_end, end, 0, mask);
    const double inner = (double{outer_radius_} - 1 / double{inverse_ring_width_}) * (1 - kMargin);
    const double inner_reach = inner * inner - row_distance;
    const double inner_width = inner_reach > 0 ? std::sqrt(inner_reach) - 1 : -1;
    if (!(inner_width > 0)) return FillExactly(dy2, ring_first, ring_end, mask);
    const int disc_first = ClampColumn(std::ceil(center_x_ - inner_width), ring_first, ring_end);
    const int disc_end = std::max(
        disc_first, ClampColumn(std::floor(center_x_ + inner_width) + 1, ring_first, ring_end));
    FillExactly(dy2, ring_first, disc_first, mask);
    Fill(disc_first, disc_end, 255, mask);
    FillExactly(dy2, disc_end, ring_end, mask);
  }

  static constexpr double kMargin = 1e-4;

  static int ClampColumn(double column, int first, int end) {
    return static_cast<int>(
        std::clamp(column, static_cast<double>(first), static_cast<double>(end)));
  }

  static void Fill(int first, int end, uint8_t value, uint8_t* mask) {
    if (first < end) std::memset(mask + first, value, end - first);
  }

  void FillExactly(float dy2, int first, int end, uint8_t* __restrict mask) const {
    for (int x = first; x < end; ++x) {
      const float dx = static_cast<float>(x) - center_x_;
      const float radius = std::sqrt(dx * dx + dy2);
      // Clamp() in the operand order of the processors' min and max, which vectorises without
      // compares; not-a-number still gives 0.
      const float t =
          std::min(1.0f, std::max(0.0f, inverse_ring_width_ * (outer_radius_ - radius)));
      const float smooth = (t * t) * (3.0f - (t + t));
      // With t in [0, 1] the rounded value lies in [0.5, 255.5], so truncation needs no limits.
      mask[x] = static_cast<uint8_t>(static_cast<int>((smooth * smooth) * 255.0f + 0.5f));
    }
  }

 private:
  float center_x_;
  float center_y_;
  float inverse_ring_width_;
  float outer_radius_;
};

uint8_t FadeChroma(uint8_t chroma, uint8_t mask) {
  // Scales the distance from the neutral 127.5: (mask * (2 * chroma - 255) + 255^2) / 510, as
  // (mask * chroma + 255 * (255 - mask) / 2) / 255, whose sum stays within 16 bits.
  const uint16_t half = static_cast<uint16_t>(mask * chroma + (255 * (255 - mask) >> 1));
  return lerp8(chroma, half / 255, kChromaFadeWeight);
}

// Fades the colour in YCbCr and brings it back to RGB, in one pass that vectorises. A grey pixel
// stays grey: its chroma lies halfway between two bytes, and either byte would tint it by a level.
void FadeRow(std::array<const uint8_t*, 3> rgb, const uint8_t* mask, int width,
             uint8_t* __restrict red, uint8_t* __restrict green, uint8_t* __restrict blue) {
  for (int x = 0; x < width; ++x) {
    const YCbCrPixel pixel = ToYCbCr({rgb[0][x], rgb[1][x], rgb[2][x]});
    const auto luma = static_cast<uint8_t>(static_cast<uint16_t>(pixel.y * mask[x]) / 255);
    const RgbPixel faded =
        ToRgb({luma, FadeChroma(pixel.cb, mask[x]), FadeChroma(pixel.cr, mask[x])});
    const bool grey = rgb[0][x] == rgb[1][x] && rgb[1][x] == rgb[2][x];
    red[x] = grey ? luma : faded.red;
    green[x] = grey ? luma : faded.green;
    blue[x] = grey ? luma : faded.blue;
  }
}

}  // namespace

int vignette_v2_filter(buffer_t* input, float center_x, float center_y, float diameter,
                       buffer_t* f1) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("f1", f1);
  // Not widened to whole groups of 16 columns: a crop narrower than that would otherwise fail its
  // vignette, and with it the render.
  const Interval columns = Interval::FromZero(target.extent(0));
  const Interval rows = Interval::FromZero(target.extent(1));
  source.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0).FixMin(1, 0);
  target.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0);
  const std::vector<ParameterRange> parameters = {{"center_x", center_x, 0.0f, 1.0f},
                                                  {"center_y", center_y, 0.0f, 1.0f},
                                                  {"diameter", diameter, 0.2f, 2.0f}};

  return RunPipeline({&source, &target}, parameters, [&] {
    RETURN_IF_FAILED(CheckExplicitBounds("f1", "c", kThreeChannels, target.range(2)));
    const VignetteMask vignette(source.extent(0), source.extent(1), center_x, center_y, diameter);
    return ParallelFor(rows, [&](int y) -> int {
      // A row and its twin share one mask, made for the first of them: that halves the work of
      // the masks when the centre lies on a row or between two, as the middle of a photo does.
      // The bytes are those of a mask for each row, and there is still one task per row; only
      // the row buffers are fewer, and a row buffer that cannot be had leaves both rows unwritten.
      const int twin = vignette.TwinRow(y);
      if (twin >= 0 && twin < y) return kSuccess;
      Stage<uint8_t> mask;
      RETURN_IF_FAILED(mask.Allocate("mask", {columns}));
      RunOnWidestVectors([&] {
        vignette.FillRow(y, columns.extent(), mask.data());
        const auto fade = [&](int row) {
          const auto out = PlanarRows(target.view(), 0, row);
          FadeRow(PlanarRows(source.view(), 0, row), mask.data(), columns.extent(), out[0], out[1],
                  out[2]);
        };
        fade(y);
        if (twin > y && twin < rows.extent()) fade(twin);
      });
      return kSuccess;
    });
  });
}

}  // namespace pictor::pipelines
