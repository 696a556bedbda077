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

// Sums over the strong edges: their number, and their fourfold directions as unit vectors.
struct DirectionSums {
  DirectionSums operator+(DirectionSums other) const {
    return {count + other.count, cosine + other.cosine, sine + other.sine};
  }

  // Not-a-number, for an image without edges, does not count as scattered.
  bool IsScattered() const {
    const float mean_sine = sine / count;
    const float mean_cosine = cosine / count;
    return mean_sine * mean_sine + mean_cosine * mean_cosine <= kMinCoherenceSquared;
  }

  float count = 0.0f;
  float cosine = 0.0f;
  float sine = 0.0f;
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

  // The weighted sum of sample(-kRadius) ... sample(kRadius), in that order.
  template <class Sample>
  float Apply(Sample sample) const {
    float sum = 0.0f;
    for (int k = -kRadius; k <= kRadius; ++k) sum += taps_[k + kRadius] * sample(k);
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

// The blurred grey image, one pixel beyond the input on every side.
int ComputeBlurredGray(const Input<uint8_t>& source, Stage<float>& blurred) {
  Stage<float> gray;
  RETURN_IF_FAILED(ComputeGray(source, 1 + kBlurRadius, gray));
  const Interval columns = source.range(0).Padded(1);
  const Interval rows = source.range(1).Padded(1);
  RETURN_IF_FAILED(blurred.Allocate("f1", {columns, rows}));
  const Gaussian<kBlurRadius> blur(1.0f);
  return ParallelFor(rows, [&](int y) -> int {
    Stage<float> row;
    RETURN_IF_FAILED(row.Allocate("f2", {columns.Padded(kBlurRadius)}));
    for (int x : columns.Padded(kBlurRadius)) {
      row(x) = blur.Apply([&](int k) { return gray(x, y + k); });
    }
    for (int x : columns) blurred(x, y) = blur.Apply([&](int k) { return row(x + k); });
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

// Counts the strong edges of one row that lie within 22.5 degrees of an axis, and sums all of them.
DirectionSums TallyRow(View<const float> blurred, int y, Interval columns, EdgeHistograms& counts) {
  DirectionSums sums;
  for (int x : columns) {
    const float dx = Sobel(blurred.at(x, y), 1, blurred.stride(1));
    const float dy = Sobel(blurred.at(x, y), blurred.stride(1), 1);
    const float squared_length = dx * dx + dy * dy;
    if (!(squared_length > kStrongGradientSquared)) continue;
    const float cosine = dx / std::sqrt(squared_length);
    const float sine = dy / std::sqrt(squared_length);
    const float half_sine2 = cosine * sine;
    const float cosine2 = cosine * cosine - sine * sine;
    const float cosine4 = cosine2 * cosine2 - 2.0f * (half_sine2 * (2.0f * half_sine2));
    const float sine4 = (half_sine2 * cosine2) * 4.0f;
    sums = sums + DirectionSums{1.0f, cosine4, sine4};
    if (cosine4 <= 0.0f) continue;
    const float bin = (std::atan2(sine4, cosine4) + kQuarterTurn) * kBinsPerRadian;
    Histogram& histogram = cosine2 > 0.0f ? counts.vertical_edges : counts.horizontal_edges;
    ++histogram[kBins.Clamp(static_cast<int>(bin))];
  }
  return sums;
}

int TallyEdges(View<const float> blurred, Interval columns, Interval rows, EdgeHistograms& counts,
               DirectionSums& sums) {
  // An image of fewer than 8 rows, a strip of a very flat photo, counts in bands of one row.
  const int band_rows = std::max(rows.extent() / kBandsPerImage, 1);
  const Interval bands = Interval::FromZero((rows.extent() + band_rows - 1) / band_rows);
  Stage<EdgeHistograms> band_counts;
  Stage<DirectionSums> row_sums;
  RETURN_IF_FAILED(band_counts.Allocate("hist_bands", {bands}));
  RETURN_IF_FAILED(row_sums.Allocate("sum_rows", {rows}));
  RETURN_IF_FAILED(ParallelStrips(rows, band_rows, [&](Interval band) {
    EdgeHistograms& own = band_counts(band.first / band_rows) = {};
    for (int y : band) row_sums(y) = TallyRow(blurred, y, columns, own);
  }));

  counts = {};
  for (int band : bands) {
    for (int bin : kBins) {
      counts.vertical_edges[bin] += band_counts(band).vertical_edges[bin];
      counts.horizontal_edges[bin] += band_counts(band).horizontal_edges[bin];
    }
  }
  sums = std::accumulate(row_sums.data(), row_sums.data() + rows.extent(), DirectionSums());
  return kSuccess;
}

// Whether a histogram is peaked enough to be believed. The sums wrap in 32 bits, which on a large
// image can reject a good histogram; that only withholds the suggestion.
bool IsPeaked(const Histogram& counts) {
  int32_t total = 0;
  int32_t squares = 0;
  int32_t moment = 0;
  for (int bin : kBins) {
    total += counts[bin];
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

float PeakAngle(const EdgeHistograms& counts) {
  constexpr float kVerticalEdgeWeight = 1.5f;
  constexpr float kLevelBonus = 1.01f;
  Scores raw = Shares(counts.horizontal_edges);
  const Scores vertical = Shares(counts.vertical_edges);
  for (int bin : kBins) raw[bin] += vertical[bin] * kVerticalEdgeWeight;

  const Gaussian<kSmoothingRadius> smoothing(8.0f);
  Scores scores;
  for (int bin : kBins) {
    scores[bin] = smoothing.Apply([&](int k) { return raw[kBins.Clamp(bin + k)]; });
  }
  for (int bin : kLevelBins) scores[bin] = std::max(scores[bin], 1.0f / kBinCount) * kLevelBonus;

  const auto peak = std::max_element(scores.begin(), scores.end()) - scores.begin();
  // A peak on either end of the range, or past it, lies where the edges were cut off: the scene's
  // lines run at some other angle, or at none, and no tilt was found.
  if (peak <= kTiltBins.first || peak >= kTiltBins.last) return 0.0f;
  return (static_cast<float>(peak) * -kDegreesPerBin + 90.0f) * 0.25f;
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
    Stage<float> blurred;
    EdgeHistograms counts;
    DirectionSums sums;
    RETURN_IF_FAILED(ComputeBlurredGray(source, blurred));
    RETURN_IF_FAILED(TallyEdges(blurred, columns, rows, counts, sums));
    const float degrees = sums.IsScattered() ? 0.0f : PeakAngle(counts);
    for (int y : target.range(1)) {
      for (int x : target.range(0)) target.view()(x, y) = degrees;
    }
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
