// Re-tunes quantisation steps to an image: each step moves to where distortion + lambda * rate is
// least, as estimated from a histogram of the coefficients at its position.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pictor/export/jpeg/quantizer.h"

namespace pictor::jpeg {

class CoefficientHistogram {
 public:
  static constexpr int kBinCount = 128;
  static constexpr int kBinWidth = 4;

  // The last counter takes the magnitudes that are too large to matter.
  using Bins = std::array<int32_t, kBinCount + 1>;

  void Add(const Block& coefficients);

  const Bins& at(int position) const { return bins_[position]; }

 private:
  std::array<Bins, kBlockSize> bins_{};
};

// A step falls by at most 12, and rises by at most `max_increase`.
void AdaptSteps(const CoefficientHistogram& histogram, int max_increase, QuantSteps* steps);

}  // namespace pictor::jpeg
