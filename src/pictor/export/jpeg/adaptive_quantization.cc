#include "pictor/export/jpeg/adaptive_quantization.h"

#include <cfloat>
#include <vector>

namespace pictor::jpeg {
namespace {

using Bins = CoefficientHistogram::Bins;

constexpr int kMaxDelta = 12;
constexpr int kDeltaCount = 2 * kMaxDelta + 1;

// How much each change of a step counts when the slopes around the present step are fitted.
constexpr int kDeltaWeights[kDeltaCount] = {0,   0,   0,  0,  0,  1, 5, 16, 43, 94, 164, 228, 255,
                                            228, 164, 94, 43, 16, 5, 1, 0,  0,  0,  0,   0};

constexpr double kMinCountPerBin = 0.5;
constexpr double kMinSquaredCorrelation = 0.5;
constexpr double kDefaultLambda = 128;

struct Cost {
  float distortion = FLT_MAX;
  float rate = 0;
};

// A position whose step may change, and its cost at each delta from -kMaxDelta up.
struct Candidate {
  int position;
  std::array<Cost, kDeltaCount> costs;
};

// The covariances of distortion and of rate with the delta.
struct Slopes {
  double distortion = 0;
  double rate = 0;
};

bool IsValidStep(int step) { return step >= kMinStep && step <= kMaxStep; }

// Errors at the lowest frequencies show as blocks.
bool IsFixedPosition(int position) { return position <= 1 || position == kBlockSide; }

bool IsTooSparse(const Bins& bins) {
  int64_t total = 0;
  int last_used = 0;
  for (int bin = 0; bin < CoefficientHistogram::kBinCount; ++bin) {
    total += bins[bin];
    if (bins[bin] != 0) last_used = bin;
  }
  return total < kMinCountPerBin * (last_used + 1);
}

Cost EstimateCost(const Bins& bins, int step) {
  if (!IsValidStep(step)) return {};
  const int reciprocal = (step + 65535) / step;
  double distortion = 0;
  double rate = 0;
  for (int bin = 0; bin < CoefficientHistogram::kBinCount; ++bin) {
    const int magnitude = CoefficientHistogram::kBinWidth * bin + 2;
    const int level = (reciprocal * magnitude + 32768) >> 16;
    const double error = magnitude - step * level;
    distortion += bins[bin] * (error * error);
    rate += static_cast<double>(bins[bin]) * BitCount(level);
  }
  return {static_cast<float>(distortion), static_cast<float>(rate)};
}

// Adds the candidate's slopes to the total. False, adding nothing, when its distortion does not
// follow the step closely enough to be trusted.
bool AddSlopes(const Candidate& candidate, Slopes* total) {
  // Weighted sums of x (the delta), d (distortion), r (rate) and their products.
  double w = 0, wx = 0, wxx = 0, wd = 0, wdd = 0, wdx = 0, wr = 0, wrx = 0;
  for (int i = 0; i < kDeltaCount; ++i) {
    const double weight = kDeltaWeights[i];
    const double x = i - kMaxDelta;
    const double d = candidate.costs[i].distortion;
    const double r = candidate.costs[i].rate;
    w += weight;
    wx += weight * x;
    wxx += weight * x * x;
    wd += weight * d;
    wdd += weight * d * d;
    wdx += weight * d * x;
    wr += weight * r;
    wrx += weight * r * x;
  }
  const double covariance = w * wdx - wx * wd;
  const double delta_variance = w * wxx - wx * wx;
  const double distortion_variance = w * wdd - wd * wd;
  if (covariance * covariance < kMinSquaredCorrelation * delta_variance * distortion_variance) {
    return false;
  }
  total->distortion += covariance;
  total->rate += w * wrx - wx * wr;
  return true;
}

// The distortion that one bit is worth, over the whole table.
double Lambda(const Slopes& total) {
  const bool is_measurable = total.distortion > 1000 && total.rate < -10;
  return is_measurable ? std::max(-total.distortion / total.rate, 1.0) : kDefaultLambda;
}

int BestStep(const Candidate& candidate, int step, int max_increase, double lambda) {
  int best_step = step;
  float best_score = FLT_MAX;
  for (int delta = -kMaxDelta; delta <= max_increase; ++delta) {
    const Cost& cost = candidate.costs[delta + kMaxDelta];
    const auto score = static_cast<float>(cost.distortion + lambda * cost.rate);
    if (IsValidStep(step + delta) && score < best_score) {
      best_score = score;
      best_step = step + delta;
    }
  }
  return best_step;
}

}  // namespace

void CoefficientHistogram::Add(const Block& coefficients) {
  Block bin;
  for (int i = 0; i < kBlockSize; ++i) {
    const uint16_t magnitude = std::max<int16_t>(coefficients[i], -coefficients[i]);
    bin[i] = std::min<int16_t>(magnitude / kBinWidth, kBinCount);
  }
#pragma GCC unroll 8
  for (int i = 0; i < kBlockSize; ++i) ++bins_[i][bin[i]];
}

void AdaptSteps(const CoefficientHistogram& histogram, int max_increase, QuantSteps* steps) {
  std::vector<Candidate> candidates;
  Slopes total;
  for (int position = 0; position < kBlockSize; ++position) {
    if (IsFixedPosition(position) || IsTooSparse(histogram.at(position))) continue;
    Candidate candidate{position};
    for (int i = 0; i < kDeltaCount; ++i) {
      candidate.costs[i] = EstimateCost(histogram.at(position), (*steps)[position] + i - kMaxDelta);
    }
    if (AddSlopes(candidate, &total)) candidates.push_back(candidate);
  }
  for (const Candidate& candidate : candidates) {
    uint8_t& step = (*steps)[candidate.position];
    step = BestStep(candidate, step, max_increase, Lambda(total));
  }
}

}  // namespace pictor::jpeg
