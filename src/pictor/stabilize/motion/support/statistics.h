// Small numeric tools that all stages share: rounding, order statistics, a tabulated Gaussian and
// reproducible random numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/numeric.h"

namespace video::stabilization {

// Towards zero; saturates, and gives 0 for NaN.
template <typename Float>
constexpr int Truncate(Float value) {
  return base::SaturatingCast<int>(value);
}

// Halves go up. Meant for values that are not negative.
constexpr int RoundToInt(float value) { return Truncate(value + 0.5f); }

// The cell that holds a coordinate given in cells, or the nearest of the `count` cells.
constexpr int ClampedIndex(float coordinate, int count) {
  return std::clamp(Truncate(coordinate), 0, count - 1);
}

// The value of the given rank in ascending order, or of the nearest rank there is. Reorders the
// values, of which there must be at least one.
template <typename T>
T SelectRank(std::vector<T>* values, int rank) {
  const auto nth = values->begin() + std::clamp<int>(rank, 0, values->size() - 1);
  std::nth_element(values->begin(), nth, values->end());
  return *nth;
}

template <typename T>
T SelectQuantile(std::vector<T>* values, float fraction) {
  return SelectRank(values, Truncate(values->size() * fraction));
}

// The upper of the two middle values when their number is even.
template <typename T>
T SelectMedian(std::vector<T>* values) {
  return SelectRank(values, values->size() / 2);
}

// Not normalised: 1 at distance 0, even for a sigma of 0.
inline float Gaussian(float distance, float sigma) {
  return distance == 0 ? 1 : std::exp(-0.5f * distance * distance / (sigma * sigma));
}

// Gaussian(distance, sigma) for the distances from 0 to `range`, in steps.
class GaussianTable {
 public:
  GaussianTable(float sigma, float range) : steps_per_unit_(kSteps / range), step_(range / kSteps) {
    for (int i = 0; i < kSteps; ++i) values_[i] = Gaussian(i * range / kSteps, sigma);
  }

  // Distances beyond the range give the last entry. The entry is distance x (steps / range).
  float operator()(float distance) const {
    return values_[ClampedIndex(distance * steps_per_unit_, kSteps)];
  }

  // The same with the entry distance / (range / steps), which can round to the next entry.
  float AtStep(float distance) const { return values_[ClampedIndex(distance / step_, kSteps)]; }

 private:
  static constexpr int kSteps = 1024;
  float steps_per_unit_;
  float step_;
  std::array<float, kSteps> values_;
};

// Every instance gives the same draws, on every platform. Each random search makes its own, so that
// no result depends on earlier frames or on how threads are scheduled.
class FixedSeedRandom {
 public:
  // Uniform in [0, 1).
  float Unit() { return std::min((engine_() - 1) * 0x1p-31f, 0x1.fffffep-1f); }

  // Uniform in [0, count).
  int Index(int count) {
    constexpr uint32_t kOutputs = std::minstd_rand::max();
    const uint32_t unbiased_end = kOutputs - kOutputs % count;
    uint32_t draw;
    do {
      draw = engine_() - 1;
    } while (draw >= unbiased_end);
    return draw % count;
  }

 private:
  std::minstd_rand engine_{730517};
};

}  // namespace video::stabilization
