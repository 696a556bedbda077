// Topological order: one in which every arc leads forwards.
#pragma once

#include <optional>
#include <vector>

#include "vocalis/fst/depth_first_visit.h"
#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

class TopOrderVisitor : public DepthFirstVisitor {
 public:
  // Each visit starts afresh, so that one visitor may order several transducers in turn.
  void OnStart() {
    acyclic_ = true;
    finished_.clear();
  }
  template <class A>
  bool OnBackArc(StateId /*s*/, const A& /*arc*/) {
    return acyclic_ = false;
  }
  template <class A>
  void OnFinish(StateId s, StateId /*parent*/, const A* /*arc*/) {
    finished_.push_back(s);
  }

  // After the visit: the position of each state, or nothing if there was a cycle.
  std::optional<std::vector<StateId>> Order() const;

 private:
  bool acyclic_ = true;
  std::vector<StateId> finished_;
};

// The position of each state in a topological order of the arcs that pass `filter`, or nothing if
// they form a cycle. The order is empty for a transducer without a start state.
template <class A, class Filter = AnyArcFilter>
std::optional<std::vector<StateId>> TopOrder(const Fst<A>& fst, Filter filter = Filter()) {
  TopOrderVisitor visitor;
  DepthFirstVisit(fst, &visitor, filter);
  return visitor.Order();
}

// The states by position, from the positions by state.
std::vector<StateId> InvertOrder(const std::vector<StateId>& order);

// Renumbers each state s as order[s]. `order` is a permutation of the states.
void StateSort(StdMutableFst* fst, const std::vector<StateId>& order);

// Renumbers the states in topological order. False, with nothing changed, if there is a cycle.
bool TopSort(StdMutableFst* fst);

}  // namespace nlp_fst
