#include "pictor/pipelines/analysis/normalize.h"

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

// The darkest and the brightest value.
Interval ValueRange(View<const uint8_t> plane, int width, int height) {
  uint8_t black = 255;
  uint8_t white = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = plane.at(0, y);
    for (int x = 0; x < width; ++x) {
      black = std::min(black, row[x]);
      white = std::max(white, row[x]);
    }
  }
  return {black, white};
}

void StretchRow(const uint8_t* in, int width, uint8_t black, float scale, uint8_t* out) {
  for (int i = 0; i < width; ++i)
    out[i] = TruncateToByte(scale * static_cast<float>(in[i] - black));
}

}  // namespace

int normalize_filter(buffer_t* input, buffer_t* result) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("result", result);
  const auto read = [&](int d) {
    return Interval::FromZero(source.extent(d)).Hull(target.range(d));
  };
  const Interval columns = target.range(0);
  const Interval planes = target.range(2);
  source.Needs({read(0), read(1), planes}).DenseRows();
  target.Needs({columns, target.range(1), planes}).DenseRows();

  return RunPipeline({&source, &target}, [&]() -> int {
    Stage<uint8_t> black;
    Stage<float> scale;
    RETURN_IF_FAILED(black.Allocate("current_black", {planes}));
    RETURN_IF_FAILED(scale.Allocate("white_point_scale", {planes}));
    for (int c : planes) {
      const Interval values =
          ValueRange(source.view().Plane(c), source.extent(0), source.extent(1));
      const int spread = values.last - values.first;
      black(c) = values.first;
      scale(c) = spread > 0 ? 255.0f / static_cast<float>(spread) : 1.0f;
    }
    return ParallelFor(target.range(1), [&](int y) {
      for (int c : planes) {
        StretchRow(source.view().at(columns.first, y, c), columns.extent(), black(c), scale(c),
                   target.view().at(columns.first, y, c));
      }
    });
  });
}

}  // namespace pictor::pipelines
