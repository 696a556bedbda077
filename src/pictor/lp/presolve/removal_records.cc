#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {
namespace {

// Spreads the items over the unmarked positions; the marked ones that the items and the fillers
// before them reach get filler(position). In place: the items move up from the back, and those
// before the first marked position stay.
template <typename Item, typename Filler>
void Reinsert(const BitSet& marked, Filler filler, std::vector<Item>& items) {
  const int count = Size(items);
  int size = count;
  int first_marked = -1;
  for (const int position : marked) {
    if (position > size) break;
    if (first_marked < 0) first_marked = position;
    ++size;
  }
  if (first_marked < 0) return;
  items.resize(size);
  int from = count - 1;
  for (int position = size - 1; position >= first_marked; --position) {
    items[position] = marked.Contains(position) ? filler(position) : items[from--];
  }
}

}  // namespace

void ColumnRemovalRecord::Reset(int num_cols) {
  marked_.Reset(num_cols);
  values_.reset();
  statuses_.reset();
  num_cols_ = num_cols;
}

void ColumnRemovalRecord::MarkColumn(int col, double value, VariableStatus status) {
  if (values_ == nullptr) {
    values_.reset(new double[num_cols_]);
    statuses_.reset(new VariableStatus[num_cols_]);
  }
  marked_.Set(col);
  values_[col] = value;
  statuses_[col] = status;
}

bool ColumnRemovalRecord::DeleteMarkedColumns(LinearProgram& lp,
                                              std::vector<SparseVector>* deleted_lines) const {
  lp.DeleteColumns(marked_, deleted_lines);
  return marked_.Any();
}

void ColumnRemovalRecord::RestoreColumns(SolutionRecord& solution) const {
  Reinsert(
      marked_, [&](int col) { return values_[col]; }, solution.primal_values);
  Reinsert(
      marked_, [&](int col) { return statuses_[col]; }, solution.variable_statuses);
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
