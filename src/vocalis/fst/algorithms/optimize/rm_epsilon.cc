#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "vocalis/fst/algorithms/connect.h"
#include "vocalis/fst/algorithms/search/prune.h"
#include "vocalis/fst/algorithms/search/shortest_distance.h"
#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {
namespace {

using Weight = TropicalWeight;

constexpr EpsilonArcFilter kIsEpsilon;

ShortestDistanceOptions DistanceOptions(const RmEpsilonOptions& options) {
  ShortestDistanceOptions distance_options(options.state_queue);
  distance_options.delta = options.delta;
  return distance_options;
}

// Gathers what a state can do by way of its epsilon paths.
class RmEpsilonState {
 public:
  RmEpsilonState(const StdFst& fst, std::vector<Weight>* distance, const RmEpsilonOptions& options)
      : fst_(fst), distances_(fst, distance, DistanceOptions(options)) {}

  // On failure there are no arcs and the final weight is Zero.
  bool Expand(StateId source) {
    ++expansion_;
    arcs_.clear();
    final_weight_ = Weight::Zero();
    if (!distances_.Run(source)) return false;
    pending_.push_back(source);
    while (!pending_.empty()) {
      const StateId s = pending_.back();
      pending_.pop_back();
      if (std::exchange(GrowTo(visited_in_, s), expansion_) != expansion_) Visit(s);
    }
    std::reverse(arcs_.begin(), arcs_.end());
    return true;
  }

  const std::vector<StdArc>& arcs() const { return arcs_; }
  Weight final_weight() const { return final_weight_; }

 private:
  // What makes arcs parallel.
  struct Element {
    uint32_t Hash() const { return ilabel * 7853u + olabel * 7867u + nextstate; }
    bool operator==(const Element& other) const {
      return ilabel == other.ilabel && olabel == other.olabel && nextstate == other.nextstate;
    }

    Label ilabel;
    Label olabel;
    StateId nextstate;
  };

  // Where an element stands in arcs_, if it was met in the current expansion.
  struct Placement {
    int expansion = 0;
    size_t index = 0;
  };

  void Visit(StateId s) {
    // A state met only along epsilon arcs of weight Zero is at distance Zero, and its arcs are
    // copied with weight Zero. Beyond it lie states that this closure's distances never touched:
    // the distance vector still holds another closure's values for them, which Distance does not
    // give out, so their arcs weigh Zero too rather than a weight that belongs to another state.
    const Weight distance = distances_.Distance(s);
    for (StdArc arc : Arcs(fst_, s)) {
      if (kIsEpsilon(arc)) {
        pending_.push_back(arc.nextstate);
      } else {
        arc.weight = Times(distance, arc.weight);
        AddOrMerge(arc);
      }
    }
    final_weight_ = Plus(final_weight_, Times(distance, fst_.Final(s)));
  }

  void AddOrMerge(const StdArc& arc) {
    const StateId element = elements_.FindState({arc.ilabel, arc.olabel, arc.nextstate});
    Placement& placement = GrowTo(placements_, element);
    if (placement.expansion == expansion_) {
      arcs_[placement.index].weight = Plus(arcs_[placement.index].weight, arc.weight);
    } else {
      placement = {expansion_, arcs_.size()};
      arcs_.push_back(arc);
    }
  }

  const StdFst& fst_;
  ShortestDistanceState<StdArc, EpsilonArcFilter> distances_;
  int expansion_ = 0;  // Stamps the tables below, so that they need no clearing.
  std::vector<int> visited_in_;
  CompactHashStateTable<Element> elements_;
  std::vector<Placement> placements_;
  std::vector<StateId> pending_;
  std::vector<StdArc> arcs_;
  Weight final_weight_;
};

// The states that can still be entered once the epsilon arcs are gone.
std::vector<bool> StatesEnteredWithoutEpsilon(const StdMutableFst& fst) {
  std::vector<bool> entered(fst.NumStates());
  entered[fst.Start()] = true;
  for (StateId s = 0; s < fst.NumStates(); ++s) {
    for (const StdArc& arc : Arcs(fst, s)) {
      if (!kIsEpsilon(arc)) entered[arc.nextstate] = true;
    }
  }
  return entered;
}

// The states with the targets of epsilon arcs first, so that most closures meet states that are
// already free of epsilons. Nothing if the transducer wrongly claims to be acyclic.
std::optional<std::vector<StateId>> ProcessingOrder(const StdMutableFst& fst) {
  std::vector<StateId> states(fst.NumStates());
  std::iota(states.begin(), states.end(), 0);
  if (fst.Properties(kTopSorted, false))
    return std::vector<StateId>(states.rbegin(), states.rend());
  const std::optional<std::vector<StateId>> rank = fst.Properties(kAcyclic, false)
                                                       ? TopOrder(fst, kIsEpsilon)
                                                       : FindComponents(fst, kIsEpsilon).scc;
  if (!rank) return std::nullopt;
  std::stable_sort(states.begin(), states.end(),
                   [&](StateId a, StateId b) { return (*rank)[a] > (*rank)[b]; });
  return states;
}

}  // namespace

void RmEpsilon(StdMutableFst* fst, std::vector<Weight>* distance, const RmEpsilonOptions& options) {
  if (fst->Start() == kNoStateId) return;
  const std::optional<std::vector<StateId>> order = ProcessingOrder(*fst);
  if (!order) {
    FST_ERROR() << "RmEpsilon: Inconsistent acyclic property bit";
    return fst->SetError();
  }
  const PruneOptions pruning{options.weight_threshold, options.state_threshold};
  const std::vector<bool> needed = options.connect || pruning.Prunes()
                                       ? StatesEnteredWithoutEpsilon(*fst)
                                       : std::vector<bool>(fst->NumStates(), true);

  RmEpsilonState closure(*fst, distance, options);
  bool failed = false;
  for (const StateId s : *order) {
    if (!needed[s]) continue;
    failed |= !closure.Expand(s);
    fst->SetFinal(s, closure.final_weight());
    ReplaceArcs(fst, s, closure.arcs());
  }
  for (const StateId s : *order) {
    if (!needed[s]) fst->DeleteArcs(s);
  }
  if (failed) fst->SetError();
  fst->SetProperties(RmEpsilonProperties(fst->Properties(kFstProperties, false), false),
                     kFstProperties);

  if (pruning.Prunes()) {
    Prune(fst, pruning);
  } else if (options.connect) {
    Connect(fst);
  }
}

void RmEpsilon(StdMutableFst* fst, bool connect, Weight weight_threshold, StateId state_threshold,
               float delta) {
  std::vector<Weight> distance;
  AutoQueue queue(*fst, &distance, kIsEpsilon);
  RmEpsilonOptions options(&queue);
  options.delta = delta;
  options.connect = connect;
  options.weight_threshold = weight_threshold;
  options.state_threshold = state_threshold;
  RmEpsilon(fst, &distance, options);
}

}  // namespace nlp_fst
