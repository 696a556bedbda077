#include "pictor/lp/simplex/variable_status_sets.h"

namespace optimization::trelp {

void VariableStatusSets::Reset(int num_cols) {
  boxed_relevant_ = true;
  relevant_entry_count_ = 0;
  variable_types_.resize(num_cols, VariableType::UNCONSTRAINED);
  variable_statuses_.resize(num_cols, VariableStatus::FREE);
  for (BitSet* set : {&can_rise_, &can_fall_, &relevant_columns_, &basic_columns_,
                      &nonbasic_columns_, &nonbasic_boxed_columns_}) {
    set->Reset(num_cols);
  }
}

void VariableStatusSets::SetStatus(int col, VariableStatus status) {
  variable_types_[col] = TypeFromBounds(col);
  variable_statuses_[col] = status;
  const bool is_basic = status == VariableStatus::BASIC;
  const bool is_free = status == VariableStatus::FREE;
  basic_columns_.Assign(col, is_basic);
  nonbasic_columns_.Assign(col, !is_basic);
  nonbasic_boxed_columns_.Assign(col, !is_basic && IsBoxed(col));
  can_rise_.Assign(col, is_free || status == VariableStatus::AT_LOWER_BOUND);
  can_fall_.Assign(col, is_free || status == VariableStatus::AT_UPPER_BOUND);
  UpdateRelevance(col);
}

void VariableStatusSets::SetBoxedRelevant(bool relevant) {
  boxed_relevant_ = relevant;
  for (const int col : nonbasic_boxed_columns_) UpdateRelevance(col);
}

VariableType VariableStatusSets::TypeFromBounds(int col) const {
  const Bounds bounds = problem_.BoundsOf(col);
  if (bounds.IsFree()) return VariableType::UNCONSTRAINED;
  if (!bounds.HasLower()) return VariableType::UPPER_BOUNDED;
  if (!bounds.HasUpper()) return VariableType::LOWER_BOUNDED;
  return bounds.IsFixed() ? VariableType::FIXED_VARIABLE : VariableType::UPPER_AND_LOWER_BOUNDED;
}

void VariableStatusSets::UpdateRelevance(int col) {
  const bool relevant = (can_rise_[col] || can_fall_[col]) && (boxed_relevant_ || !IsBoxed(col));
  if (relevant == relevant_columns_[col]) return;
  relevant_columns_.Assign(col, relevant);
  relevant_entry_count_ += (relevant ? 1 : -1) * problem_.packed_matrix.EntryCount(col);
}

}  // namespace optimization::trelp
