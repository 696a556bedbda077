#include "pictor/pipelines/analysis/gaussian_weighted_mean.h"

#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kVectorLanes = 4;
constexpr Interval kOneElement{0, 0};

// The squared distance from the mean, in deviations of a quarter of `size`.
float SquaredDeviations(int coordinate, float mean, int size) {
  const float side = static_cast<float>(size);
  const float distance = static_cast<float>(coordinate) - mean;
  return (distance * distance) / ((side * (side * 0.25f)) * 0.25f);
}

// One running sum in reading order, which fixes the rounding.
template <class Term>
float SumOver(Interval columns, Interval rows, Term term) {
  float sum = 0.0f;
  for (int y : rows) {
    for (int x : columns) sum += term(x, y);
  }
  return sum;
}

}  // namespace

int gaussian_weighted_mean(buffer_t* input, float mean_x, float mean_y, buffer_t* result) {
  Input<uint8_t> source("input", input);
  Output<float> mean("result", result);
  const Interval columns = Interval::FromZero(source.extent(0));
  const Interval rows = Interval::FromZero(source.extent(1));
  const Interval planes = Interval::FromZero(source.extent(2));
  source.Needs({columns, rows, planes}).DenseRows();
  mean.Needs({kOneElement}).DenseRows();

  return RunPipeline({&source, &mean}, [&]() -> int {
    Stage<float> weight;
    RETURN_IF_FAILED(
        weight.Allocate("sample_zero_mean_gaussian_2d", {columns.WidenedTo(kVectorLanes), rows}));
    RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
      const float vertical = SquaredDeviations(y, mean_y, rows.extent());
      for (int x : columns) {
        weight(x, y) = Exp((vertical + SquaredDeviations(x, mean_x, columns.extent())) * -0.5f);
      }
    }));
    float total = SumOver(columns, rows, [&](int x, int y) { return weight(x, y); });
    if (total == 0.0f) total = 1.0f;

    RETURN_IF_FAILED(CheckExplicitBounds("result", "w", kOneElement, mean.range(0)));
    const View<const uint8_t> pixels = source.view();
    float sum_of_means = 0.0f;
    for (int c : planes) {
      sum_of_means +=
          SumOver(columns, rows, [&](int x, int y) { return weight(x, y) * pixels(x, y, c); }) /
          total;
    }
    mean.view()(0) = sum_of_means / static_cast<float>(planes.extent());
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
