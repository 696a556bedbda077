// Pruning keeps the states and arcs that lie on paths close to the best one.
#pragma once

#include <vector>

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

struct PruneOptions {
  // Whether either threshold is set.
  bool Prunes() const {
    return weight_threshold != TropicalWeight::Zero() || state_threshold != kNoStateId;
  }

  // How much more than the best path a path may weigh.
  TropicalWeight weight_threshold = TropicalWeight::Zero();
  // The most states to keep; those on better paths come first.
  StateId state_threshold = kNoStateId;
  // The distance from each state to the final states. Computed, within `delta`, unless given.
  const std::vector<TropicalWeight>* distance = nullptr;
  float delta = kDelta;
};

// If the distances cannot be computed, the result gets kError and nothing is pruned or copied.
void Prune(StdMutableFst* fst, const PruneOptions& options);
void Prune(StdMutableFst* fst, TropicalWeight weight_threshold,
           StateId state_threshold = kNoStateId);

// Replaces `ofst` by what is kept. Given the distances, it expands only that part of `ifst`.
void Prune(const StdFst& ifst, StdMutableFst* ofst, const PruneOptions& options);

}  // namespace nlp_fst
