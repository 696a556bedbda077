// Directions are handled as four times the gradient's angle, which makes the horizontal and the
// vertical edges of a tilted scene agree.
#include "pictor/pipelines/analysis/auto_rotate.h"

#include <cmath>
#include <numeric>

#include "base/numeric.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {
namespace {

constexpr int kBlurRadius = 3;
constexpr int kSmoothingRadius = 50;  // Bins.
constexpr int kBandsPerImage = 8;
constexpr int kBinCount = 900;  // Over a full turn of the fourfold angle.
constexpr Interval kBins = Interval::FromZero(kBinCount);
constexpr Interval kLevelBins{225, 227};  // No tilt.
// The bins that edges within 22.5 degrees of an axis fill, from +22.5 to -22.4 degrees.
constexpr Interval kTiltBins{0, 449};
// How far, in bins, the edges' mean direction may lie past an end of the range for a peak on that
// end to stand: 2.5 degrees of tilt.
constexpr float kEndReach = 25.0f;
constexpr float kBinsPerRadian = 143.239441f;
constexpr float kDegreesPerBin = 0.4f;
constexpr float kQuarterTurn = 1.57079637f;
constexpr float kStrongGradientSquared = 0.2f * 0.2f;
constexpr float kMinCoherenceSquared = 0.17f * 0.17f;

using Histogram = std::array<int32_t, kBinCount>;
using Scores = std::array<float, kBinCount>;

struct EdgeHistograms {
  Histogram vertical_edges;  // Their gradient is closer to the x axis.
  Histogram horizontal_edges;
};

template <int kRadius>
class Gaussian {
 public:
  explicit Gaussian(float deviation) {
    for (int k = -kRadius; k <= kRadius; ++k) {
      taps_[k + kRadius] = std::exp(static_cast<float>(-k * k) / (2.0f * deviation * deviation));
    }
    const float total = std::accumulate(taps_.begin(), taps_.end(), 0.0f);
    for (float& tap : taps_) tap /= total;
  }

  // Adds the weighted samples sample(-kRadius) ... sample(kRadius) to `sum`, in that order.
  template <class Sample>
  void AddTo(float& sum, Sample sample) const {
    for (int k = -kRadius; k <= kRadius; ++k) sum += taps_[k + kRadius] * sample(k);
  }

  template <class Sample>
  float Apply(Sample sample) const {
    float sum = 0.0f;
    AddTo(sum, sample);
    return sum;
  }

 private:
  std::array<float, 2 * kRadius + 1> taps_;
};

// The mean of the channels, 0 ... 1, with the edges repeated.
int ComputeGray(const Input<uint8_t>& source, int margin, Stage<float>& gray) {
  const Interval columns = source.range(0);
  const Interval rows = source.range(1);
  const Interval channels = source.range(2);
  RETURN_IF_FAILED(gray.Allocate("f0", {columns.Padded(margin), rows.Padded(margin)}));
  const View<const uint8_t> pixels = source.view();
  return ParallelFor(rows.Padded(margin), [&](int y) {
    for (int x : columns.Padded(margin)) {
      float sum = 0.0f;
      for (int c : channels) sum += pixels(columns.Clamp(x), rows.Clamp(y), c) * kInverse255;
      gray(x, y) = sum / static_cast<float>(channels.extent());
    }
  });
}

// The blurred grey image, one pixel beyond the input on every side. Each task blurs its column of
// the grey image into a row of its own, and adds the row's blur across into the zeroed result.
int ComputeBlurredGray(const Input<uint8_t>& source, Stage<float>& blurred) {
  Stage<float> gray;
  RETURN_IF_FAILED(ComputeGray(source, 1 + kBlurRadius, gray));
  const Interval columns = source.range(0).Padded(1);
  const Interval rows = source.range(1).Padded(1);
  RETURN_IF_FAILED(blurred.Allocate("f1", {columns, rows}));
  RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
    for (int x : columns) blurred(x, y) = 0.0f;
  }));
  const Gaussian<kBlurRadius> blur(1.0f);
  return ParallelFor(rows, [&](int y) -> int {
    Stage<float> row;
    RETURN_IF_FAILED(row.Allocate("f2", {columns.Padded(kBlurRadius)}));
    for (int x : columns.Padded(kBlurRadius)) {
      row(x) = blur.Apply([&](int k) { return gray(x, y + k); });
    }
    for (int x : columns) blur.AddTo(blurred(x, y), [&](int k) { return row(x + k); });
    return kSuccess;
  });
}

// The Sobel derivative at `centre` in the direction of the step `along`.
float Sobel(const float* centre, ptrdiff_t along, ptrdiff_t across) {
  const float* ahead = centre + along;
  const float* behind = centre - along;
  return (ahead[-across] + ahead[across]) + (*ahead + *ahead) - behind[across] - behind[-across] -
         (*behind + *behind);
}

// The image stages over the pixels whose directions count, each filled row by row.
struct Gradients {
  Stage<float> dx;  // Along the x axis.
  Stage<float> dy;  // Along y, which grows downwards.
};

struct Directions {
  Stage<float> cosine4;  // Of four times the gradient's angle; 0 for a weak gradient.
  Stage<float> sine4;
};

int ComputeGradients(View<const float> blurred, Interval columns, Interval rows, Gradients& out) {
  RETURN_IF_FAILED(out.dx.Allocate("f5", {columns, rows}));
  RETURN_IF_FAILED(out.dy.Allocate("grad_y", {columns, rows}));
  RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
    for (int x : columns) out.dx(x, y) = Sobel(blurred.at(x, y), 1, blurred.stride(1));
  }));
  return ParallelFor(rows, [&](int y) {
    for (int x : columns) out.dy(x, y) = Sobel(blurred.at(x, y), blurred.stride(1), 1);
  });
}

bool IsStrong(float dx, float dy) { return dx * dx + dy * dy > kStrongGradientSquared; }

// A strong gradient's direction as a unit vector, and the cosine and sine of twice and four times
// its angle; all 0 for a weak one.
struct Direction {
  Direction(float dx, float dy) {
    if (!IsStrong(dx, dy)) return;
    const float squared_length = dx * dx + dy * dy;
    const float cosine = dx / std::sqrt(squared_length);
    const float sine = dy / std::sqrt(squared_length);
    const float half_sine2 = cosine * sine;
    cosine2 = cosine * cosine - sine * sine;
    cosine4 = cosine2 * cosine2 - 2.0f * (half_sine2 * (2.0f * half_sine2));
    sine4 = (half_sine2 * cosine2) * 4.0f;
  }

  float cosine2 = 0.0f;
  float cosine4 = 0.0f;
  float sine4 = 0.0f;
};

int ComputeDirections(const Gradients& gradients, Interval columns, Interval rows,
                      Directions& out) {
  RETURN_IF_FAILED(out.cosine4.Allocate("f8", {columns, rows}));
  RETURN_IF_FAILED(out.sine4.Allocate("sin4", {columns, rows}));
  RETURN_IF_FAILED(ParallelFor(rows, [&](int y) {
    for (int x : columns)
      out.cosine4(x, y) = Direction(gradients.dx(x, y), gradients.dy(x, y)).cosine4;
  }));
  return ParallelFor(rows, [&](int y) {
    for (int x : columns) out.sine4(x, y) = Direction(gradients.dx(x, y), gradients.dy(x, y)).sine4;
  });
}

// Which edges a histogram counts: those whose gradient is closer to the x axis (vertical edges), or
// closer to the y axis.
enum class EdgeKind { kVertical, kHorizontal };

// Counts the strong edges within 22.5 degrees of an axis, in bands of rows that each count on their
// own. An image of fewer than 8 rows, a strip of a very flat photo, counts in bands of one row
// rather than failing for bands of none.
int CountEdges(const Gradients& gradients, const Directions& directions, Interval columns,
               Interval rows, EdgeKind kind, Histogram& counts) {
  const int band_rows = std::max(rows.extent() / kBandsPerImage, 1);
  const Interval bands = Interval::FromZero((rows.extent() + band_rows - 1) / band_rows);
  Stage<Histogram> band_counts;
  RETURN_IF_FAILED(band_counts.Allocate("hist_bands", {bands}));
  RETURN_IF_FAILED(ParallelFor(bands, [&](int band) { band_counts(band) = {}; }));
  RETURN_IF_FAILED(ParallelStrips(rows, band_rows, [&](Interval band) {
    Histogram& own = band_counts(band.first / band_rows);
    for (int y : band) {
      for (int x : columns) {
        const float cosine4 = directions.cosine4(x, y);
        if (!(cosine4 > 0.0f)) continue;
        const float cosine2 = Direction(gradients.dx(x, y), gradients.dy(x, y)).cosine2;
        if ((kind == EdgeKind::kVertical) != (cosine2 > 0.0f)) continue;
        const float sine4 = directions.sine4(x, y);
        const float bin = (std::atan2(sine4, cosine4) + kQuarterTurn) * kBinsPerRadian;
        ++own[kBins.Clamp(static_cast<int>(bin))];
      }
    }
  }));
  counts = {};
  for (int band : bands) {
    for (int bin : kBins) counts[bin] += band_counts(band)[bin];
  }
  return kSuccess;
}

// Sums `value`(x, y) over the image, each row left to right into its own sum, in tasks of a few
// rows, and then the rows from the top down.
template <class Value>
int SumOverImage(Interval columns, Interval rows, Value value, float& sum) {
  constexpr int kRowsPerTask = 4;
  Stage<float> row_sums;
  RETURN_IF_FAILED(row_sums.Allocate("sum_rows", {rows.WidenedTo(kRowsPerTask)}));
  RETURN_IF_FAILED(ParallelStrips(rows, kRowsPerTask, [&](Interval strip) {
    for (int y : strip) {
      float row_sum = 0.0f;
      for (int x : columns) row_sum += value(x, y);
      row_sums(y) = row_sum;
    }
  }));
  sum = 0.0f;
  for (int y : rows) sum += row_sums(y);
  return kSuccess;
}

struct Coherence {
  // The squared length of the mean of the strong edges' fourfold directions as unit vectors: how
  // far they agree on one direction. Not-a-number for an image without edges.
  float squared = 0.0f;
  // The direction of that mean, in bins; below 0 or above 450 past either end of the range.
  float mean_bin = 0.0f;
};

int MeasureCoherence(Gradients& gradients, Directions& directions, Interval columns, Interval rows,
                     Coherence& coherence) {
  float count = 0.0f;
  float cosine = 0.0f;
  float sine = 0.0f;
  RETURN_IF_FAILED(SumOverImage(
      columns, rows,
      [&](int x, int y) { return IsStrong(gradients.dx(x, y), gradients.dy(x, y)) ? 1.0f : 0.0f; },
      count));
  gradients.dx.Release();
  gradients.dy.Release();
  RETURN_IF_FAILED(SumOverImage(
      columns, rows, [&](int x, int y) { return directions.cosine4(x, y); }, cosine));
  RETURN_IF_FAILED(SumOverImage(
      columns, rows, [&](int x, int y) { return directions.sine4(x, y); }, sine));
  directions.cosine4.Release();
  directions.sine4.Release();
  const float mean_sine = sine / count;
  const float mean_cosine = cosine / count;
  coherence.squared = mean_sine * mean_sine + mean_cosine * mean_cosine;
  coherence.mean_bin = (std::atan2(mean_sine, mean_cosine) + kQuarterTurn) * kBinsPerRadian;
  return kSuccess;
}

// Whether a histogram is peaked enough to be believed. The sums wrap in 32 bits, which on a large
// image can reject a good histogram; that only withholds the suggestion.
bool IsPeaked(const Histogram& counts) {
  int32_t total = 0;
  int32_t squares = 0;
  int32_t moment = 0;
  for (int bin : kBins) {
    total = base::WrappingAdd(total, counts[bin]);
    squares = base::WrappingAdd(squares, base::WrappingMul(counts[bin], counts[bin]));
    moment = base::WrappingAdd(moment, base::WrappingMul(bin * bin, counts[bin]));
  }
  const int32_t mean = total / kBinCount;
  const int32_t peakedness = base::WrappingSub(squares, base::WrappingMul(mean, mean));
  const double spread = std::floor(static_cast<double>(moment) / std::max(total, 1));
  return static_cast<float>(peakedness) >= static_cast<float>(spread) * 3.3f;
}

// Each bin's share of the edges; all 0 for a histogram that is not believed.
Scores Shares(const Histogram& counts) {
  Scores shares = {};
  if (!IsPeaked(counts)) return shares;
  const float total = std::max(std::accumulate(counts.begin(), counts.end(), 0.0f), 1.0f);
  for (int bin : kBins) shares[bin] = static_cast<float>(counts[bin]) / total;
  return shares;
}

// Runs work(bin) over all bins, in tasks of four.
template <class Work>
int ForEachBin(Work work) {
  constexpr int kBinsPerTask = 4;
  return ParallelStrips(kBins, kBinsPerTask, [&](Interval bins) {
    for (int bin : bins) work(bin);
  });
}

// The first bin with the highest score.
int PeakBin(const EdgeHistograms& counts, int& peak) {
  constexpr float kVerticalEdgeWeight = 1.5f;
  constexpr float kLevelBonus = 1.01f;
  const Scores horizontal = Shares(counts.horizontal_edges);
  const Scores vertical = Shares(counts.vertical_edges);
  Scores raw;
  RETURN_IF_FAILED(ForEachBin(
      [&](int bin) { raw[bin] = horizontal[bin] + vertical[bin] * kVerticalEdgeWeight; }));

  const Gaussian<kSmoothingRadius> smoothing(8.0f);
  Scores smoothed;
  for (int bin : kBins) {
    smoothed[bin] = smoothing.Apply([&](int k) { return raw[kBins.Clamp(bin + k)]; });
  }
  Scores& scores = raw;  // The smoothed scores, the level ones raised, overwrite the raw ones.
  RETURN_IF_FAILED(ForEachBin([&](int bin) {
    scores[bin] = kLevelBins.Contains(bin) ? std::max(smoothed[bin], 1.0f / kBinCount) * kLevelBonus
                                           : smoothed[bin];
  }));

  peak = static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  return kSuccess;
}

// The tilt that the peak bin gives. A peak on an end of the range, or past it, while the edges'
// mean direction lies well past that end, is where the edges were cut off: the scene's lines run at
// some other angle, such as roof tiles or branches, and no tilt was found. A photo tilted by about
// 22.5 degrees has its edges straddle the end, so its mean lies on it, and keeps the end's angle.
float PeakDegrees(int peak, const Coherence& coherence) {
  const bool cut_off =
      (peak <= kTiltBins.first && coherence.mean_bin < -kEndReach) ||
      (peak >= kTiltBins.last && coherence.mean_bin > kTiltBins.last + 1 + kEndReach);
  if (cut_off) return 0.0f;
  return (static_cast<float>(peak) * -kDegreesPerBin + 90.0f) * 0.25f;
}

// The tilt in degrees, or 0 when the edges' directions are too scattered.
int EstimateTilt(const Input<uint8_t>& source, Interval columns, Interval rows, float& degrees) {
  Gradients gradients;
  {
    Stage<float> blurred;
    RETURN_IF_FAILED(ComputeBlurredGray(source, blurred));
    RETURN_IF_FAILED(ComputeGradients(blurred, columns, rows, gradients));
  }
  Directions directions;
  RETURN_IF_FAILED(ComputeDirections(gradients, columns, rows, directions));
  EdgeHistograms counts;
  RETURN_IF_FAILED(
      CountEdges(gradients, directions, columns, rows, EdgeKind::kVertical, counts.vertical_edges));
  RETURN_IF_FAILED(CountEdges(gradients, directions, columns, rows, EdgeKind::kHorizontal,
                              counts.horizontal_edges));
  int peak = 0;
  RETURN_IF_FAILED(PeakBin(counts, peak));
  Coherence coherence;
  RETURN_IF_FAILED(MeasureCoherence(gradients, directions, columns, rows, coherence));
  // Not-a-number, for an image without edges, does not count as scattered.
  degrees = coherence.squared <= kMinCoherenceSquared ? 0.0f : PeakDegrees(peak, coherence);
  return kSuccess;
}

}  // namespace

int auto_rotate_no_resampling(buffer_t* input_image, buffer_t* f28) {
  Input<uint8_t> source("input_image", input_image);
  Output<float> target("f28", f28);
  const Interval columns = Interval::FromZero(std::max(source.extent(0), 1));
  const Interval rows = Interval::FromZero(std::max(source.extent(1), 1));
  source.Needs({columns, rows, Interval::FromZero(source.extent(2))}).DenseRows();
  target.Needs({target.range(0), target.range(1)}).DenseRows();

  return RunPipeline({&source, &target}, [&]() -> int {
    float degrees = 0.0f;
    RETURN_IF_FAILED(EstimateTilt(source, columns, rows, degrees));
    for (int y : target.range(1)) {
      for (int x : target.range(0)) target.view()(x, y) = degrees;
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
