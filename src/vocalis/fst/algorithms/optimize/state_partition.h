// Finds the states of a deterministic automaton that accept the same strings.
#pragma once

#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// All that matters of a state of an unweighted acceptor.
struct AutomatonState {
  struct Transition {
    bool operator==(const Transition& other) const {
      return label == other.label && state == other.state;
    }

    Label label;
    StateId state;
  };

  uint32_t Hash() const;
  bool operator==(const AutomatonState& other) const {
    return is_final == other.is_final && transitions == other.transitions;
  }

  bool is_final = false;
  std::vector<Transition> transitions;  // In order of label.
};

// Both return a class number below the number of states for each state. Every state must be able
// to reach a final state.

// In one pass from the back. `top_order` lists the states so that every transition leads forwards.
std::vector<StateId> PartitionAcyclic(const std::vector<AutomatonState>& states,
                                      const std::vector<StateId>& top_order);

// By Hopcroft's refinement.
std::vector<StateId> PartitionCyclic(const std::vector<AutomatonState>& states);

}  // namespace nlp_fst
