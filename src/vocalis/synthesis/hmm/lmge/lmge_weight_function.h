// How much each frame of an utterance counts in the LMGE refinement: low (s_l) inside a unit,
// high (s_u) at a join between units, with sigmoid ramps (through s_m) over the first and last
// thirds of each unit. A frame's statistics are weighed by 1 - weight, so frames near real joins
// count least; a join cost of 0 means that two units were recorded together, and the weight stays
// low there. Diphone units invert the weights.
#pragma once

#include <vector>

#include "vocalis/synthesis/linguistic/items/linguistic_item.h"

namespace speech::fenra::hmm {

class LmgeWeightFunction {
 public:
  // `weights` are s_l, s_m and s_u; any other count leaves all three 0.
  LmgeWeightFunction(const std::vector<double>& weights, bool invert);

  // Per natural frame, from the units' "uf" "val_duration" (seconds) and, with `use_join_cost`,
  // their "join_cost", starting at `first_unit`. False when a unit lacks its duration.
  bool Build(int frames, float frame_shift, bool use_join_cost, const LinguisticItem* first_unit);

  // Reorders the weights along a path of natural frames, one per generated frame. False for a
  // path that names a frame beyond the weights.
  bool SetPath(const std::vector<unsigned>& path);

  const std::vector<double>& weights() const { return w_; }
  bool built() const { return built_; }

 private:
  static constexpr int kRampSize = 13;

  void Fill();
  double FirstThird(size_t unit, int j, int length, int third) const;
  double LastThird(size_t unit, int j, int length, int third) const;

  std::vector<double> w_;
  bool built_ = false;
  double s_u_ = 0;
  double s_l_ = 0;
  double s_m_ = 0;
  double rising_[kRampSize];
  double falling_[kRampSize];
  std::vector<unsigned> boundaries_;
  std::vector<bool> no_join_;  // Per unit: no join before it.
  bool invert_;
};

}  // namespace speech::fenra::hmm
