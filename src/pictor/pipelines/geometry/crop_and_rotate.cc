#include "pictor/pipelines/geometry/crop_and_rotate.h"

#include <array>

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

// A source coordinate as a function of one output coordinate.
struct AxisMap {
  int64_t origin;
  int direction;  // 1 or -1.

  int64_t operator()(int coordinate) const { return origin + direction * int64_t{coordinate}; }
  Interval operator()(Interval range) const {
    return direction > 0 ? Interval(origin + range.first, origin + range.last)
                         : Interval(origin - range.last, origin - range.first);
  }
  Interval Preimage(Interval range) const { return AxisMap{-direction * origin, direction}(range); }
};

struct Turn {
  float degrees;
  bool sideways;  // Source x follows output y, and source y follows output x.
  AxisMap source_x;
  AxisMap source_y;

  Interval ColumnsRead(const BufferArgument& target) const {
    return source_x(target.range(sideways ? 1 : 0));
  }
  Interval RowsRead(const BufferArgument& target) const {
    return source_y(target.range(sideways ? 0 : 1));
  }
};

constexpr Turn kPlainCopy = {0.0f, false, {0, 1}, {0, 1}};

std::array<Turn, 4> QuarterTurns(int64_t width, int64_t height, int left, int top) {
  return {{{0.0f, false, {left, 1}, {top, 1}},
           {90.0f, true, {top, 1}, {height - 1 - left, -1}},
           {180.0f, false, {width - 1 - left, -1}, {height - 1 - top, -1}},
           {270.0f, true, {width - 1 - top, -1}, {left, 1}}}};
}

// The coordinates that a source dimension is clamped to, whatever the descriptor's minimum.
Interval Limits(const BufferArgument& source, int dimension) {
  return Interval::FromZero(source.extent(dimension));
}

void CopyUprightRow(const Input<uint8_t>& source, const Turn& turn, const Output<uint8_t>& target,
                    int c, int y) {
  const View<const uint8_t> from = source.view();
  const View<uint8_t> to = target.view();
  const Interval columns = target.range(0);
  const Interval inside = columns.Overlap(turn.source_x.Preimage(Limits(source, 0)));
  const int source_y = Limits(source, 1).Clamp(turn.source_y(y));
  const auto source_of = [&](int x) {
    return from.at(Limits(source, 0).Clamp(turn.source_x(x)), source_y, Limits(source, 2).Clamp(c));
  };
  for (int x : columns.Overlap({columns.first, int64_t{inside.first} - 1})) {
    to(x, y, c) = *source_of(x);
  }
  if (inside.extent() > 0 && turn.source_x.direction > 0) {
    std::copy_n(source_of(inside.first), inside.extent(), to.at(inside.first, y, c));
  } else if (inside.extent() > 0) {
    std::reverse_copy(source_of(inside.last), source_of(inside.first) + 1,
                      to.at(inside.first, y, c));
  }
  for (int x : columns.Overlap({int64_t{inside.last} + 1, columns.last})) {
    to(x, y, c) = *source_of(x);
  }
}

// The output column reads along one source row.
void CopySidewaysColumn(const Input<uint8_t>& source, const Turn& turn,
                        const Output<uint8_t>& target, int c, int x) {
  const View<const uint8_t> from = source.view();
  const View<uint8_t> to = target.view();
  const int first_x = source.range(0).first;
  const uint8_t* source_row =
      from.at(first_x, Limits(source, 1).Clamp(turn.source_y(x)), Limits(source, 2).Clamp(c));
  for (int y : target.range(1)) {
    to(x, y, c) = source_row[Limits(source, 0).Clamp(turn.source_x(y)) - first_x];
  }
}

}  // namespace

int crop_and_rotate_uint8_planar(buffer_t* input_crop_and_rotate, int input_width, int input_height,
                                 int post_rotate_crop_left, int post_rotate_crop_top,
                                 float rotation_angle, buffer_t* crop_and_rotate_result) {
  Input<uint8_t> source("input_crop_and_rotate", input_crop_and_rotate);
  Output<uint8_t> target("crop_and_rotate_result", crop_and_rotate_result);
  const auto turns =
      QuarterTurns(input_width, input_height, post_rotate_crop_left, post_rotate_crop_top);
  const auto match = std::find_if(turns.begin(), turns.end(),
                                  [&](const Turn& turn) { return turn.degrees == rotation_angle; });
  const bool is_quarter_turn = match != turns.end();
  const Turn& turn = is_quarter_turn ? *match : kPlainCopy;

  Interval columns_read = turn.ColumnsRead(target);
  Interval rows_read = turn.RowsRead(target);
  if (!is_quarter_turn) {
    // An unknown angle asks for everything that any angle could read.
    for (const Turn& other : turns) {
      columns_read = columns_read.Hull(other.ColumnsRead(target));
      rows_read = rows_read.Hull(other.RowsRead(target));
    }
  }
  source
      .Needs({Limits(source, 0).Clamp(columns_read), Limits(source, 1).Clamp(rows_read),
              Limits(source, 2).Clamp(target.range(2))})
      .DenseRows();
  target.Needs({target.range(0), target.range(1), target.range(2)}).DenseRows();

  return RunPipeline({&source, &target}, [&]() -> int {
    // Channel after channel: an upright turn in one loop over the rows, a sideways one in one
    // loop over the columns, and an unknown angle row by row on this thread.
    for (int c : target.range(2)) {
      if (turn.sideways) {
        RETURN_IF_FAILED(ParallelFor(
            target.range(0), [&](int x) { CopySidewaysColumn(source, turn, target, c, x); }));
      } else if (is_quarter_turn) {
        RETURN_IF_FAILED(ParallelFor(target.range(1),
                                     [&](int y) { CopyUprightRow(source, turn, target, c, y); }));
      } else {
        for (int y : target.range(1)) CopyUprightRow(source, turn, target, c, y);
      }
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
