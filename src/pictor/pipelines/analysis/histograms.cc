#include "pictor/pipelines/analysis/histograms.h"

#include <cmath>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr int kBins = kByteValues.extent();
constexpr int kLumaRow = 0;
constexpr int kRadiusRow = 1;
constexpr Interval kSkinRows{kLumaRow, kRadiusRow};
constexpr Interval kSkinLuma{39, 178};
constexpr float kNeutralChroma = 127.5f;

void CountPlane(View<const uint8_t> plane, int width, int height, int32_t* bins) {
  std::fill_n(bins, kBins, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = plane.at(0, y);
    for (int x = 0; x < width; ++x) ++bins[row[x]];
  }
}

// Both rows are counted in one pass over the rectangle: each count only adds one, so the rows end
// the same as after a pass for each. The angle is taken only for pixels that pass the cheaper
// tests, which changes nothing either.
void CountIfSkin(uint8_t luma, uint8_t cb, uint8_t cr, View<int32_t> counts) {
  const float u = cb - kNeutralChroma;
  const float v = cr - kNeutralChroma;
  const float radius = std::sqrt(v * v + u * u);
  if (!kSkinLuma.Contains(luma) || radius <= 1.275f || radius >= 76.5f) return;
  const float hue = PositiveAngle(u, v);
  if (hue <= 1.5f || hue >= 2.5f) return;
  ++counts(luma, kLumaRow);
  ++counts(TruncateToByte(radius + radius), kRadiusRow);
}

}  // namespace

int image_histogram(buffer_t* input, int width, int height, buffer_t* hist) {
  Input<uint8_t> source("input", input);
  Output<int32_t> counts("hist", hist);
  source.Needs({Interval::FromZero(width), Interval::FromZero(height), kThreeChannels}).DenseRows();
  counts.Needs({kByteValues, kThreeChannels}).DenseRows();

  return RunPipeline({&source, &counts}, [&] {
    for (int c : kThreeChannels) {
      CountPlane(source.view().Plane(c), width, height, counts.view().at(0, c));
    }
    return kSuccess;
  });
}

int single_channel_image_histogram(buffer_t* input, int width, int height, buffer_t* hist) {
  Input<uint8_t> source("input", input);
  Output<int32_t> counts("hist", hist);
  source.Needs({Interval::FromZero(width), Interval::FromZero(height)}).DenseRows();
  counts.Needs({kByteValues}).DenseRows();

  return RunPipeline({&source, &counts}, [&] {
    CountPlane(source.view(), width, height, counts.view().at(0));
    return kSuccess;
  });
}

int skin_tone_histogram(buffer_t* input, int min_x, int min_y, int width, int height,
                        buffer_t* hist) {
  Input<uint8_t> source("input", input);
  Output<int32_t> counts("hist", hist);
  // The rectangle's end is formed in 64 bits: in 32, a width or height near the limit would wrap
  // and leave nothing to scan.
  const Interval columns =
      Interval::FromZero(source.extent(0)).Clamp(Interval::Sized(min_x, width));
  const Interval rows = Interval::FromZero(source.extent(1)).Clamp(Interval::Sized(min_y, height));
  source.Needs({columns, rows, kThreeChannels}).DenseRows();
  counts.Needs({kByteValues, kSkinRows}).DenseRows();

  return RunPipeline({&source, &counts}, [&]() -> int {
    RETURN_IF_FAILED(CheckExplicitBounds("hist", "c", kSkinRows, counts.range(1)));
    RETURN_IF_FAILED(CheckExplicitBounds("hist", "v", kByteValues, counts.range(0)));
    const View<const uint8_t> pixels = source.view();
    const View<int32_t> bins = counts.view();
    for (int row : kSkinRows) std::fill_n(bins.at(0, row), kBins, 0);
    for (int y : rows) {
      for (int x : columns) CountIfSkin(pixels(x, y, 0), pixels(x, y, 1), pixels(x, y, 2), bins);
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
