// Strongly connected components, and with them which states are of use.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "vocalis/fst/depth_first_visit.h"

namespace nlp_fst {

// The properties that finding the components decides.
inline constexpr uint64_t kComponentProperties =
    PropertyPairs(kCyclic | kInitialCyclic | kAccessible | kCoAccessible);

// The vectors are indexed by state, and empty for a transducer without a start state.
struct Components {
  bool Together(StateId a, StateId b) const { return !scc.empty() && scc[a] == scc[b]; }

  StateId count = 0;
  std::vector<StateId> scc;    // Numbered so that no arc leads to a lower component.
  std::vector<bool> access;    // The start state reaches it.
  std::vector<bool> coaccess;  // It reaches a final state.
  uint64_t properties = 0;     // Within kComponentProperties.
};

// Tarjan's algorithm, with coaccessibility carried along.
class StronglyConnectedVisitor : public DepthFirstVisitor {
 public:
  // `num_states`, if not 0, is the transducer's number of states, for which the vectors are made
  // at once; every state is discovered, so they end at that size either way.
  StronglyConnectedVisitor(StateId start, std::function<bool(StateId)> is_final, Components* result,
                           StateId num_states = 0)
      : start_(start), num_states_(num_states), is_final_(std::move(is_final)), result_(*result) {}

  void OnStart();
  bool OnDiscover(StateId s, StateId root);
  template <class A>
  bool OnBackArc(StateId s, const A& arc) {
    return OnBackArcTo(s, arc.nextstate);
  }
  template <class A>
  bool OnForwardOrCrossArc(StateId s, const A& arc) {
    return OnForwardOrCrossArcTo(s, arc.nextstate);
  }
  template <class A>
  void OnFinish(StateId s, StateId parent, const A* /*arc*/) {
    Finish(s, parent);
  }
  void OnEnd();

 private:
  struct Visit {
    StateId dfnumber;  // The order of discovery.
    StateId lowlink;   // The least dfnumber on the stack that the state is known to reach.
  };

  // The handlers need only the states at either end of an arc.
  bool OnBackArcTo(StateId s, StateId target);
  bool OnForwardOrCrossArcTo(StateId s, StateId target);
  void Finish(StateId s, StateId parent);

  void Prove(uint64_t bits) { result_.properties = WithProperties(result_.properties, bits); }
  void PopComponent(StateId root);

  const StateId start_;
  const StateId num_states_;
  const std::function<bool(StateId)> is_final_;
  Components& result_;
  StateId num_discovered_ = 0;
  std::vector<Visit> visits_;
  std::vector<StateId> stack_;  // The discovered states that have no component yet.
};

template <class A, class Filter = AnyArcFilter>
Components FindComponents(const Fst<A>& fst, Filter filter = Filter()) {
  Components components;
  const auto is_final = [&fst](StateId s) { return fst.Final(s) != A::Weight::Zero(); };
  const StateId num_states = fst.Properties(kExpanded, false) ? CountStates(fst) : 0;
  StronglyConnectedVisitor visitor(fst.Start(), is_final, &components, num_states);
  DepthFirstVisit(fst, &visitor, filter);
  return components;
}

}  // namespace nlp_fst
