#include "pictor/pipelines/analysis/box_filter.h"

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinWidth = 16;
constexpr int kStripRows = 4;
constexpr int kStripColumns = 32;
constexpr int kMaxDiameter = 253;
constexpr Interval kOnlyPlane{0, 0};

// Neighbouring rows or columns, which are filtered together.
template <class T>
struct Lines {
  T* start;          // The first line's first sample.
  ptrdiff_t along;   // From one sample of a line to the next.
  ptrdiff_t across;  // From one line to the next.

  T& operator()(int sample, int line) const { return start[sample * along + line * across]; }
};

class BoxKernel {
 public:
  // An even box is centred by two end taps of half weight. Above 32 it goes without them.
  explicit BoxKernel(int diameter)
      : radius_((diameter - 1) / 2),
        end_weight_(diameter % 2 == 0 && diameter <= 32 ? 1 : 0),
        reciprocal_(UINT32_MAX / (2 * (2 * radius_ + 1 + end_weight_)) + 1) {}

  // Filters `count` lines of `length` samples at `positions`; `out` starts at the first of them.
  void Filter(Lines<const uint8_t> in, int count, int length, Interval positions,
              Lines<uint8_t> out) const {
    const Interval samples = Interval::FromZero(length);
    // The sums of the full-weight taps, kept one step behind the position.
    uint32_t sums[kStripColumns] = {};
    for (int tap : Interval::Sized(positions.first - 1, 1).Padded(radius_)) {
      for (int line = 0; line < count; ++line) sums[line] += in(samples.Clamp(tap), line);
    }
    for (int position : positions) {
      const int before = samples.Clamp(position - radius_ - 1);
      const int entering = samples.Clamp(int64_t{position} + radius_);
      const int after = samples.Clamp(int64_t{position} + radius_ + 1);
      for (int line = 0; line < count; ++line) {
        sums[line] += in(entering, line) - in(before, line);
        const uint32_t doubled =
            2 * sums[line] + end_weight_ * (in(before, line) + in(after, line));
        out(position - positions.first, line) = uint64_t{doubled} * reciprocal_ >> 32;
      }
    }
  }

 private:
  int radius_;
  int end_weight_;
  // 2^32 over the doubled total weight, rounded up. The quotients are exact for sums this small.
  uint32_t reciprocal_;
};

void ClearOutside(const Output<uint8_t>& target, Interval columns, Interval rows) {
  const View<uint8_t> pixels = target.view();
  for (int y : target.range(1)) {
    for (int x : target.range(0)) {
      if (!columns.Contains(x) || !rows.Contains(y)) pixels(x, y) = 0;
    }
  }
}

int Blur(const Input<uint8_t>& source, int diameter, const Output<uint8_t>& target) {
  const int width = source.extent(0);
  const int height = source.extent(1);
  const BoxKernel kernel(
      std::max(2, std::min({diameter, std::min(width, height) / 2 - 1, kMaxDiameter})));
  Interval columns = target.range(0).Overlap(source.range(0));
  const Interval rows = target.range(1).Overlap(source.range(1));
  if (columns.extent() <= 0 || rows.extent() <= 0) columns = Interval();

  Stage<uint8_t> blurred_rows;
  RETURN_IF_FAILED(blurred_rows.Allocate("horz_itermediate", {columns, source.range(1)}));
  RETURN_IF_FAILED(ParallelStrips(source.range(1), kStripRows, [&](Interval strip) {
    if (columns.extent() == 0) return;
    kernel.Filter({source.view().at(0, strip.first), 1, source.stride(1)}, strip.extent(), width,
                  columns,
                  {blurred_rows.at(columns.first, strip.first), 1, blurred_rows.stride(1)});
  }));

  RETURN_IF_FAILED(CheckExplicitBounds("vert", "c", kOnlyPlane, target.range(2)));
  ClearOutside(target, columns, rows);
  return ParallelStrips(columns, kStripColumns, [&](Interval strip) {
    kernel.Filter({blurred_rows.at(strip.first, 0), blurred_rows.stride(1), 1}, strip.extent(),
                  height, rows, {target.view().at(strip.first, rows.first), target.stride(1), 1});
  });
}

}  // namespace

int box_filter_grayscale(buffer_t* input, int diameter, buffer_t* vert) {
  Input<uint8_t> source("input", input);
  Output<uint8_t> target("vert", vert);
  source
      .Needs(
          {Interval::FromZero(source.extent(0)), Interval::FromZero(source.extent(1)), kOnlyPlane})
      .DenseRows();
  target
      .Needs(
          {target.range(0).WidenedTo(kMinWidth), target.range(1).WidenedTo(kStripRows), kOnlyPlane})
      .DenseRows();
  return RunPipeline({&source, &target}, [&] { return Blur(source, diameter, target); });
}

}  // namespace pictor::pipelines
