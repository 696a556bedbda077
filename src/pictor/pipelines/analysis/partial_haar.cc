#include "pictor/pipelines/analysis/partial_haar.h"

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kVectorLanes = 8;

// One axis of a level: the coordinates below `band` hold the sums of pairs, the rest differences.
struct HaarAxis {
  int Sign(int coordinate) const { return coordinate < band ? 1 : -1; }
  int PairStart(int coordinate) const {
    return Interval(0, size - 2).Clamp(2 * (int64_t{coordinate} - (coordinate < band ? 0 : band)));
  }

  int size;
  int band;
};

constexpr int kSignRow = 0;
constexpr int kPairRow = 1;

// The signs and the pair starts of an axis over `range`, as the rows of one table, which is named
// after the signs.
int Tabulate(const char* name, HaarAxis axis, Interval range, Stage<int32_t>* table) {
  RETURN_IF_FAILED(table->Allocate(name, {range, {kSignRow, kPairRow}}));
  for (int i : range) {
    (*table)(i, kSignRow) = axis.Sign(i);
    (*table)(i, kPairRow) = axis.PairStart(i);
  }
  return kSuccess;
}

template <class T>
int HaarLevel(View<const T> in, const Stage<int32_t>& horizontal, const Stage<int32_t>& vertical,
              Interval columns, Interval rows, View<int16_t> out) {
  return ParallelFor(rows, [&](int y) {
    const int top = vertical(y, kPairRow);
    const int vertical_sign = vertical(y, kSignRow);
    for (int c : kThreeChannels) {
      for (int x : columns) {
        const int left = horizontal(x, kPairRow);
        const int sign = horizontal(x, kSignRow);
        const auto pair = [&](int row) { return in(left, row, c) + sign * in(left + 1, row, c); };
        out(x, y, c) = static_cast<int16_t>(pair(top) + vertical_sign * pair(top + 1));
      }
    }
  });
}

}  // namespace

int partial_haar_filter_2_levels(buffer_t* input, buffer_t* iter2_next_result) {
  Input<uint8_t> source("input", input);
  Output<int16_t> target("iter2_next_result", iter2_next_result);
  const int width = source.extent(0);
  const int height = source.extent(1);
  const Interval columns = Interval::FromZero(std::max(width, 2));
  const Interval rows = Interval::FromZero(std::max(height, 2));
  const bool in_vectors =
      width >= 2 * kVectorLanes && (target.stride(0) == 1 || target.stride(2) == 1);
  source.Needs({columns, rows, kThreeChannels});
  target.Needs({in_vectors ? target.range(0).WidenedTo(kVectorLanes) : target.range(0),
                target.range(1), kThreeChannels});

  return RunPipeline({&source, &target}, [&]() -> int {
    Stage<int32_t> first_columns, first_rows;
    RETURN_IF_FAILED(Tabulate("iter1_sgn_x", {width, width / 2}, columns, &first_columns));
    RETURN_IF_FAILED(Tabulate("iter1_sgn_y", {height, height / 2}, rows, &first_rows));
    Stage<int16_t> first_level;
    RETURN_IF_FAILED(first_level.Allocate("iter1_next_result", {columns, rows, kThreeChannels}));
    RETURN_IF_FAILED(
        HaarLevel(source.view(), first_columns, first_rows, columns, rows, first_level));
    first_columns.Release();
    first_rows.Release();

    // The second level clamps its pairs to the first level's whole size, not its quarter.
    Stage<int32_t> second_columns, second_rows;
    RETURN_IF_FAILED(Tabulate("iter2_sgn_x", {width, width / 4}, target.range(0), &second_columns));
    RETURN_IF_FAILED(Tabulate("iter2_sgn_y", {height, height / 4}, target.range(1), &second_rows));
    RETURN_IF_FAILED(
        CheckExplicitBounds("iter2_next_result", "c", kThreeChannels, target.range(2)));
    return HaarLevel<int16_t>(first_level, second_columns, second_rows, target.range(0),
                              target.range(1), target.view());
  });
}

}  // namespace pictor::pipelines
