// The best path, or the n best paths, of a transducer.
#pragma once

#include <vector>

#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

class QueueBase;

struct ShortestPathOptions {
  explicit ShortestPathOptions(QueueBase* state_queue) : state_queue(state_queue) {}

  QueueBase* state_queue;
  StateId source = kNoStateId;  // The start state, unless given.
  float delta = kDelta;
  int nshortest = 1;

  // For one path: stop at the first final state that leaves the queue. With a shortest-first queue
  // this leaves most of a delayed transducer unexpanded.
  bool first_path = false;

  // The rest are for several paths.
  bool unique = false;        // No two with the same labels. The input must be an acceptor.
  bool has_distance = false;  // The vector already holds the distances from the start.
  TropicalWeight weight_threshold = TropicalWeight::Zero();  // At most this far from the best.
  StateId state_threshold = kNoStateId;                      // About this many states at most.
};

// Replaces `ofst`, which must not be `ifst`, by the best paths; it has no states if there is none,
// and is left alone if none is asked for. One path is numbered from its end (0) to its start.
// Several each begin with an epsilon arc from the start, best first, and may hold further ones.
// `distance` is the vector by which the queue ranks; it is filled with distances from the source.
void ShortestPath(const StdFst& ifst, StdMutableFst* ofst, std::vector<TropicalWeight>* distance,
                  const ShortestPathOptions& options);

// The same with the automatic queue.
void ShortestPath(const StdFst& ifst, StdMutableFst* ofst, int nshortest = 1, bool unique = false,
                  bool first_path = false, TropicalWeight weight_threshold = TropicalWeight::Zero(),
                  StateId state_threshold = kNoStateId);

// Reduces `fst` to the output labels of its best path, without epsilons: what a StringPrinter
// takes.
void BestPathOutput(StdVectorFst* fst);

}  // namespace nlp_fst
