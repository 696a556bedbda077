#include "pictor/pipelines/analysis/box_filter.h"

#include <algorithm>

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinWidth = 16;
constexpr int kStripRows = 4;
constexpr int kWideStrip = 32;   // Columns of a task of the column sums above the bottom rows.
constexpr int kNarrowStrip = 4;  // Columns of a task of the bottom rows' column sums.
constexpr int kMaxDiameter = 253;
constexpr Interval kOnlyPlane{0, 0};

int CeilLog2(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

// A box of d taps along one axis, in 16-bit fixed point. The taps within (d - 1) / 2 of the centre
// weigh 2^s, with s = 6 - min(ceil(log2 d), 6); the two just beyond them weigh 2^(s - 1) when d is
// even and s >= 1, and nothing otherwise, so that an even box above 32 is the odd one of d - 1.
// The divisor is the total weight, and no sum passes 64515.
class BoxKernel {
 public:
  explicit BoxKernel(int diameter)
      : radius_((diameter - 1) / 2),
        scale_(6 - std::min(CeilLog2(diameter), 6)),
        end_weight_(diameter % 2 == 0 && scale_ >= 1 ? 1 << (scale_ - 1) : 0) {
    const int divisor = (((diameter - 1) << scale_) & 0xFE) + (1 << scale_);
    multiplier_ = BoxFilterDivisionTable()[divisor];
    shift_ = BoxFilterDivisionTable()[256 + divisor];
  }

  // The weighted sum at `p` of sample(k), which clamps k.
  template <class Sample>
  int SumAt(int p, Sample sample) const {
    int full = 0;
    for (int k = p - radius_; k <= p + radius_; ++k) full += sample(k);
    return (full << scale_) + end_weight_ * (sample(p - radius_ - 1) + sample(p + radius_ + 1));
  }

  // The weighted sum at `p` from the one at p - 1: a sample enters and one leaves the full-weight
  // taps, and the end taps move on.
  template <class Sample>
  int NextSum(int previous, int p, Sample sample) const {
    const int entering = sample(p + radius_);
    const int leaving = sample(p - radius_ - 1);
    const int ends = leaving + sample(p + radius_ + 1) - sample(p - radius_ - 2) - entering;
    return previous + (entering - leaving) * (1 << scale_) + end_weight_ * ends;
  }

  // The running sums of the full-weight taps and of the end taps, kept apart.
  template <class Sample>
  int FullSumAt(int p, Sample sample) const {
    int full = 0;
    for (int k = p - radius_; k <= p + radius_; ++k) full += sample(k);
    return full << scale_;
  }
  template <class Sample>
  int NextFullSum(int previous, int p, Sample sample) const {
    return previous + (sample(p + radius_) - sample(p - radius_ - 1)) * (1 << scale_);
  }
  template <class Sample>
  int EndSumAt(int p, Sample sample) const {
    return end_weight_ * (sample(p - radius_ - 1) + sample(p + radius_ + 1));
  }

  // The truncated mean of a sum, through the division table.
  uint8_t Mean(int sum) const {
    const uint32_t v = static_cast<uint16_t>(sum);
    const uint32_t t = (v * multiplier_) >> 16;
    return static_cast<uint8_t>((t + ((v - t) >> 1)) >> shift_);
  }

  int radius() const { return radius_; }

 private:
  int radius_;
  int scale_;
  int end_weight_;
  uint32_t multiplier_;
  uint32_t shift_;
};

// Row pass: each task of four rows keeps the running sums of its full-weight taps in `hsum` and of
// its end taps in `hedges`, and writes the means of its rows.
int BlurRows(const BoxKernel& kernel, const Input<uint8_t>& source, Interval columns,
             const Stage<uint8_t>& blurred_rows) {
  const View<const uint8_t> pixels = source.view();
  const Interval samples = source.range(0);
  return ParallelStrips(source.range(1), kStripRows, [&](Interval strip) -> int {
    // Four rows each, also for a last strip that is shorter.
    const Interval scratch_rows = Interval::Sized(strip.first, kStripRows);
    Stage<uint16_t> hsum;
    RETURN_IF_FAILED(hsum.Allocate("hsum", {columns, scratch_rows}));
    Stage<uint16_t> hedges;
    RETURN_IF_FAILED(hedges.Allocate("hedges", {columns, scratch_rows}));
    for (int y : strip) {
      const auto sample = [&](int x) { return int{pixels(samples.Clamp(x), y)}; };
      for (int x : columns) {
        hsum(x, y) = x == columns.first ? kernel.FullSumAt(x, sample)
                                        : kernel.NextFullSum(hsum(x - 1, y), x, sample);
        hedges(x, y) = kernel.EndSumAt(x, sample);
        blurred_rows(x, y) = kernel.Mean(hsum(x, y) + hedges(x, y));
      }
    }
    return kSuccess;
  });
}

// Column pass: the running column sums of the blurred rows over `rows`. The first row is summed
// here; the rows whose taps reach above the image and then the steady rows follow in strips of 32
// columns, and the bottom rows, whose taps reach below it, in strips of 4.
int SumColumns(const BoxKernel& kernel, const Stage<uint8_t>& blurred_rows, Interval image_rows,
               Interval columns, Interval rows, const Stage<uint16_t>& vsum) {
  if (columns.extent() <= 0 || rows.extent() <= 0) return kSuccess;
  const auto column_of = [&](int x) {
    return [&, x](int y) { return int{blurred_rows(x, image_rows.Clamp(y))}; };
  };
  for (int x : columns) vsum(x, rows.first) = kernel.SumAt(rows.first, column_of(x));

  // A step to row y reads the rows y - r - 2 to y + r + 1.
  const int64_t r = kernel.radius();
  const int64_t top_last =
      std::min<int64_t>(rows.last, std::max<int64_t>(rows.first, image_rows.first + r + 1));
  const int64_t steady_last =
      std::min<int64_t>(rows.last, std::max<int64_t>(top_last, image_rows.last - r - 1));
  const Interval top(rows.first + 1, top_last);
  const Interval steady(top_last + 1, steady_last);
  const Interval bottom(steady_last + 1, rows.last);
  const auto run = [&](Interval part) {
    return [&, part](Interval strip) {
      for (int x : strip) {
        const auto sample = column_of(x);
        for (int y : part) vsum(x, y) = kernel.NextSum(vsum(x, y - 1), y, sample);
      }
    };
  };
  RETURN_IF_FAILED(ParallelStrips(columns, kWideStrip, run(top)));
  RETURN_IF_FAILED(ParallelStrips(columns, kWideStrip, run(steady)));
  return ParallelStrips(columns, kNarrowStrip, run(bottom));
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
  RETURN_IF_FAILED(BlurRows(kernel, source, columns, blurred_rows));

  Stage<uint16_t> vsum;
  RETURN_IF_FAILED(vsum.Allocate("vsum", {columns, columns.extent() > 0 ? rows : Interval()}));
  RETURN_IF_FAILED(SumColumns(kernel, blurred_rows, source.range(1), columns, rows, vsum));

  RETURN_IF_FAILED(CheckExplicitBounds("vert", "c", kOnlyPlane, target.range(2)));
  const View<uint8_t> pixels = target.view();
  return ParallelStrips(target.range(1), kStripRows, [&](Interval strip) {
    for (int y : strip) {
      const bool inside = columns.extent() > 0 && rows.Contains(y);
      for (int x : target.range(0)) {
        pixels(x, y) = inside && columns.Contains(x) ? kernel.Mean(vsum(x, y)) : 0;
      }
    }
  });
}

}  // namespace

const uint16_t* BoxFilterDivisionTable() {
  static const auto* const table = [] {
    auto* entries = new uint16_t[2 * 256];
    entries[0] = 1;
    entries[256] = 7;
    entries[1] = 1;
    entries[257] = 0;
    for (int n = 2; n < 256; ++n) {
      const int bits = CeilLog2(n);
      entries[n] = static_cast<uint16_t>((uint64_t{1} << (16 + bits)) / n - 65535);
      entries[256 + n] = static_cast<uint16_t>(bits - 1);
    }
    return entries;
  }();
  return table;
}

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
