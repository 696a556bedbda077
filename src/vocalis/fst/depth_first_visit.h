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
  bool OnTreeArc(StateId /*s*/, StateId /*target*/) { return true; }
  bool OnBackArc(StateId /*s*/, StateId /*target*/) { return true; }
  bool OnForwardOrCrossArc(StateId /*s*/, StateId /*target*/) { return true; }
  // `parent` is kNoStateId for a root.
  void OnFinish(StateId /*s*/, StateId /*parent*/) {}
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
      const A& arc = frame.arcs.Value();
      const bool follow = filter_(arc);
      const StateId target = arc.nextstate;
      frame.arcs.Next();
      if (follow) go_on = Follow(frame.state, target, root);
    }
    return go_on;
  }

 private:
  enum class Color : uint8_t { kUnseen, kOpen, kFinished };

  struct DfsState {
    DfsState(const Fst<A>& fst, StateId s) : state(s), arcs(fst, s) {}

    StateId state;
    ArcIterator<Fst<A>> arcs;
  };

  Color& ColorOf(StateId s) { return GrowTo(colors_, s, Color::kUnseen); }

  bool Open(StateId s, StateId root) {
    ColorOf(s) = Color::kOpen;
    stack_.emplace_back(fst_, s);
    return visitor_->OnDiscover(s, root);
  }

  void Close() {
    const StateId s = stack_.back().state;
    ColorOf(s) = Color::kFinished;
    stack_.pop_back();
    visitor_->OnFinish(s, stack_.empty() ? kNoStateId : stack_.back().state);
  }

  bool Follow(StateId s, StateId target, StateId root) {
    const Color color = ColorOf(target);
    if (color == Color::kOpen) return visitor_->OnBackArc(s, target);
    if (color == Color::kFinished) return visitor_->OnForwardOrCrossArc(s, target);
    return visitor_->OnTreeArc(s, target) && Open(target, root);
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
