#include "vocalis/fst/components.h"

#include <algorithm>

namespace nlp_fst {

void StronglyConnectedVisitor::OnStart() {
  result_ = Components();
  Prove(kAcyclic | kInitialAcyclic | kAccessible | kCoAccessible);
  if (start_ == kNoStateId || num_states_ == 0) return;
  visits_.resize(num_states_);
  result_.scc.assign(num_states_, kNoStateId);
  result_.access.assign(num_states_, false);
  result_.coaccess.assign(num_states_, false);
}

bool StronglyConnectedVisitor::OnDiscover(StateId s, StateId root) {
  stack_.push_back(s);
  GrowTo(visits_, s) = {num_discovered_, num_discovered_};
  ++num_discovered_;
  GrowTo(result_.scc, s, kNoStateId);
  GrowTo(result_.coaccess, s);
  GrowTo(result_.access, s) = root == start_;
  if (root != start_) Prove(kNotAccessible);
  return true;
}

bool StronglyConnectedVisitor::OnBackArcTo(StateId s, StateId target) {
  Prove(target == start_ ? kCyclic | kInitialCyclic : kCyclic);
  return OnForwardOrCrossArcTo(s, target);
}

bool StronglyConnectedVisitor::OnForwardOrCrossArcTo(StateId s, StateId target) {
  const bool on_stack = result_.scc[target] == kNoStateId;
  if (on_stack) visits_[s].lowlink = std::min(visits_[s].lowlink, visits_[target].dfnumber);
  if (result_.coaccess[target]) result_.coaccess[s] = true;
  return true;
}

void StronglyConnectedVisitor::Finish(StateId s, StateId parent) {
  if (is_final_(s)) result_.coaccess[s] = true;
  if (visits_[s].dfnumber == visits_[s].lowlink) PopComponent(s);
  if (parent == kNoStateId) return;
  if (result_.coaccess[s]) result_.coaccess[parent] = true;
  visits_[parent].lowlink = std::min(visits_[parent].lowlink, visits_[s].lowlink);
}

// Every member is a descendant of the root, so the root already knows whether any is coaccessible.
void StronglyConnectedVisitor::PopComponent(StateId root) {
  const bool coaccessible = result_.coaccess[root];
  StateId member;
  do {
    member = stack_.back();
    stack_.pop_back();
    result_.scc[member] = result_.count;
    result_.coaccess[member] = coaccessible;
  } while (member != root);
  ++result_.count;
  if (!coaccessible) Prove(kNotCoAccessible);
}

// Components are found sinks first.
void StronglyConnectedVisitor::OnEnd() {
  for (StateId& component : result_.scc) component = result_.count - 1 - component;
}

}  // namespace nlp_fst
