#include "vocalis/fst/algorithms/optimize/state_partition.h"

namespace nlp_fst {

void StatePartition::Initialize(StateId num_states) {
  elements_.clear();
  heads_.clear();
  split_points_.clear();
  sizes_.clear();
  split_sizes_.clear();
  visited_.clear();
  elements_.reserve(num_states);
  for (StateId s = 0; s < num_states; ++s) elements_.push_back(std::make_unique<Element>(s));
  class_of_.assign(num_states, -1);
  sizes_.reserve(num_states);
}

StateId StatePartition::AddClass() {
  heads_.push_back(nullptr);
  split_points_.push_back(nullptr);
  sizes_.push_back(0);
  split_sizes_.push_back(0);
  return NumClasses() - 1;
}

void StatePartition::AddClasses(StateId count) {
  for (StateId i = 0; i < count; ++i) AddClass();
}

void StatePartition::Add(StateId s, StateId c) {
  Element* element = elements_[s].get();
  element->previous = nullptr;
  element->next = heads_[c];
  if (heads_[c] != nullptr) heads_[c]->previous = element;
  heads_[c] = element;
  class_of_[s] = c;
  ++sizes_[c];
}

void StatePartition::Unlink(Element* element) {
  const StateId c = class_of_[element->state];
  if (element->previous != nullptr) {
    element->previous->next = element->next;
  } else {
    heads_[c] = element->next;
  }
  if (element->next != nullptr) element->next->previous = element->previous;
  element->next = element->previous = nullptr;
}

void StatePartition::Move(StateId s, StateId c) {
  const StateId old_class = class_of_[s];
  Unlink(elements_[s].get());
  Add(s, c);
  --sizes_[old_class];
}

std::vector<StateId> StatePartition::Members(StateId c) const {
  std::vector<StateId> members;
  members.reserve(sizes_[c]);
  for (const Element* element = heads_[c]; element != nullptr; element = element->next) {
    members.push_back(element->state);
  }
  return members;
}

void StatePartition::MarkForSplit(StateId s) {
  const StateId c = class_of_[s];
  if (sizes_[c] == 1) return;
  if (split_sizes_[c] == 0) visited_.push_back(c);
  ++split_sizes_[c];
  Element* element = elements_[s].get();
  if (split_points_[c] == nullptr) split_points_[c] = heads_[c];
  if (split_points_[c] == element) split_points_[c] = element->next;
  Move(s, c);
}

StateId StatePartition::SplitClass(StateId c) {
  const StateId marked = split_sizes_[c];
  Element* const split_point = split_points_[c];
  split_points_[c] = nullptr;
  split_sizes_[c] = 0;
  if (sizes_[c] == marked) return kNoStateId;

  // The unmarked states run from the split point to the end of the list.
  const StateId unmarked = sizes_[c] - marked;
  const StateId n = AddClass();
  Element* const front = heads_[c];
  split_point->previous->next = nullptr;
  split_point->previous = nullptr;
  if (unmarked < marked) {
    heads_[n] = split_point;
    sizes_[c] = marked;
    sizes_[n] = unmarked;
  } else {
    heads_[n] = front;
    heads_[c] = split_point;
    sizes_[c] = unmarked;
    sizes_[n] = marked;
  }
  for (Element* element = heads_[n]; element != nullptr; element = element->next) {
    class_of_[element->state] = n;
  }
  return n;
}

void StatePartition::FinishSplits(std::vector<StateId>* new_classes) {
  for (const StateId c : visited_) {
    const StateId n = SplitClass(c);
    if (n != kNoStateId) new_classes->push_back(n);
  }
  visited_.clear();
}

}  // namespace nlp_fst
