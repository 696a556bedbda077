// Depth-first search with an explicit stack, so that its depth is not bounded by the call stack.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "vocalis/fst/fst.h"
#include "vocalis/fst/state_map.h"

namespace nlp_fst {

// The handlers of a visit. A visitor derives from it and hides those it cares about. One that
// returns false ends the visit, after OnFinish for every state still open.
struct DepthFirstVisitor {
  void OnStart() {}
  bool OnDiscover(StateId /*s*/, StateId /*root*/) { return true; }
  // Arcs from `s` to a state that is new, still open, or finished.
  template <class A>
  bool OnTreeArc(StateId /*s*/, const A& /*arc*/) {
    return true;
  }
  template <class A>
  bool OnBackArc(StateId /*s*/, const A& /*arc*/) {
    return true;
  }
  template <class A>
  bool OnForwardOrCrossArc(StateId /*s*/, const A& /*arc*/) {
    return true;
  }
  // `parent` is the state from which `s` was discovered, and `arc` the arc that led there; they
  // are kNoStateId and null for a root.
  template <class A>
  void OnFinish(StateId /*s*/, StateId /*parent*/, const A* /*arc*/) {}
  void OnEnd() {}
};

namespace internal {

template <class A, class Visitor, class Filter>
class DepthFirstSearch {
 public:
  // The colours of a transducer that knows its size are made at once, not state by state.
  DepthFirstSearch(const Fst<A>& fst, Visitor* visitor, Filter filter)
      : fst_(fst), visitor_(visitor), filter_(filter) {
    if (fst.Properties(kExpanded, false)) colors_.assign(CountStates(fst), Color::kUnseen);
  }

  // Visits what `root` reaches and no earlier tree did. False if the visitor called a halt.
  bool VisitTree(StateId root) {
    if (ColorOf(root) != Color::kUnseen) return true;
    bool go_on = Open(root, root);
    while (!stack_.empty()) {
      DfsState& frame = stack_.back();
      if (!go_on || frame.arcs.Done()) {
        Close();
        continue;
      }
      // A copy: the iterator may build its value in place, and the handlers see it after Next.
      const A arc = frame.arcs.Value();
      frame.arcs.Next();
      if (filter_(arc)) go_on = Follow(frame.state, arc, root);
    }
    return go_on;
  }

 private:
  enum class Color : uint8_t { kUnseen, kOpen, kFinished };

  struct DfsState {
    DfsState(const Fst<A>& fst, StateId s, const A& in) : state(s), arcs(fst, s), arc_in(in) {}

    StateId state;
    ArcIterator<Fst<A>> arcs;
    A arc_in;  // The arc by which the state was discovered; unused for a root.
  };

  Color& ColorOf(StateId s) { return GrowTo(colors_, s, Color::kUnseen); }

  bool Open(StateId s, StateId root, const A& arc_in = A()) {
    ColorOf(s) = Color::kOpen;
    stack_.emplace_back(fst_, s, arc_in);
    return visitor_->OnDiscover(s, root);
  }

  void Close() {
    const StateId s = stack_.back().state;
    const A arc_in = stack_.back().arc_in;
    ColorOf(s) = Color::kFinished;
    stack_.pop_back();
    if (stack_.empty()) {
      visitor_->OnFinish(s, kNoStateId, static_cast<const A*>(nullptr));
    } else {
      visitor_->OnFinish(s, stack_.back().state, &arc_in);
    }
  }

  bool Follow(StateId s, const A& arc, StateId root) {
    const Color color = ColorOf(arc.nextstate);
    if (color == Color::kOpen) return visitor_->OnBackArc(s, arc);
    if (color == Color::kFinished) return visitor_->OnForwardOrCrossArc(s, arc);
    return visitor_->OnTreeArc(s, arc) && Open(arc.nextstate, root, arc);
  }

  const Fst<A>& fst_;
  Visitor* visitor_;
  Filter filter_;
  std::vector<Color> colors_;
  std::deque<DfsState> stack_;  // Allocates frames by the block and never moves them.
};

}  // namespace internal

// Follows the arcs that pass `filter` from the start state and then, unless `access_only`, from
// each state not yet seen. Nothing is visited in a transducer without a start state.
template <class A, class Visitor, class Filter = AnyArcFilter>
void DepthFirstVisit(const Fst<A>& fst, Visitor* visitor, Filter filter = Filter(),
                     bool access_only = false) {
  visitor->OnStart();
  internal::DepthFirstSearch<A, Visitor, Filter> search(fst, visitor, filter);
  if (fst.Start() != kNoStateId && search.VisitTree(fst.Start()) && !access_only) {
    for (const StateId s : States(fst)) {
      if (!search.VisitTree(s)) break;
    }
  }
  visitor->OnEnd();
}

}  // namespace nlp_fst
