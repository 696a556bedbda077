// Epsilon removal: gets rid of the arcs that are epsilon on both sides, keeping the weight of every
// pair of strings.
#pragma once

#include <vector>

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

class QueueBase;

struct RmEpsilonOptions {
  explicit RmEpsilonOptions(QueueBase* state_queue) : state_queue(state_queue) {}

  QueueBase* state_queue;  // For searches along the epsilon arcs.
  float delta = kDelta;
  bool connect = true;  // Trim the result.
  // If either is set the result is pruned, in place of being trimmed.
  TropicalWeight weight_threshold = TropicalWeight::Zero();
  StateId state_threshold = kNoStateId;
};

// `distance` is scratch space: the vector by which the queue ranks.
void RmEpsilon(StdMutableFst* fst, std::vector<TropicalWeight>* distance,
               const RmEpsilonOptions& options);

// The same with the automatic queue.
void RmEpsilon(StdMutableFst* fst, bool connect = true,
               TropicalWeight weight_threshold = TropicalWeight::Zero(),
               StateId state_threshold = kNoStateId, float delta = kDelta);

}  // namespace nlp_fst
