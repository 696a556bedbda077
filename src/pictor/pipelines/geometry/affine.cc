#include "pictor/pipelines/geometry/affine.h"

#include "base/numeric.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kFractionBits = 5;
constexpr int kSteps = 1 << kFractionBits;  // Positions count 1/32 pixel.
constexpr int kVectorLanes = 4;

// One row of the matrix: the source position along one axis for each output pixel.
class SourceAxis {
 public:
  SourceAxis(const float* row, int source_size)
      : per_column_(row[0] * kSteps),
        per_row_(row[1] * kSteps),
        // Moves from pixel centres to pixel indices on both sides of the transform.
        offset_((((row[1] + row[0]) * 0.5f + row[2]) - 0.5f) * kSteps),
        // Stops just short of the last pixel, so that every position has a next neighbour.
        limits_(0, (int64_t{source_size} - 1) * kSteps - 1) {}

  void Trace(Interval columns, int y, int32_t* __restrict positions) const {
    const float row_term = per_row_ * static_cast<float>(y);
    for (int x : columns) {
      const float position = offset_ + (row_term + per_column_ * static_cast<float>(x));
      *positions++ = std::clamp(base::SaturatingCast<int32_t>(position), 0, limits_.last);
    }
  }

 private:
  float per_column_;
  float per_row_;
  float offset_;
  Interval limits_;
};

void SampleRow(View<const uint8_t> source, const int32_t* xs, const int32_t* ys, int count,
               uint8_t* out, ptrdiff_t out_plane) {
  const uint8_t* origin = source.at(0, 0, 0);
  const ptrdiff_t row = source.stride(1);
  const ptrdiff_t plane = source.stride(2);
  for (int i = 0; i < count; ++i) {
    const int fx = xs[i] & (kSteps - 1);
    const int fy = ys[i] & (kSteps - 1);
    const uint8_t* corner = origin + (ys[i] >> kFractionBits) * row + (xs[i] >> kFractionBits);
    for (int c : kThreeChannels) {
      const uint8_t* p = corner + c * plane;
      const int upper = (kSteps - fx) * p[0] + fx * p[1];
      const int lower = (kSteps - fx) * p[row] + fx * p[row + 1];
      out[c * out_plane + i] = ((kSteps - fy) * upper + fy * lower) >> (2 * kFractionBits);
    }
  }
}

}  // namespace

int affine(buffer_t* input_image, buffer_t* inv_transform, buffer_t* f3) {
  Input<uint8_t> source("input_image", input_image);
  Input<float> matrix("inv_transform", inv_transform);
  Output<uint8_t> target("f3", f3);
  const auto sampled = [&](int d) { return Interval::FromZero(std::max(source.extent(d), 2)); };
  const Interval columns = target.range(0);
  source.Needs({sampled(0), sampled(1), kThreeChannels}).DenseRows();
  matrix.Needs({{0, 2}, {0, 1}}).DenseRows();
  target.Needs({columns, target.range(1), kThreeChannels}).DenseRows();

  return RunPipeline({&source, &matrix, &target}, [&] {
    RETURN_IF_FAILED(CheckExplicitBounds("f3", "v7", kThreeChannels, target.range(2)));
    const SourceAxis horizontal(matrix.view().at(0, 0), source.extent(0));
    const SourceAxis vertical(matrix.view().at(0, 1), source.extent(1));
    // One task per row, with the row's positions of its own.
    return ParallelFor(target.range(1), [&](int y) -> int {
      Stage<int32_t> xs;
      Stage<int32_t> ys;
      RETURN_IF_FAILED(xs.Allocate("f1", {columns.WidenedTo(kVectorLanes)}));
      RETURN_IF_FAILED(ys.Allocate("f2", {columns.WidenedTo(kVectorLanes)}));
      horizontal.Trace(columns, y, xs.at(columns.first));
      vertical.Trace(columns, y, ys.at(columns.first));
      SampleRow(source.view(), xs.at(columns.first), ys.at(columns.first), columns.extent(),
                target.view().at(columns.first, y, 0), target.stride(2));
      return kSuccess;
    });
  });
}

}  // namespace pictor::pipelines
