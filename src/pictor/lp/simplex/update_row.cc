#include "pictor/lp/simplex/update_row.h"

#include <algorithm>
#include <cmath>

namespace optimization::trelp {
namespace {

// Going by rows scatters its writes, and pays only when it reads clearly fewer entries.
constexpr double kMaxRowWiseShare = 0.5;
// With fewer entries than this per column, tracking the pattern beats scanning all columns.
constexpr double kMaxPatternEntriesPerColumn = 1.1;

}  // namespace

void UpdateRow::Compute(int leaving_row) {
  if (leaving_row == computed_row_) return;
  computed_row_ = leaving_row;
  factorization_.BtranUnitRow(leaving_row, unit_row_left_inverse_);
  coefficients_.resize(problem_.num_cols);

  const int column_wise_entries = statuses_.relevant_entry_count();
  if (parameters_.adaptive_update_row()) {
    int row_wise_entries = 0;
    for (const int row : unit_row_left_inverse_.non_zeros) {
      row_wise_entries += problem_.packed_rows.EntryCount(row);
    }
    if (row_wise_entries < kMaxRowWiseShare * column_wise_entries) {
      work_entries_ += row_wise_entries;
      if (row_wise_entries < kMaxPatternEntriesPerColumn * problem_.num_cols) {
        return ComputeByRowsWithPattern();
      }
      work_entries_ += problem_.num_rows;
      return ComputeByRows();
    }
  }
  work_entries_ += column_wise_entries + problem_.num_cols;
  ComputeByColumns();
}

// Keeps each column as it goes, so that the relevant columns are walked once.
void UpdateRow::ComputeByColumns() {
  const double drop_tolerance = parameters_.update_row_drop_tolerance();
  non_zero_columns_.clear();
  for (const int col : statuses_.relevant_columns()) {
    const double alpha = problem_.packed_matrix.ColumnDot(col, unit_row_left_inverse_.values);
    coefficients_[col] = alpha;
    if (std::abs(alpha) > drop_tolerance) non_zero_columns_.push_back(col);
  }
}

void UpdateRow::ComputeByRows() {
  std::fill(coefficients_.begin(), coefficients_.end(), 0.0);
  for (const int row : unit_row_left_inverse_.non_zeros) {
    problem_.packed_rows.AddScaledColumn(row, unit_row_left_inverse_[row], coefficients_);
  }
  ListKeptColumns(statuses_.relevant_columns());
}

void UpdateRow::ComputeByRowsWithPattern() {
  pattern_.Reset(problem_.num_cols);
  for (const int row : unit_row_left_inverse_.non_zeros) {
    const double multiplier = unit_row_left_inverse_[row];
    for (const auto [col, a] : problem_.packed_rows.ColumnRange(row)) {
      if (pattern_.Insert(col)) coefficients_[col] = 0.0;
      coefficients_[col] += multiplier * a;
    }
  }
  pattern_.IntersectWith(statuses_.relevant_columns());
  ListKeptColumns(pattern_);
}

void UpdateRow::ListKeptColumns(const BitSet& candidates) {
  const double drop_tolerance = parameters_.update_row_drop_tolerance();
  non_zero_columns_.clear();
  for (const int col : candidates) {
    if (std::abs(coefficients_[col]) > drop_tolerance) non_zero_columns_.push_back(col);
  }
}

}  // namespace optimization::trelp
