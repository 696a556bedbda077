// Trimming.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vocalis/fst/components.h"
#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {
namespace internal {

// Whether each state lies on a path from the start to a final state, for a transducer that hands
// out its arcs as arrays; false, with `useful` undefined, if one does not. Only the states that the
// start reaches are searched, with Tarjan's algorithm carrying coaccessibility along: every member
// of a component learns it from the component's root, which is an ancestor of them all.
template <class A>
bool FindUsefulStatesOverArrays(const Fst<A>& fst, StateId num_states, std::vector<bool>* useful) {
  useful->assign(num_states, false);
  const StateId start = fst.Start();
  if (start == kNoStateId) return true;
  struct Frame {
    StateId state;
    const A* next_arc;
    const A* end;
  };
  constexpr StateId kUnseen = -1;
  std::vector<StateId> dfnumber(num_states, kUnseen);
  std::vector<StateId> lowlink(num_states);
  std::vector<bool> on_stack(num_states, false);
  std::vector<bool>& coaccess = *useful;  // Only accessible states are ever marked.
  std::vector<StateId> open_states;       // Those without a component yet.
  std::vector<Frame> frames;
  StateId num_discovered = 0;
  const auto open = [&](StateId s) {
    ArcIteratorData<A> data;
    fst.InitArcIterator(s, &data);
    if (data.base != nullptr || data.ref_count != nullptr) return false;
    dfnumber[s] = lowlink[s] = num_discovered++;
    open_states.push_back(s);
    on_stack[s] = true;
    frames.push_back({s, data.arcs, data.arcs + data.narcs});
    return true;
  };
  if (!open(start)) return false;
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const StateId s = frame.state;
    if (frame.next_arc != frame.end) {
      const StateId target = (frame.next_arc++)->nextstate;
      if (dfnumber[target] == kUnseen) {
        if (!open(target)) return false;
        continue;
      }
      if (on_stack[target]) lowlink[s] = std::min(lowlink[s], dfnumber[target]);
      if (coaccess[target]) coaccess[s] = true;
      continue;
    }
    frames.pop_back();
    if (fst.Final(s) != A::Weight::Zero()) coaccess[s] = true;
    if (lowlink[s] == dfnumber[s]) {
      StateId member;
      do {
        member = open_states.back();
        open_states.pop_back();
        on_stack[member] = false;
        coaccess[member] = coaccess[s];
      } while (member != s);
    }
    if (frames.empty()) break;
    const StateId parent = frames.back().state;
    if (coaccess[s]) coaccess[parent] = true;
    lowlink[parent] = std::min(lowlink[parent], lowlink[s]);
  }
  return true;
}

}  // namespace internal

// Deletes every state that lies on no path from the start to a final state. A transducer without
// such a path is left without states, and so without a start.
template <class A>
void Connect(MutableFst<A>* fst) {
  const StateId num_states = fst->NumStates();
  std::vector<bool> useful;
  if (!internal::FindUsefulStatesOverArrays(*fst, num_states, &useful)) {
    const Components components = FindComponents(*fst);
    for (StateId s = 0; s < num_states; ++s) {
      useful[s] = ValueAt(components.access, s) && components.coaccess[s];
    }
  }
  std::vector<StateId> useless;
  for (StateId s = 0; s < num_states; ++s) {
    if (!useful[s]) useless.push_back(s);
  }
  fst->DeleteStates(useless);
  fst->SetProperties(kAccessible | kCoAccessible, kAccessible | kCoAccessible);
}

extern template void Connect(StdMutableFst*);

}  // namespace nlp_fst
