// Which final states each state of a transducer reaches, as short lists of intervals of indices.
//
// The final states are numbered from 1 in the order in which a depth-first visit discovers them,
// so that the finals below a state in the search tree form one interval. A cyclic transducer is
// first condensed into its strongly connected components.
#pragma once

#include <vector>

#include "vocalis/fst/components.h"
#include "vocalis/fst/depth_first_visit.h"
#include "vocalis/fst/lookahead/interval_set.h"
#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

// Builds the interval set of every state bottom-up during a visit of an acyclic transducer. It
// numbers the final states itself when `state2index` starts empty, or else takes their indices
// from it, for a transducer whose final states have no arcs.
template <class A>
class IntervalReachVisitor : public DepthFirstVisitor {
 public:
  IntervalReachVisitor(const Fst<A>& fst, std::vector<IndexIntervalSet>* interval_sets,
                       std::vector<int32_t>* state2index)
      : fst_(fst),
        interval_sets_(*interval_sets),
        state2index_(*state2index),
        next_index_(state2index->empty() ? 1 : -1) {
    interval_sets_.clear();
  }

  void OnStart() { error_ = false; }

  bool OnDiscover(StateId s, StateId /*root*/) {
    if (interval_sets_.size() <= static_cast<size_t>(s)) interval_sets_.resize(s + 1);
    if (state2index_.size() <= static_cast<size_t>(s)) state2index_.resize(s + 1, -1);
    if (fst_.Final(s) == A::Weight::Zero()) return true;
    if (Numbering()) {
      interval_sets_[s].Intervals().push_back({next_index_, next_index_ + 1});
      state2index_[s] = next_index_++;
      return true;
    }
    if (fst_.NumArcs(s) > 0) {
      return Fail("IntervalReachVisitor: state2index map must be empty for this FST");
    }
    const int32_t index = state2index_[s];
    if (index < 0) return Fail("IntervalReachVisitor: state2index map incomplete");
    interval_sets_[s].Intervals().push_back({index, index + 1});
    return true;
  }

  bool OnBackArc(StateId /*s*/, const A& /*arc*/) {
    return Fail("IntervalReachVisitor: Cyclic input");
  }

  bool OnForwardOrCrossArc(StateId s, const A& arc) {
    interval_sets_[s].AddAll(interval_sets_[arc.nextstate]);
    return true;
  }

  void OnFinish(StateId s, StateId parent, const A* /*arc*/) {
    IndexIntervalSet& set = interval_sets_[s];
    // The first interval, of `s` itself, grows over every final discovered below it.
    if (Numbering() && fst_.Final(s) != A::Weight::Zero())
      set.Intervals().front().end = next_index_;
    set.Canonicalize();
    if (parent != kNoStateId) interval_sets_[parent].AddAll(set);
  }

  bool Error() const { return error_; }

 private:
  bool Numbering() const { return next_index_ >= 0; }

  bool Fail(const char* message) {
    FST_ERROR() << message;
    error_ = true;
    return false;
  }

  const Fst<A>& fst_;
  std::vector<IndexIntervalSet>& interval_sets_;
  std::vector<int32_t>& state2index_;
  int32_t next_index_;
  bool error_ = false;
};

// Computed whole by the constructor. Final state t is reachable from s exactly when
// GetIntervalSets()[s] contains GetState2Index()[t]. Check Error() before using the arrays.
template <class A>
class StateReachable {
 public:
  explicit StateReachable(const Fst<A>& fst) {
    if (fst.Properties(kAcyclic, true)) {
      IntervalReachVisitor<A> visitor(fst, &interval_sets_, &state2index_);
      DepthFirstVisit(fst, &visitor);
      error_ = visitor.Error();
    } else {
      ReachThroughComponents(fst);
    }
  }

  const std::vector<IndexIntervalSet>& GetIntervalSets() const { return interval_sets_; }
  const std::vector<int32_t>& GetState2Index() const { return state2index_; }
  bool Error() const { return error_; }

 private:
  // The states of one component share its set and its index. A final state may form a component
  // only alone, or one index would stand for several finals.
  void ReachThroughComponents(const Fst<A>& fst) {
    const Components components = FindComponents(fst);
    if (components.scc.empty()) return;
    const VectorFst<A> condensed = Condense(fst, components.scc);
    const StateReachable nested(condensed);
    if (nested.Error()) {
      error_ = true;
      return;
    }
    std::vector<StateId> sizes(condensed.NumStates(), 0);
    for (const StateId k : components.scc) ++sizes[k];
    interval_sets_.assign(components.scc.size(), IndexIntervalSet());
    state2index_.assign(components.scc.size(), -1);
    for (size_t s = 0; s < components.scc.size(); ++s) {
      const StateId k = components.scc[s];
      interval_sets_[s] = nested.interval_sets_[k];
      state2index_[s] = nested.state2index_[k];
      if (condensed.Final(k) != A::Weight::Zero() && sizes[k] > 1) {
        FST_ERROR() << "StateReachable: Final state contained in a cycle";
        error_ = true;
        return;
      }
    }
  }

  // One state per component, with the arcs between components and the Plus of the final weights.
  static VectorFst<A> Condense(const Fst<A>& fst, const std::vector<StateId>& scc) {
    VectorFst<A> condensed;
    const auto ensure = [&condensed](StateId k) {
      while (condensed.NumStates() <= k) condensed.AddState();
    };
    for (size_t i = 0; i < scc.size(); ++i) {
      const auto s = static_cast<StateId>(i);
      const StateId k = scc[s];
      ensure(k);
      if (s == fst.Start()) condensed.SetStart(k);
      const typename A::Weight final_weight = fst.Final(s);
      if (final_weight != A::Weight::Zero()) {
        condensed.SetFinal(k, Plus(condensed.Final(k), final_weight));
      }
      for (const A& arc : Arcs(fst, s)) {
        const StateId target = scc[arc.nextstate];
        if (target == k) continue;
        ensure(target);
        condensed.AddArc(k, A(arc.ilabel, arc.olabel, arc.weight, target));
      }
    }
    condensed.SetProperties(kAcyclic | kInitialAcyclic, PropertyPairs(kAcyclic | kInitialAcyclic));
    return condensed;
  }

  std::vector<IndexIntervalSet> interval_sets_;
  std::vector<int32_t> state2index_;
  bool error_ = false;
};

}  // namespace nlp_fst
