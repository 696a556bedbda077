#include "vocalis/fst/algorithms/search/prune.h"

#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {
namespace {

using Weight = TropicalWeight;

// Visits states in the order of their distance from the start, and judges their arcs.
class PruningSearch {
 public:
  PruningSearch(const StdFst& fst, const PruneOptions& options, bool copying)
      : to_final_(options.distance ? options.distance : &computed_to_final_),
        queue_(PruneStateOrder{this}) {
    const StateId start = fst.Start();
    // Nothing is kept without a start, under a negative threshold or with no state allowed;
    // the copying form then leaves its input unexpanded. The in-place form learns its distances
    // first, as its failure must be seen.
    const bool keeps_nothing = start == kNoStateId || options.state_threshold == 0 ||
                               NaturalLess(options.weight_threshold, Weight::One());
    if (keeps_nothing && copying) return;
    if (!options.distance) ShortestDistance(fst, &computed_to_final_, true, options.delta);
    if (keeps_nothing || Failed() || ToFinal(start) == Weight::Zero()) return;
    limit_ = Times(ToFinal(start), options.weight_threshold);
    GrowTo(from_start_, start, Weight::Zero()) = Weight::One();
    Schedule(start);
  }

  bool Failed() const { return IsFailedDistance(*to_final_); }
  bool Done() const { return queue_.Empty(); }
  bool Visited(StateId s) const { return ValueAt(visited_, s); }
  bool Scheduled(StateId s) const { return Visited(s) || queue_.Contains(s); }

  StateId VisitNext() {
    const StateId s = queue_.Pop();
    GrowTo(visited_, s) = true;
    return s;
  }

  bool KeepsFinal(StateId s, Weight final_weight) const {
    return !NaturalLess(limit_, Times(from_start_[s], final_weight));
  }

  bool KeepsArc(StateId s, const StdArc& arc) const {
    return !NaturalLess(limit_, Times(Times(from_start_[s], arc.weight), ToFinal(arc.nextstate)));
  }

  // Takes note of an arc that is kept, and has its next state visited.
  void Follow(StateId s, const StdArc& arc) {
    const Weight distance = Times(from_start_[s], arc.weight);
    Weight& best = GrowTo(from_start_, arc.nextstate, Weight::Zero());
    if (NaturalLess(distance, best)) best = distance;
    Schedule(arc.nextstate);
  }

 private:
  // By the distance from the start alone, the order in which the pruning search is defined. Ranking
  // by the whole cost through a state (times its distance onwards) would give the same arcs and
  // final weights under a weight threshold, but other states where a state threshold cuts the
  // search short.
  struct PruneStateOrder {
    bool operator()(StateId a, StateId b) const {
      return NaturalLess(search->from_start_[a], search->from_start_[b]);
    }

    const PruningSearch* search;
  };

  Weight ToFinal(StateId s) const { return ValueAt(*to_final_, s, Weight::Zero()); }

  void Schedule(StateId s) {
    if (!Visited(s)) queue_.Update(s);
  }

  std::vector<Weight> computed_to_final_;
  const std::vector<Weight>* to_final_;
  std::vector<Weight> from_start_;
  std::vector<bool> visited_;
  ShortestFirstQueue<PruneStateOrder> queue_;
  Weight limit_ = Weight::Zero();
};

bool Reached(StateId count, StateId threshold) {
  return threshold != kNoStateId && count >= threshold;
}

}  // namespace

void Prune(StdMutableFst* fst, const PruneOptions& options) {
  if (fst->NumStates() == 0) return;
  PruningSearch search(*fst, options, false);
  // With no state allowed nothing is kept, whatever the distances are.
  if (options.state_threshold == 0) return fst->DeleteStates();
  // Without distances there is nothing to judge the arcs by: rather than prune against a limit
  // that is not a number, the transducer is left whole and marked.
  if (search.Failed()) return fst->SetError();

  // Pruned arcs are led into a state that is deleted, and go with it.
  const StateId sink = fst->AddState();
  StateId num_scheduled = 1;
  while (!search.Done()) {
    const StateId s = search.VisitNext();
    if (!search.KeepsFinal(s, fst->Final(s))) fst->SetFinal(s, Weight::Zero());
    EditArcs(fst, s, [&](StdArc& arc) {
      const bool is_new = !search.Scheduled(arc.nextstate);
      if (!search.KeepsArc(s, arc)) {
        arc.nextstate = sink;
      } else if (!is_new || !Reached(num_scheduled, options.state_threshold)) {
        // A state already waiting is moved to its new rank even once the limit of states is
        // reached: its distance has changed, and a heap left unsorted would serve the states
        // in no defined order.
        search.Follow(s, arc);
        num_scheduled += is_new;
      }
    });
  }
  std::vector<StateId> dead;
  for (StateId s = 0; s <= sink; ++s) {
    if (!search.Visited(s)) dead.push_back(s);
  }
  fst->DeleteStates(dead);
}

void Prune(StdMutableFst* fst, Weight weight_threshold, StateId state_threshold) {
  Prune(fst, PruneOptions{weight_threshold, state_threshold});
}

void Prune(const StdFst& ifst, StdMutableFst* ofst, const PruneOptions& options) {
  StartResult(ifst, ofst);
  const StateId start = ifst.Start();  // A delayed input learns the start's distance only now.
  PruningSearch search(ifst, options, true);
  std::vector<StateId> copies;
  const auto copy_of = [&](StateId s) {
    StateId& copy = GrowTo(copies, s, kNoStateId);
    if (copy == kNoStateId) copy = ofst->AddState();
    return copy;
  };
  if (!search.Done()) ofst->SetStart(copy_of(start));
  while (!search.Done()) {
    const StateId s = search.VisitNext();
    if (search.KeepsFinal(s, ifst.Final(s))) ofst->SetFinal(copy_of(s), ifst.Final(s));
    for (StdArc arc : Arcs(ifst, s)) {
      if (!search.KeepsArc(s, arc) || Reached(ofst->NumStates(), options.state_threshold)) continue;
      search.Follow(s, arc);
      arc.nextstate = copy_of(arc.nextstate);
      ofst->AddArc(copy_of(s), arc);
    }
  }
  // An input in error gives a result in error, as every copying algorithm does.
  if (search.Failed() || ifst.Properties(kError, false)) ofst->SetError();
}

}  // namespace nlp_fst
