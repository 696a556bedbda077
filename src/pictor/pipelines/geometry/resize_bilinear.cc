#include "pictor/pipelines/geometry/resize_bilinear.h"

#include <cstring>
#include <utility>

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kFractionBits = 16;
constexpr int kVectorLanes = 4;
constexpr int kStripRows = 4;
constexpr uint8_t kMissingChannel = 255;

// A pair of neighbouring bytes is read as one 16-bit word, the first byte low.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// The two source coordinates that a destination coordinate blends, and the weight of the second.
struct Taps {
  int near;
  int far;
  uint8_t weight;
};

// Maps the destination coordinates of one axis into the source, in 16.16 fixed point.
class AxisScale {
 public:
  AxisScale(int source_size, int target_size)
      : source_(Interval::FromZero(source_size)), steps_(target_size < 3 ? 1 : target_size - 1) {
    // A source of no columns has every tap clamped to column 0, where any weight gives that
    // column's value; a scale of 0 keeps its positions from running negative.
    const int64_t span = std::max(source_.last, 0) * (int64_t{1} << kFractionBits);
    scale_ = (span + steps_ / 2) / steps_;
  }

  Taps TapsAt(int coordinate) const {
    // Further outside the destination the edge repeats anyway, and the product could overflow.
    const int64_t position = std::clamp<int64_t>(coordinate, -1, steps_ + 1) * scale_;
    const int64_t whole = position >> kFractionBits;
    return {source_.Clamp(whole), source_.Clamp(whole + 1),
            static_cast<uint8_t>((position & 0xFFFF) / 257)};
  }

  Interval Footprint(Interval range) const {
    const auto [low, high] = std::minmax(range.first, range.last);
    return {TapsAt(low).near, TapsAt(high).far};
  }

 private:
  Interval source_;
  int64_t steps_;
  int64_t scale_;
};

class Resizer {
 public:
  Resizer(const Input<uint8_t>& source, int source_channels, const Output<uint8_t>& target,
          const AxisScale& vertical)
      : source_(source), source_channels_(source_channels), target_(target), vertical_(vertical) {}

  // Tabulates the taps of every output column, as offsets from the start of a source row.
  int PlanColumns(const AxisScale& horizontal) {
    const Interval columns = Interval::FromZero(std::max(target_.extent(0), 0));
    RETURN_IF_FAILED(columns_.Allocate("column_taps", {columns}));
    const auto offset = [&](int x) { return (x - source_.range(0).first) * source_.stride(0); };
    Taps* column = columns_.data();
    for (int x : target_.range(0)) {
      const Taps taps = horizontal.TapsAt(x);
      *column++ = {offset(taps.near), offset(taps.far), taps.weight};
    }
    const Interval footprint = horizontal.Footprint(target_.range(0));
    if (source_.stride(0) != 1 || footprint.extent() < 2) return kSuccess;
    return PlanPairs(columns, footprint);
  }

  int ResizeRows(int c, Interval rows) const {
    Stage<uint8_t> scratch;
    RETURN_IF_FAILED(
        scratch.Allocate("y_interpolated", {Interval::FromZero(target_.extent(0)), {0, 1}}));
    Stage<uint16_t> pairs;
    if (pair_offsets_.data() != nullptr) {
      RETURN_IF_FAILED(pairs.Allocate("x_taps", {Interval::FromZero(target_.extent(0))}));
    }
    const View<uint8_t> target = target_.view();
    ScaledRow upper{scratch.at(0, 0)};
    ScaledRow lower{scratch.at(0, 1)};
    for (int y : rows) {
      const Taps taps = vertical_.TapsAt(y);
      if (lower.y == taps.near) std::swap(upper, lower);
      ScaleRow(taps.near, c, upper, pairs.data());
      ScaleRow(taps.far, c, lower, pairs.data());
      BlendRows(upper.pixels, lower.pixels, taps.weight, target.at(target_.range(0).first, y, c));
    }
    return kSuccess;
  }

 private:
  // A source row scaled to the output's width. Neighbouring output rows often share one.
  struct ScaledRow {
    uint8_t* pixels;
    int y = -1;
  };

  // With dense source rows, the two taps of a column are the two bytes at one offset: the low
  // byte weighs 255 - weight and the high one weight. A column whose taps coincide at the edge
  // takes the byte on the side that lies within `footprint`, at full weight, which gives the same
  // value.
  int PlanPairs(Interval columns, Interval footprint) {
    RETURN_IF_FAILED(pair_offsets_.Allocate("column_pairs", {columns}));
    RETURN_IF_FAILED(pair_weights_.Allocate("column_weights", {columns}));
    const int last_pair = footprint.last - 1 - source_.range(0).first;
    const Taps* column = columns_.data();
    for (int i : columns) {
      const Taps& taps = column[i];
      const bool coincide = taps.far == taps.near;
      const bool from_left = coincide && taps.near > last_pair;
      pair_offsets_(i) = from_left ? taps.near - 1 : taps.near;
      pair_weights_(i) = from_left ? 255 : coincide ? 0 : taps.weight;
    }
    return kSuccess;
  }

  void ScaleRow(int y, int c, ScaledRow& row, uint16_t* __restrict pairs) const {
    if (std::exchange(row.y, y) == y) return;
    const int width = target_.extent(0);
    uint8_t* __restrict scaled = row.pixels;
    if (c >= source_channels_) {
      std::fill_n(scaled, width, kMissingChannel);
      return;
    }
    const uint8_t* source = source_.view().at(source_.range(0).first, y, std::max(c, 0));
    if (pairs != nullptr) {
      // Gathers the pairs first, so that the blend runs in vectors.
      const int* offsets = pair_offsets_.data();
      for (int i = 0; i < width; ++i) std::memcpy(&pairs[i], source + offsets[i], sizeof *pairs);
      const uint8_t* __restrict weights = pair_weights_.data();
      for (int i = 0; i < width; ++i) {
        scaled[i] = lerp8(static_cast<uint8_t>(pairs[i]), pairs[i] >> 8, weights[i]);
      }
      return;
    }
    const Taps* columns = columns_.data();
    for (int i = 0; i < width; ++i) {
      scaled[i] = lerp8(source[columns[i].near], source[columns[i].far], columns[i].weight);
    }
  }

  void BlendRows(const uint8_t* __restrict upper, const uint8_t* __restrict lower, uint8_t weight,
                 uint8_t* __restrict out) const {
    const int width = target_.extent(0);
    const ptrdiff_t step = target_.stride(0);
    if (step == 1) {  // Vectorises.
      for (int i = 0; i < width; ++i) out[i] = lerp8(upper[i], lower[i], weight);
      return;
    }
    for (int i = 0; i < width; ++i) out[i * step] = lerp8(upper[i], lower[i], weight);
  }

  const Input<uint8_t>& source_;
  const int source_channels_;
  const Output<uint8_t>& target_;
  const AxisScale& vertical_;
  Stage<Taps> columns_;
  Stage<int> pair_offsets_;  // Empty unless the source rows are dense.
  Stage<uint8_t> pair_weights_;
};

bool HasVectorLayout(const BufferArgument& source, const BufferArgument& target) {
  return source.stride(0) == 1 || target.stride(0) == 1 ||
         (source.stride(2) == 1 && target.stride(2) == 1);
}

}  // namespace

int resize_image_bilinear(buffer_t* input, int src_width, int src_height, int src_channels,
                          int dst_width, int dst_height, int /*dst_channels*/,
                          buffer_t* resize_image_bilinear_output) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("resize_image_bilinear_output", resize_image_bilinear_output);
  const AxisScale horizontal(src_width, dst_width);
  const AxisScale vertical(src_height, dst_height);
  const Interval columns = target.range(0);
  const Interval rows = target.range(1);
  const bool in_vectors =
      std::min(src_width, dst_width) >= kVectorLanes && HasVectorLayout(source, target);
  const bool in_strips = dst_height > kStripRows;
  source.Needs({horizontal.Footprint(in_vectors ? columns.WidenedTo(kVectorLanes) : columns),
                vertical.Footprint(rows), Interval::FromZero(src_channels).Clamp(target.range(2))});
  target.Needs({columns, in_strips ? rows.WidenedTo(kStripRows) : rows, target.range(2)});

  return RunPipeline({&source, &target}, [&]() -> int {
    Resizer resizer(source, src_channels, target, vertical);
    RETURN_IF_FAILED(resizer.PlanColumns(horizontal));
    // Channel after channel: a loop over strips of rows, or the rows one by one on this thread
    // for a destination of at most one strip. A failed loop leaves the later channels unwritten.
    for (int c : target.range(2)) {
      if (!in_strips) {
        RETURN_IF_FAILED(resizer.ResizeRows(c, rows));
        continue;
      }
      RETURN_IF_FAILED(ParallelStrips(
          rows, kStripRows, [&](Interval strip) { return resizer.ResizeRows(c, strip); }));
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
