// The type and status of each column, and the sets derived from them that the inner loops walk.
#pragma once

#include <vector>

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/simplex/simplex_problem.h"

namespace optimization::trelp {

class VariableStatusSets {
 public:
  explicit VariableStatusSets(const SimplexProblem& problem) : problem_(problem) {}

  // Empties all sets. Every column must then get its status.
  void Reset(int num_cols);

  // Also takes the column's type from its bounds as they are now.
  void SetStatus(int col, VariableStatus status);

  // Whether non-basic boxed columns count as relevant. They do after Reset().
  void SetBoxedRelevant(bool relevant);

  VariableType TypeFromBounds(int col) const;

  const std::vector<VariableType>& variable_types() const { return variable_types_; }
  const std::vector<VariableStatus>& variable_statuses() const { return variable_statuses_; }
  bool IsBoxed(int col) const {
    return variable_types_[col] == VariableType::UPPER_AND_LOWER_BOUNDED;
  }

  // The non-basic columns that may move up, and down.
  const BitSet& can_rise() const { return can_rise_; }
  const BitSet& can_fall() const { return can_fall_; }
  // Those that pricing looks at, and the number of matrix entries in them.
  const BitSet& relevant_columns() const { return relevant_columns_; }
  int relevant_entry_count() const { return relevant_entry_count_; }

  const BitSet& basic_columns() const { return basic_columns_; }
  const BitSet& nonbasic_columns() const { return nonbasic_columns_; }
  const BitSet& nonbasic_boxed_columns() const { return nonbasic_boxed_columns_; }

 private:
  void UpdateRelevance(int col);

  const SimplexProblem& problem_;
  std::vector<VariableType> variable_types_;
  std::vector<VariableStatus> variable_statuses_;
  BitSet can_rise_;
  BitSet can_fall_;
  BitSet relevant_columns_;
  BitSet basic_columns_;
  BitSet nonbasic_columns_;
  BitSet nonbasic_boxed_columns_;
  int relevant_entry_count_ = 0;
  bool boxed_relevant_ = true;
};

}  // namespace optimization::trelp
