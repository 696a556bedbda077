#include "pictor/lp/factor/markowitz.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/strings.h"
#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/markowitz"

namespace optimization::trelp {

Status Markowitz::BuildFactors(const ColumnListView& basis, Permutation& row_steps,
                               Permutation& col_steps, TriangularFactor& lower,
                               TriangularFactor& upper) {
  basis_ = &basis;
  TRELP_RETURN_IF_ERROR(ChoosePivots());
  lower_.RenameOffDiagonalRows(row_steps_);
  upper_.RenameOffDiagonalRows(row_steps_);

  // The caller's old memory serves the next factorisation.
  std::swap(row_steps, row_steps_);
  std::swap(col_steps, col_steps_);
  std::swap(lower, lower_);
  std::swap(upper, upper_);
  return Status();
}

Status Markowitz::ChoosePivots() {
  Start();
  if (basis_->IsEmpty()) return Status();
  const int num_pivots = std::min(basis_->num_rows(), basis_->num_cols());
  const double num_cols = basis_->num_cols();

  PivotOnSingletonColumns();
  stats_.basis_singleton_column_ratio.Add(num_steps_ / num_cols);
  PivotOnResidualSingletonColumns();
  stats_.basis_residual_singleton_column_ratio.Add(num_steps_ / num_cols);
  double pivots_without_fill_in = num_steps_;

  BuildResidualPattern();
  while (num_steps_ < num_pivots) {
    const Pivot pivot = FindPivot();
    if (pivot.row == kNone ||
        std::abs(pivot.coefficient) <= parameters_.lu_singularity_threshold()) {
      return TRELP_LOGGED_ERROR(
          Status::ERROR_LU,
          base::FormatToString("The matrix is singular! pivot = %E", pivot.coefficient));
    }
    if (pivot.count == 0) ++pivots_without_fill_in;
    UpdateResidualPattern(pivot);
    if (only_singleton_columns_) {
      AppendBasisColumn(pivot.row, pivot.col);
    } else {
      AppendResidualColumn(pivot);
    }
  }
  stats_.pivots_without_fill_in_ratio.Add(pivots_without_fill_in / num_pivots);
  stats_.degree_two_pivot_columns.Add(0.0);
  return Status();
}

void Markowitz::Start() {
  const int num_rows = basis_->num_rows();
  const int num_cols = basis_->num_cols();
  row_steps_.ResetUnplaced(num_rows);
  col_steps_.ResetUnplaced(num_cols);
  num_steps_ = 0;
  lower_.Reset(num_rows);
  upper_.Reset(num_rows);
  residual_columns_.Reset(num_cols);
  pivoted_parts_.Reset(num_cols);
  stale_columns_.Reset(num_cols);
  singleton_columns_.clear();
  singleton_rows_.clear();
  queue_initialized_ = false;
  only_singleton_columns_ = true;
}

// In the order of the rows; of two columns on one row, the first takes it.
void Markowitz::PivotOnSingletonColumns() {
  IndexList column_of_row(basis_->num_rows(), kNone);
  for (int col = basis_->num_cols() - 1; col >= 0; --col) {
    const SparseVector& column = basis_->column(col);
    if (column.size() == 1) column_of_row[column[0].index] = col;
  }
  for (int row = 0; row < basis_->num_rows(); ++row) {
    if (column_of_row[row] != kNone) AppendBasisColumn(row, column_of_row[row]);
  }
}

void Markowitz::PivotOnResidualSingletonColumns() {
  const auto is_open = [&](const SparseEntry& entry) { return IsOpenRow(entry.index); };
  for (int col = 0; col < basis_->num_cols(); ++col) {
    if (!IsOpenColumn(col)) continue;
    const SparseVector& column = basis_->column(col);
    const auto first = std::find_if(column.begin(), column.end(), is_open);
    if (first != column.end() && std::none_of(first + 1, column.end(), is_open)) {
      AppendBasisColumn(first->index, col);
    }
  }
}

void Markowitz::BuildResidualPattern() {
  residual_.Reset(basis_->num_rows(), basis_->num_cols());
  for (int col = 0; col < basis_->num_cols(); ++col) {
    if (!IsOpenColumn(col)) {
      residual_.RemoveColumn(col);
      continue;
    }
    for (const SparseEntry& entry : basis_->column(col)) {
      if (IsOpenRow(entry.index)) residual_.AddToRow(entry.index, col);
    }
    NoteColumnDegree(col);
  }
  for (int row = 0; row < basis_->num_rows(); ++row) {
    if (residual_.RowDegree(row) == 1) singleton_rows_.push_back(row);
  }
}

Markowitz::Pivot Markowitz::FindPivot() {
  if (const Pivot pivot = PopSingletonColumn(); pivot.col != kNone) return pivot;
  only_singleton_columns_ = false;
  if (const Pivot pivot = PopSingletonRow(); pivot.col != kNone) return pivot;
  return SearchLowestDegreeColumns();
}

Markowitz::Pivot Markowitz::PopSingletonColumn() {
  while (!singleton_columns_.empty()) {
    const int col = singleton_columns_.back();
    singleton_columns_.pop_back();
    if (!IsOpenColumn(col) || residual_.ColumnDegree(col) != 1) continue;
    const SparseVector& column =
        only_singleton_columns_ ? basis_->column(col) : ComputeResidualColumn(col);
    for (const auto [row, a] : column) {
      if (IsOpenRow(row)) return {row, col, a};
    }
  }
  return {};
}

Markowitz::Pivot Markowitz::PopSingletonRow() {
  while (!singleton_rows_.empty()) {
    const int row = singleton_rows_.back();
    singleton_rows_.pop_back();
    if (!IsOpenRow(row) || residual_.RowDegree(row) != 1) continue;
    const int col = residual_.FirstLiveColumn(row);
    if (col == kNone) continue;
    const SparseVector& column = ComputeResidualColumn(col);
    if (!column.empty()) return {row, col, column.CoefficientAt(row)};
  }
  return {};
}

Markowitz::Pivot Markowitz::SearchLowestDegreeColumns() {
  if (!queue_initialized_) FillQueue();

  Pivot best;
  best.count = std::numeric_limits<int64_t>::max();
  searched_columns_.clear();
  while (Size(searched_columns_) < parameters_.markowitz_columns_to_examine()) {
    const int col = column_queue_.Pop();
    if (col == kNone) break;
    if (!IsOpenColumn(col)) continue;
    searched_columns_.push_back(col);
    // No singleton row is left, so this column and all later ones can only do worse.
    if (best.count < residual_.ColumnDegree(col) - 1) break;
    if (!ConsiderColumn(col, best)) searched_columns_.pop_back();
  }

  for (const int col : searched_columns_) {
    if (col != best.col) column_queue_.Place(col, residual_.ColumnDegree(col));
  }
  return best;
}

void Markowitz::FillQueue() {
  queue_initialized_ = true;
  column_queue_.Reset(basis_->num_rows(), basis_->num_cols());
  for (int col = 0; col < basis_->num_cols(); ++col) {
    if (IsOpenColumn(col)) NoteColumnDegree(col);
  }
}

// Lets the column's entries compete with `best`. Returns false when they are all zero.
bool Markowitz::ConsiderColumn(int col, Pivot& best) {
  const SparseVector& column = ComputeResidualColumn(col);
  const double largest = InfinityNorm(column);
  if (largest == 0.0) return false;

  const double smallest_pivot = parameters_.lu_pivot_relative_threshold() * largest;
  const int64_t other_rows = residual_.ColumnDegree(col) - 1;
  for (const auto [row, a] : column) {
    if (std::abs(a) < smallest_pivot) continue;
    const int64_t count = other_rows * (residual_.RowDegree(row) - 1);
    if (count < best.count || (count == best.count && std::abs(a) > std::abs(best.coefficient))) {
      best = {row, col, a, count};
    }
  }
  return true;
}

const SparseVector& Markowitz::ComputeResidualColumn(int col) {
  SparseVector& residual = residual_columns_.writable_column(col);
  SparseVector& pivoted = pivoted_parts_.writable_column(col);
  const bool is_first_time = residual.empty() && pivoted.empty();

  if (stale_columns_[col]) {
    const SparseVector& rhs = is_first_time ? basis_->column(col) : residual;
    lower_.SplitSolvePermuted(rhs, row_steps_, residual, pivoted);
    stale_columns_.Clear(col);
  } else if (residual.size() != residual_.ColumnDegree(col)) {
    if (is_first_time) residual.CopyFrom(basis_->column(col));
    residual.MoveAssignedEntriesTo(row_steps_, pivoted);
  }
  return residual;
}

void Markowitz::UpdateResidualPattern(const Pivot& pivot) {
  const bool is_singleton_column = residual_.ColumnDegree(pivot.col) == 1;
  residual_.RemovePivot(pivot.row, pivot.col);
  if (is_singleton_column) {
    RemovePivotRow(pivot.row);
    return;
  }
  if (pivot.count > 0) {
    residual_.EliminatePivotRow(pivot.row, residual_columns_.column(pivot.col));
    for (const int col : residual_.Row(pivot.row)) {
      NoteColumnDegree(col);
      stale_columns_.Set(col);
    }
  }
  RemovePivotColumn(pivot.col);
}

void Markowitz::RemovePivotRow(int row) {
  for (const int col : residual_.Row(row)) {
    if (residual_.IsRemoved(col)) continue;
    residual_.LowerColumnDegree(col);
    NoteColumnDegree(col);
  }
}

void Markowitz::RemovePivotColumn(int col) {
  for (const SparseEntry& entry : residual_columns_.column(col)) {
    if (residual_.LowerRowDegree(entry.index) == 1) singleton_rows_.push_back(entry.index);
  }
}

void Markowitz::NoteColumnDegree(int col) {
  const int degree = residual_.ColumnDegree(col);
  if (degree == 1) {
    singleton_columns_.push_back(col);
  } else if (queue_initialized_) {
    column_queue_.Place(col, degree);
  }
}

void Markowitz::AppendBasisColumn(int row, int col) {
  lower_.AppendDiagonalColumn(1.0);
  upper_.AppendColumnWithDiagonalRow(basis_->column(col), row);
  NumberStep(row, col);
}

void Markowitz::AppendResidualColumn(const Pivot& pivot) {
  lower_.AppendScaledColumn(residual_columns_.column(pivot.col), pivot.row, pivot.coefficient);
  upper_.AppendColumnWithDiagonal(pivoted_parts_.column(pivot.col), pivot.coefficient);
  residual_columns_.ReleaseColumn(pivot.col);
  pivoted_parts_.ReleaseColumn(pivot.col);
  NumberStep(pivot.row, pivot.col);
}

void Markowitz::NumberStep(int row, int col) {
  row_steps_[row] = num_steps_;
  col_steps_[col] = num_steps_;
  ++num_steps_;
}

}  // namespace optimization::trelp
