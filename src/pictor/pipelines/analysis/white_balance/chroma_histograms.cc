#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"

#include <cmath>

#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"

namespace pictor::pipelines {
namespace {

constexpr int kBandRows = 32;
constexpr float kFloor = 1e-6f;  // Keeps quotients and logarithms finite.
constexpr int kVotesPerPixel = 4;
// Just below the wrap, rounding can give bin 128. It is stored and then ignored.
constexpr Interval kStoredBins{0, kChromaBins.last + 1};

// The standard deviation of the 3 x 3 pixels around (x, y), with the edges repeated.
float LocalDeviation(const WorkingImage& working, int x, int y, int c) {
  constexpr float kNinth = 0.11111111f;
  float sum = 0.0f;
  float squares = 0.0f;
  for (int row : Interval(y, y).Padded(1)) {
    for (int column : Interval(x, x).Padded(1)) {
      const float value =
          working.lin_camera_rgb(working.columns.Clamp(column), working.rows.Clamp(row), c);
      sum += value;
      squares += value * value;
    }
  }
  return std::sqrt(std::max((squares - sum * (sum * kNinth)) * kNinth, 0.0f));
}

// features(x, y, colour, kind), with the kinds of the histograms.
int MakeFeatures(const WorkingImage& working, Stage<float>& features) {
  RETURN_IF_FAILED(features.Allocate(
      "features", {working.columns, working.rows, kThreeChannels, kHistogramKinds}));
  return ParallelStrips(working.rows, kBandRows, [&](Interval band) {
    for (int c : kThreeChannels) {
      for (int y : band) {
        for (int x : working.columns) {
          features(x, y, c, 0) = std::max(working.lin_camera_rgb(x, y, c), kFloor);
          features(x, y, c, 1) = std::max(LocalDeviation(working, x, y, c), kFloor);
        }
      }
    }
  });
}

int BinOf(float log_chroma) {
  const float wraps = std::floor(0.25f * log_chroma + 0.50390625f);
  return static_cast<int>(32.0f * log_chroma - 128.0f * wraps + 64.5f);
}

void Accumulate(const WorkingImage& working, View<const float> features, int kind,
                View<float> histogram) {
  std::fill_n(histogram.at(0, 0), kStoredBins.extent() * kStoredBins.extent(), 0.0f);
  for (int y : working.rows) {
    for (int x : working.columns) {
      if (!working.valid_pixel(x, y)) continue;
      const float red = features(x, y, 0, kind);
      const float green = features(x, y, 1, kind);
      const float blue = features(x, y, 2, kind);
      const float geometric_mean = Exp(Log((green * red) * blue) * 0.33333334f);
      const float weight = std::sqrt(geometric_mean);
      float& bin = histogram(BinOf(Log(green / red)), BinOf(Log(green / blue)));
      for (int vote = 0; vote < kVotesPerPixel; ++vote) bin += weight;
    }
  }
}

void Normalize(View<float> histogram) {
  float total = 0.0f;
  for (int v : kChromaBins) {
    for (int u : kChromaBins) total += histogram(u, v);
  }
  const float scale = 1.0f / (total * (1.0f / 1024) + kFloor);
  for (int v : kChromaBins) {
    for (int u : kChromaBins) histogram(u, v) = std::sqrt(scale * histogram(u, v));
  }
}

}  // namespace

int MakeChromaHistograms(const WorkingImage& working, Stage<float>& histograms) {
  Stage<float> features;
  RETURN_IF_FAILED(MakeFeatures(working, features));
  RETURN_IF_FAILED(
      histograms.Allocate("log_chroma_histogram", {kStoredBins, kStoredBins, kHistogramKinds}));
  return ParallelFor(kHistogramKinds, [&](int kind) {
    Accumulate(working, features, kind, histograms.Plane(kind));
    Normalize(histograms.Plane(kind));
  });
}

}  // namespace pictor::pipelines
