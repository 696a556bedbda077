// Determinisation: an equivalent transducer in which no state has two arcs with the same input
// label. Epsilon counts as a label like any other. It ends for every acyclic input and every
// unweighted acceptor, but not for everything else.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/fst/algorithms/optimize/determinize_state_table.h"
#include "vocalis/fst/cache/delayed_fst.h"

namespace nlp_fst {

// What to do when one input string has several outputs.
enum DeterminizeType {
  DETERMINIZE_FUNCTIONAL = 0,     // Report an error.
  DETERMINIZE_NONFUNCTIONAL = 1,  // Keep them all; they part at the end of the input.
  DETERMINIZE_BEST_OUTPUT = 2,    // Keep the one of least weight.
};

// What the eager and the delayed form share.
struct DeterminizeSettings {
  // Sets of input states whose weights round to the same multiples of it become one state.
  float delta = kDelta;
  // The input label of the arcs that emit output left over at a final state.
  Label final_label = kEpsilon;
  DeterminizeType type = DETERMINIZE_FUNCTIONAL;
  // Whether several such arcs of one state count up from `final_label`.
  bool increment_final_label = false;
};

template <class A = StdArc>
struct DeterminizeFstOptions : CacheOptions, DeterminizeSettings {
  // Both are the determiniser's once given; it makes its own where they are null. A copy of the
  // determiniser makes its own too, the table with the same table_size, and so does a second
  // determiniser given a table that another one has taken.
  std::shared_ptr<DefaultDeterminizeFilter<A>> filter;
  // For acceptors only: a transducer given one is in error and has no states.
  std::shared_ptr<DefaultDeterminizeStateTable<A>> state_table;
};

struct DeterminizeOptions : DeterminizeSettings {
  // If either is set the result is pruned; see PruneOptions.
  TropicalWeight weight_threshold = TropicalWeight::Zero();
  StateId state_threshold = kNoStateId;
};

// The delayed form; each state has its arcs in order of input label. For StdArc, and for acceptors
// over its ReverseArc.
template <class A>
class DeterminizeFst : public DelayedFst<A> {
 public:
  explicit DeterminizeFst(const Fst<A>& fst, const DeterminizeFstOptions<A>& options = {});

  // For acceptors. `in_dist` holds the distance from each state of `fst` to the final states;
  // `out_dist` receives the same for each state of the result as it is found. Both must outlive
  // this transducer, of which no safe copy can be made.
  DeterminizeFst(const Fst<A>& fst, const std::vector<TropicalWeight>* in_dist,
                 std::vector<TropicalWeight>* out_dist,
                 const DeterminizeFstOptions<A>& options = {});
};

extern template class DeterminizeFst<StdArc>;
extern template class DeterminizeFst<ReverseArc<StdArc>>;

// Replaces `ofst` by the whole result.
void Determinize(const StdFst& ifst, StdMutableFst* ofst, const DeterminizeOptions& options = {});

}  // namespace nlp_fst
