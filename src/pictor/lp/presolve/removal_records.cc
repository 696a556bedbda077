#include "pictor/lp/presolve/removal_records.h"

#include <algorithm>
#include <vector>

namespace optimization::trelp {
namespace {

// Spreads the items over the unmarked positions; the marked ones that the items and the fillers
// before them reach get filler(position). In place: the items move up from the back a run at a
// time, each run between two marked positions as a block, and those before the first marked
// position stay.
template <typename Item, typename Filler>
void Reinsert(const BitSet& marked, Filler filler, std::vector<Item>& items) {
  const int count = Size(items);
  std::vector<int> gaps;
  for (const int position : marked) {
    if (position > count + Size(gaps)) break;
    gaps.push_back(position);
  }
  if (gaps.empty()) return;
  items.resize(count + Size(gaps));
  // The items from `end` on are in place. Those past the gap of rank g move up by g + 1.
  int end = count;
  for (int g = Size(gaps) - 1; g >= 0; --g) {
    const int first = gaps[g] - g;
    std::move_backward(items.begin() + first, items.begin() + end, items.begin() + end + g + 1);
    items[gaps[g]] = filler(gaps[g]);
    end = first;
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
