#include "vocalis/fst/algorithms/optimize/state_partition.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {
namespace {

using Transition = AutomatonState::Transition;

// Classes of states that can be split in time proportional to the smaller part. The members of a
// class lie together in one array, the marked ones at the front.
class StatePartition {
 public:
  // One class of all.
  explicit StatePartition(StateId num_states)
      : members_(num_states), class_of_(num_states, 0), classes_{{0, 0, num_states}} {
    std::iota(members_.begin(), members_.end(), 0);
    position_ = members_;
  }

  const std::vector<StateId>& class_of() const { return class_of_; }

  template <class Visit>
  void ForEachMember(StateId c, Visit visit) const {
    std::for_each(&members_[classes_[c].begin], members_.data() + classes_[c].end, visit);
  }

  void MarkForSplit(StateId s) {
    Class& c = classes_[class_of_[s]];
    if (position_[s] < c.marked_end) return;
    if (c.marked_end == c.begin) touched_.push_back(class_of_[s]);
    const StateId displaced = members_[c.marked_end++];
    std::swap(members_[position_[s]], members_[position_[displaced]]);
    std::swap(position_[s], position_[displaced]);
  }

  // Parts the marked members of each class from the others, and appends the new classes to
  // `new_classes`. Of two parts, the smaller is the new one.
  void FinishSplits(std::vector<StateId>* new_classes) {
    for (const StateId id : touched_) {
      const Class whole = classes_[id];
      Class larger{whole.begin, whole.begin, whole.marked_end};
      Class smaller{whole.marked_end, whole.marked_end, whole.end};
      if (larger.size() <= smaller.size()) std::swap(larger, smaller);
      classes_[id] = larger;
      if (smaller.size() == 0) continue;
      const auto new_id = static_cast<StateId>(classes_.size());
      classes_.push_back(smaller);
      ForEachMember(new_id, [&](StateId s) { class_of_[s] = new_id; });
      new_classes->push_back(new_id);
    }
    touched_.clear();
  }

 private:
  // Positions in members_.
  struct Class {
    StateId size() const { return end - begin; }

    StateId begin;
    StateId marked_end;
    StateId end;
  };

  std::vector<StateId> members_;
  std::vector<StateId> position_;  // By state.
  std::vector<StateId> class_of_;
  std::vector<Class> classes_;
  std::vector<StateId> touched_;  // The classes with marked members.
};

// For each state, the transitions into it with the states that they leave.
std::vector<std::vector<Transition>> Predecessors(const std::vector<AutomatonState>& states) {
  std::vector<std::vector<Transition>> predecessors(states.size());
  for (size_t s = 0; s < states.size(); ++s) {
    for (const Transition& transition : states[s].transitions) {
      predecessors[transition.state].push_back({transition.label, static_cast<StateId>(s)});
    }
  }
  return predecessors;
}

}  // namespace

uint32_t AutomatonState::Hash() const {
  uint32_t hash = is_final;
  for (const Transition& transition : transitions) {
    hash = CombineHashes(CombineHashes(hash, transition.label), transition.state);
  }
  return hash;
}

// Two states are alike exactly if they are equal once their targets are replaced by classes.
std::vector<StateId> PartitionAcyclic(const std::vector<AutomatonState>& states,
                                      const std::vector<StateId>& top_order) {
  std::vector<StateId> class_of(states.size());
  CompactHashStateTable<AutomatonState> signatures;
  for (auto s = top_order.rbegin(); s != top_order.rend(); ++s) {
    AutomatonState signature = states[*s];
    for (Transition& transition : signature.transitions) {
      transition.state = class_of[transition.state];
    }
    class_of[*s] = signatures.FindState(std::move(signature));
  }
  return class_of;
}

std::vector<StateId> PartitionCyclic(const std::vector<AutomatonState>& states) {
  const std::vector<std::vector<Transition>> predecessors = Predecessors(states);
  StatePartition partition(static_cast<StateId>(states.size()));
  // Not every state has every label, so both of the first classes must serve as splitters.
  std::vector<StateId> splitters = {0};
  for (size_t s = 0; s < states.size(); ++s) {
    if (states[s].is_final) partition.MarkForSplit(static_cast<StateId>(s));
  }
  partition.FinishSplits(&splitters);

  std::vector<Transition> incoming;
  while (!splitters.empty()) {
    incoming.clear();
    partition.ForEachMember(splitters.back(), [&](StateId s) {
      incoming.insert(incoming.end(), predecessors[s].begin(), predecessors[s].end());
    });
    splitters.pop_back();
    std::sort(incoming.begin(), incoming.end(),
              [](const Transition& a, const Transition& b) { return a.label < b.label; });
    for (size_t i = 0; i < incoming.size(); ++i) {
      partition.MarkForSplit(incoming[i].state);
      const bool label_ends =
          i + 1 == incoming.size() || incoming[i + 1].label != incoming[i].label;
      if (label_ends) partition.FinishSplits(&splitters);
    }
  }
  return partition.class_of();
}

}  // namespace nlp_fst
