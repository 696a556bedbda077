#include "vocalis/fst/algorithms/search/n_best.h"

#include <algorithm>

#include "vocalis/fst/algorithms/connect.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {
namespace {

using Weight = TropicalWeight;
using BackArc = ReverseArc<StdArc>;

// A* over the reversed input, guided by exact distances. Each state of the result is one suffix of
// a path, so the result grows from its final state towards its start.
class NBestSearch {
 public:
  // `remaining` holds the distance from each state of `reversed` to its final states. It may grow
  // as `reversed` is expanded.
  NBestSearch(const Fst<BackArc>& reversed, const std::vector<Weight>& remaining,
              const ShortestPathOptions& options, StdMutableFst* result)
      : reversed_(reversed), remaining_(remaining), options_(options), result_(*result) {}

  void Run() {
    StartResult(reversed_, &result_);
    const StateId start = reversed_.Start();
    if (start != kNoStateId && Remaining(start) != Weight::Zero() &&
        !NaturalLess(options_.weight_threshold, Weight::One()) && options_.state_threshold != 0) {
      result_.SetStart(result_.AddState());
      result_.SetFinal(AddSuffix(start, Weight::One()));
      Search(Times(Remaining(start), options_.weight_threshold));
      Connect(&result_);
    }
    const uint64_t props =
        result_.Properties(kFstProperties, false) | reversed_.Properties(kError, false);
    result_.SetProperties(ShortestPathProperties(props, false), kFstProperties);
  }

 private:
  // In place of a state of the reversed input: the suffix is a whole path.
  static constexpr StateId kComplete = kNoStateId;

  struct Suffix {
    StateId result_state;
    StateId state;  // Of the reversed input.
    Weight weight;
    Weight best_total;  // Of the paths that end in this suffix.
  };

  // The heap's order of candidate paths, each valued by its weight times the best distance on
  // from its state, computed once when it is pushed. A whole path waits for every open one that
  // comes within delta of it, since rounding may have hidden that the other is better.
  auto PathPairOrder() const {
    return [delta = options_.delta](const Suffix& a, const Suffix& b) {
      const bool mixed = (a.state == kComplete) != (b.state == kComplete);
      if (mixed && ApproxEqual(a.best_total, b.best_total, delta)) return a.state == kComplete;
      return NaturalLess(b.best_total, a.best_total);
    };
  }

  Weight Remaining(StateId s) const {
    return s == kComplete ? Weight::One() : ValueAt(remaining_, s, Weight::Zero());
  }

  StateId AddSuffix(StateId state, Weight weight) {
    const StateId result_state = result_.AddState();
    heap_.push_back({result_state, state, weight, Times(Remaining(state), weight)});
    std::push_heap(heap_.begin(), heap_.end(), PathPairOrder());
    return result_state;
  }

  void Search(Weight limit) {
    std::vector<int> visits;  // By state of the reversed input.
    int num_paths = 0;
    while (!heap_.empty() && num_paths < options_.nshortest && !IsFull()) {
      std::pop_heap(heap_.begin(), heap_.end(), PathPairOrder());
      const Suffix suffix = heap_.back();
      heap_.pop_back();
      // A suffix whose paths weigh Zero leads to no path of the relation: it holds an arc of weight
      // Zero or a state the start never reaches. Without a threshold the limit is Zero too and
      // would let it through, so that a search short of n real paths would return one of
      // infinite cost; it is dropped before it adds states.
      if (suffix.best_total == Weight::Zero() || NaturalLess(limit, suffix.best_total)) continue;
      if (suffix.state == kComplete) {
        result_.AddArc(result_.Start(),
                       StdArc(kEpsilon, kEpsilon, Weight::One(), suffix.result_state));
        ++num_paths;
      } else if (++GrowTo(visits, suffix.state) <= options_.nshortest) {
        Extend(suffix);
      }
    }
  }

  bool IsFull() const {
    return options_.state_threshold != kNoStateId &&
           result_.NumStates() >= options_.state_threshold;
  }

  void Extend(const Suffix& suffix) {
    const auto prepend = [&](Label ilabel, Label olabel, Weight weight, StateId state) {
      const StateId longer = AddSuffix(state, Times(suffix.weight, weight));
      result_.AddArc(longer, StdArc(ilabel, olabel, weight, suffix.result_state));
    };
    for (const BackArc& arc : Arcs(reversed_, suffix.state)) {
      prepend(arc.ilabel, arc.olabel, arc.weight, arc.nextstate);
    }
    if (const Weight weight = reversed_.Final(suffix.state); weight != Weight::Zero()) {
      prepend(kEpsilon, kEpsilon, weight, kComplete);
    }
  }

  const Fst<BackArc>& reversed_;
  const std::vector<Weight>& remaining_;
  const ShortestPathOptions& options_;
  StdMutableFst& result_;
  std::vector<Suffix> heap_;
};

// Distances from the start of a transducer are distances to the end of its reversal, whose states
// are one higher and follow a new start.
std::vector<Weight> DistancesInReversal(const Fst<BackArc>& reversed,
                                        const std::vector<Weight>& distance) {
  std::vector<Weight> shifted(1, Weight::Zero());
  shifted.insert(shifted.end(), distance.begin(), distance.end());
  for (const BackArc& arc : Arcs(reversed, reversed.Start())) {
    shifted[0] =
        Plus(shifted[0], Times(arc.weight, ValueAt(shifted, arc.nextstate, Weight::Zero())));
  }
  return shifted;
}

}  // namespace

void NShortestPaths(const StdFst& ifst, StdMutableFst* ofst, std::vector<Weight>* distance,
                    const ShortestPathOptions& options) {
  if (!options.has_distance) {
    ShortestDistanceOptions distance_options(options.state_queue);
    distance_options.source = options.source;
    distance_options.delta = options.delta;
    ShortestDistance(ifst, distance, distance_options);
  }
  if (IsFailedDistance(*distance)) return ofst->SetError();

  VectorFst<BackArc> reversed;
  Reverse(ifst, &reversed);
  const std::vector<Weight> remaining = DistancesInReversal(reversed, *distance);
  // A final weight that is no number leaves the distance of the whole no number, by which the
  // search could rank nothing: that is an error, not a result.
  if (!remaining[0].Member()) return ofst->SetError();
  if (!options.unique) return NBestSearch(reversed, remaining, options, ofst).Run();

  DeterminizeFstOptions<BackArc> determinize_options;
  determinize_options.delta = options.delta;
  std::vector<Weight> subset_remaining;
  const DeterminizeFst<BackArc> subsets(reversed, &remaining, &subset_remaining,
                                        determinize_options);
  NBestSearch(subsets, subset_remaining, options, ofst).Run();
}

}  // namespace nlp_fst
