// The classes of equivalent states while a minimisation refines them.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// Each class is a doubly linked list of its states. Adding a state puts it at the head, so a
// class's head is the state added or moved to it last; the minimisation keeps the heads as the
// classes' representatives, which fixes the numbering of its result.
//
// A class can be split in time proportional to its smaller part: states are marked, which gathers
// them at the front of their class, and FinishSplits then parts each marked class in two.
class StatePartition {
 public:
  // Forgets every class and makes `num_states` states, in none.
  void Initialize(StateId num_states);

  // One more empty class, whose number is returned.
  StateId AddClass();
  void AddClasses(StateId count);

  // Puts `s`, which is in no class, at the head of class `c`.
  void Add(StateId s, StateId c);
  // Takes `s` out of its class and puts it at the head of class `c`.
  void Move(StateId s, StateId c);

  StateId NumClasses() const { return static_cast<StateId>(heads_.size()); }
  StateId ClassOf(StateId s) const { return class_of_[s]; }
  StateId ClassSize(StateId c) const { return sizes_[c]; }
  // The state at the head of class `c`, or kNoStateId while it is empty.
  StateId Head(StateId c) const { return heads_[c] ? heads_[c]->state : kNoStateId; }

  // The states of class `c` in list order, head first.
  std::vector<StateId> Members(StateId c) const;

  // Marks `s` for parting from the unmarked states of its class; a class of one state is never
  // split. Marking moves `s` to the head of its class.
  void MarkForSplit(StateId s);

  // Parts every class with marked states, in the order in which they were first marked, and
  // appends each new class to `new_classes`. The new class is the smaller part; of two equal
  // parts, the marked one.
  void FinishSplits(std::vector<StateId>* new_classes);

 private:
  struct Element {
    explicit Element(StateId s) : state(s) {}

    StateId state;
    Element* next = nullptr;
    Element* previous = nullptr;
  };

  void Unlink(Element* element);
  // Parts class `c` at its split point, and returns the new class or kNoStateId.
  StateId SplitClass(StateId c);

  std::vector<std::unique_ptr<Element>> elements_;  // By state.
  std::vector<Element*> heads_;                     // By class.
  std::vector<Element*> split_points_;              // By class; null while not being split.
  std::vector<StateId> class_of_;                   // By state; -1 in none.
  std::vector<StateId> sizes_;                      // By class.
  std::vector<StateId> split_sizes_;                // By class: how many are marked.
  std::vector<StateId> visited_;                    // The classes marked, in marking order.
};

}  // namespace nlp_fst
