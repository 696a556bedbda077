#include "pictor/pipelines/analysis/normalize.h"

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

// The darkest value of the plane, 255 when it is empty.
uint8_t Black(View<const uint8_t> plane, int width, int height) {
  uint8_t black = 255;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = plane.at(0, y);
    for (int x = 0; x < width; ++x) black = std::min(black, row[x]);
  }
  return black;
}

// The brightest, 0 when it is empty.
uint8_t White(View<const uint8_t> plane, int width, int height) {
  uint8_t white = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = plane.at(0, y);
    for (int x = 0; x < width; ++x) white = std::max(white, row[x]);
  }
  return white;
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
    const View<const uint8_t> pixels = source.view();
    const auto plane = [&](int c) { return pixels.Plane(c); };
    Stage<uint8_t> black;
    RETURN_IF_FAILED(black.Allocate("current_black", {planes}));
    for (int c : planes) black(c) = Black(plane(c), source.extent(0), source.extent(1));
    Stage<uint8_t> white;
    RETURN_IF_FAILED(white.Allocate("white_point", {planes}));
    for (int c : planes) white(c) = White(plane(c), source.extent(0), source.extent(1));
    Stage<float> scale;
    RETURN_IF_FAILED(scale.Allocate("white_point_scale", {planes}));
    for (int c : planes) {
      const int spread = white(c) - black(c);
      scale(c) = spread > 0 ? 255.0f / static_cast<float>(spread) : 1.0f;
    }
    white.Release();
    // Plane after plane, each a loop over the rows.
    for (int c : planes) {
      RETURN_IF_FAILED(ParallelFor(target.range(1), [&](int y) {
        StretchRow(pixels.at(columns.first, y, c), columns.extent(), black(c), scale(c),
                   target.view().at(columns.first, y, c));
      }));
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
