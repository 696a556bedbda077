// Notices when a simplex loop stops making progress. On a degenerate program the loop can then
// be going round the same few bases for ever, which neither Harris's test nor the random choice
// between exact ties rules out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

class StallWatch {
 public:
  // Improvements smaller than this share of the objective's magnitude (at least 1) do not count.
  static constexpr double kRelativeProgress = 1e-9;

  // Starts watching a loop over a program of the given size. It counts as stalled once it has
  // gone this many iterations without improvement: more than any honest run of degenerate steps
  // over such a program needs.
  void Start(int num_rows, int num_cols, int64_t iteration) {
    patience_ = 1000 + 2 * (int64_t{num_rows} + num_cols);
    best_ = kInfinity;
    last_progress_ = iteration;
  }

  // Takes the objective that the loop drives down, as it stands after `iteration` iterations. The
  // first objective after a start counts as progress; a NaN never does.
  bool Stalled(double objective, int64_t iteration) {
    if (best_ - objective > kRelativeProgress * std::max(1.0, std::abs(objective))) {
      best_ = objective;
      last_progress_ = iteration;
    }
    return iteration - last_progress_ > patience_;
  }

  // Watches afresh from here, with as much time again: after a change of costs the loop may first
  // lose a little of the objective that it had reached.
  void Forgive(int64_t iteration) {
    best_ = kInfinity;
    last_progress_ = iteration;
  }

 private:
  int64_t patience_ = 0;
  double best_ = kInfinity;
  int64_t last_progress_ = 0;
};

}  // namespace optimization::trelp
