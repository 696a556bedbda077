#include "pictor/lp/data/sparse_matrix.h"

#include <algorithm>
#include <cmath>

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/lp_data/sparse"

namespace optimization::trelp {

int SparseMatrix::num_entries() const {
  int count = 0;
  for (const SparseVector& column : columns_) count += column.size();
  return count;
}

void SparseMatrix::Reset(int num_rows, int num_cols) {
  columns_ = std::vector<SparseVector>(num_cols);
  num_rows_ = num_rows;
}

void SparseMatrix::ResetKeepingMemory(int num_rows, int num_cols) {
  columns_.resize(num_cols);
  for (SparseVector& column : columns_) column.Clear();
  num_rows_ = num_rows;
}

int SparseMatrix::NewEmptyColumn() {
  columns_.emplace_back();
  return num_cols() - 1;
}

void SparseMatrix::RemapRows(const IndexList& row_map, int new_num_rows) {
  for (SparseVector& column : columns_) column.RemapIndices(row_map);
  num_rows_ = new_num_rows;
}

void SparseMatrix::DropRow(int row) {
  for (SparseVector& column : columns_) column.DropIndex(row);
  --num_rows_;
}

void SparseMatrix::CleanUp() {
  for (SparseVector& column : columns_) column.CleanUp();
}

bool SparseMatrix::IsClean() const {
  return std::all_of(columns_.begin(), columns_.end(),
                     [](const SparseVector& column) { return column.IsClean(); });
}

void SparseMatrix::TransposeFrom(const SparseMatrix& input) {
  IndexList row_lengths(input.num_rows(), 0);
  for (const SparseVector& column : input.columns_) {
    for (const SparseEntry& entry : column) ++row_lengths[entry.index];
  }
  ResetKeepingMemory(input.num_cols(), input.num_rows());
  for (int row = 0; row < input.num_rows(); ++row) columns_[row].Reserve(row_lengths[row]);
  for (int col = 0; col < input.num_cols(); ++col) {
    for (const auto [row, a] : input.column(col)) columns_[row].AppendEntry(col, a);
  }
}

void SparseMatrix::MagnitudeRange(double* min_magnitude, double* max_magnitude) const {
  if (IS_NULL_ARGUMENT(min_magnitude, "min_magnitude")) return;
  if (IS_NULL_ARGUMENT(max_magnitude, "max_magnitude")) return;
  double smallest = kInfinity;
  double largest = 0.0;
  for (const SparseVector& column : columns_) {
    for (const SparseEntry& entry : column) {
      if (entry.coefficient == 0.0) continue;
      smallest = std::min(smallest, std::abs(entry.coefficient));
      largest = std::max(largest, std::abs(entry.coefficient));
    }
  }
  *min_magnitude = std::min(smallest, largest);
  *max_magnitude = largest;
}

ColumnListView::ColumnListView(const SparseMatrix& matrix) : num_rows_(matrix.num_rows()) {
  columns_.reserve(matrix.num_cols());
  for (int col = 0; col < matrix.num_cols(); ++col) columns_.push_back(&matrix.column(col));
}

ColumnListView::ColumnListView(const ColumnListView& view, const IndexList& columns)
    : num_rows_(view.num_rows()) {
  columns_.reserve(columns.size());
  for (const int col : columns) columns_.push_back(&view.column(col));
}

int ColumnListView::num_entries() const {
  int count = 0;
  for (const SparseVector* column : columns_) count += column->size();
  return count;
}

}  // namespace optimization::trelp
