#include "pictor/pipelines/color/color_conversion.h"

#include <cmath>

#include "pictor/pipelines/color/ycbcr_pixel.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/planar_rows.h"

namespace pictor::pipelines {
namespace {

constexpr int kGrayscaleMinWidth = 8;
constexpr int kBrightestShadow = 60;
constexpr Interval kChromaChannels{1, 2};

// Runs a pipeline whose one output plane is pixel(a, b, c) of the first, the second to last and the
// last of the input's `channels`.
template <class PixelFunction>
int MapToPlane(buffer_t* input, Interval channels, const char* output_name, buffer_t* output,
               int min_width, PixelFunction pixel) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target(output_name, output);
  const Interval columns = min_width > 0 ? target.range(0).WidenedTo(min_width) : target.range(0);
  source.Needs({columns, target.range(1), channels}).DenseRows();
  target.Needs({columns, target.range(1)}).DenseRows();

  return RunPipeline({&source, &target}, [&] {
    return ParallelFor(target.range(1), [&](int y) {
      const auto plane = [&](int c) { return source.view().at(columns.first, y, c); };
      const uint8_t* first = plane(channels.first);
      const uint8_t* second = plane(channels.last - 1);
      const uint8_t* third = plane(channels.last);
      uint8_t* out = target.view().at(columns.first, y);
      const int width = columns.extent();
      for (int i = 0; i < width; ++i) out[i] = pixel(first[i], second[i], third[i]);
    });
  });
}

uint8_t Saturation(uint8_t cb, uint8_t cr) {
  const float u = cb * kInverse255 - 0.5f;
  const float v = cr * kInverse255 - 0.5f;
  const float radius = std::sqrt(u * u + v * v);
  return TruncateToByte((radius + radius) * 255.0f);
}

void ConvertRow(std::array<const uint8_t*, 3> rgb, int width, uint8_t* __restrict luma,
                uint8_t* __restrict cb, uint8_t* __restrict cr) {
  for (int i = 0; i < width; ++i) {
    const YCbCrPixel pixel = ToYCbCr({rgb[0][i], rgb[1][i], rgb[2][i]});
    luma[i] = pixel.y;
    cb[i] = pixel.cb;
    cr[i] = pixel.cr;
  }
}

}  // namespace

int rgb_to_ycbcr(buffer_t* input, buffer_t* f1) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("f1", f1);
  const Interval columns = target.range(0);
  source.Needs({columns, target.range(1), kThreeChannels}).DenseRows();
  target.Needs({columns, target.range(1), kThreeChannels}).DenseRows();

  return RunPipeline({&source, &target}, [&] {
    return ParallelFor(target.range(1), [&](int y) {
      const auto [luma, cb, cr] = PlanarRows(target.view(), columns.first, y);
      ConvertRow(PlanarRows(source.view(), columns.first, y), columns.extent(), luma, cb, cr);
    });
  });
}

// Each row is converted pixel by pixel, which the compiler vectorises; converting it in blocks of
// eight, the last overlapping the one before, would write the same bytes.
int grayscale_filter(buffer_t* input, buffer_t* grayscale) {
  return MapToPlane(input, kThreeChannels, "grayscale", grayscale, kGrayscaleMinWidth,
                    [](uint32_t red, uint32_t green, uint32_t blue) {
                      return (13936 * red + 46868 * green + 4731 * blue + 32768) / 65535;
                    });
}

int saturation_from_ycbcr(buffer_t* input, buffer_t* saturation) {
  return MapToPlane(input, kChromaChannels, "saturation", saturation, 0,
                    [](uint8_t, uint8_t cb, uint8_t cr) { return Saturation(cb, cr); });
}

int shadows_saturation_from_ycbcr(buffer_t* input, buffer_t* saturation) {
  return MapToPlane(input, kThreeChannels, "saturation", saturation, 0,
                    [](uint8_t luma, uint8_t cb, uint8_t cr) {
                      return luma > kBrightestShadow ? 0 : Saturation(cb, cr);
                    });
}

}  // namespace pictor::pipelines
