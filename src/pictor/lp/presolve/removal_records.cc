#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {
namespace {

// Spreads the items over the unmarked positions; the marked ones get filler(position).
template <typename Item, typename Filler>
void Reinsert(const BitSet& marked, Filler filler, std::vector<Item>& items) {
  std::vector<Item> all;
  all.reserve(marked.size());
  for (const Item& item : items) {
    while (marked.Contains(Size(all))) all.push_back(filler(Size(all)));
    all.push_back(item);
  }
  while (marked.Contains(Size(all))) all.push_back(filler(Size(all)));
  items.swap(all);
}

}  // namespace

void ColumnRemovalRecord::Reset(int num_cols) {
  marked_.Reset(num_cols);
  stored_.Resize(0, 0);
  num_cols_ = num_cols;
}

void ColumnRemovalRecord::MarkColumn(int col, double value, VariableStatus status) {
  if (Size(stored_.primal_values) != num_cols_) stored_.Resize(0, num_cols_);
  marked_.Set(col);
  stored_.SetColumn(col, value, status);
}

bool ColumnRemovalRecord::DeleteMarkedColumns(LinearProgram& lp,
                                              std::vector<SparseVector>* deleted_lines) const {
  lp.DeleteColumns(marked_, deleted_lines);
  return marked_.Any();
}

void ColumnRemovalRecord::RestoreColumns(SolutionRecord& solution) const {
  Reinsert(
      marked_, [&](int col) { return stored_.primal_values[col]; }, solution.primal_values);
  Reinsert(
      marked_, [&](int col) { return stored_.variable_statuses[col]; }, solution.variable_statuses);
}

bool RowRemovalRecord::DeleteMarkedRows(LinearProgram& lp,
                                        std::vector<SparseVector>* deleted_lines) const {
  lp.DeleteRows(marked_, deleted_lines);
  return marked_.Any();
}

void RowRemovalRecord::RestoreRows(SolutionRecord& solution) const {
  Reinsert(
      marked_, [](int) { return 0.0; }, solution.dual_values);
  Reinsert(
      marked_, [](int) { return ConstraintStatus::BASIC; }, solution.constraint_statuses);
}

}  // namespace optimization::trelp
