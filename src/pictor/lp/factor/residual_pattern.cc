#include "pictor/lp/factor/residual_pattern.h"

#include <algorithm>

namespace optimization::trelp {
namespace {

// A row with more removed columns than this is purged before a merge.
constexpr int kMaxStaleEntries = 4;

}  // namespace

void ResidualPattern::Reset(int num_rows, int num_cols) {
  rows_.resize(num_rows);
  for (SmallIndexList& row : rows_) row.Truncate(0);
  row_degrees_.assign(num_rows, 0);
  column_degrees_.assign(num_cols, 0);
  removed_columns_.Reset(num_cols);
  scratch_.Reset(num_cols);
  live_columns_ = num_cols;
}

void ResidualPattern::AddToRow(int row, int col) {
  rows_[row].Append(col);
  ++row_degrees_[row];
  ++column_degrees_[col];
}

int ResidualPattern::FirstLiveColumn(int row) const {
  for (const int col : rows_[row]) {
    if (!IsRemoved(col)) return col;
  }
  return kNone;
}

void ResidualPattern::RemoveColumn(int col) {
  removed_columns_.Set(col);
  --live_columns_;
}

void ResidualPattern::RemovePivot(int row, int col) {
  RemoveColumn(col);
  row_degrees_[row] = 0;
}

void ResidualPattern::PurgeRow(int row) {
  SmallIndexList& list = rows_[row];
  const int* end =
      std::remove_if(list.begin(), list.end(), [&](int col) { return IsRemoved(col); });
  list.Truncate(end - list.begin());
}

void ResidualPattern::EliminatePivotRow(int pivot_row, const SparseVector& pivot_column) {
  PurgeRow(pivot_row);
  for (const int col : rows_[pivot_row]) {
    LowerColumnDegree(col);
    scratch_.Clear(col);
  }

  // The degrees still count the pivot column.
  const int full_degree = live_columns_ + 1;
  for (const auto [row, a] : pivot_column) {
    if (row == pivot_row || a == 0.0 || row_degrees_[row] == full_degree) continue;
    if (rows_[row].size() > row_degrees_[row] + kMaxStaleEntries) PurgeRow(row);
    MergeRow(pivot_row, row);
  }
}

void ResidualPattern::MergeRow(int pivot_row, int row) {
  for (const int col : rows_[row]) scratch_.Set(col);
  for (const int col : rows_[pivot_row]) {
    if (!scratch_[col]) AddToRow(row, col);
    scratch_.Clear(col);
  }
}

}  // namespace optimization::trelp
