#include "pictor/lp/data/packed_column_matrix.h"

#include <algorithm>
#include <numeric>

namespace optimization::trelp {

void PackedColumnMatrix::Reset(int num_rows) {
  num_rows_ = num_rows;
  rows_.clear();
  values_.clear();
  starts_.assign(1, 0);
}

void PackedColumnMatrix::CopyFromView(const ColumnListView& view) {
  Reset(view.num_rows());
  const int count = view.num_entries();
  rows_.reserve(count);
  values_.reserve(count);
  for (int col = 0; col < view.num_cols(); ++col) {
    for (const auto [row, a] : view.column(col)) AddEntry(row, a);
    CloseColumn();
  }
}

void PackedColumnMatrix::TransposeFrom(const PackedColumnMatrix& other) {
  num_rows_ = other.num_cols();
  rows_.resize(other.num_entries());
  values_.resize(other.num_entries());

  // Counted two places ahead, so that starts_[r + 1] begins as the start of row r and, once the
  // filling has advanced it, is the start of row r + 1.
  starts_.assign(other.num_rows() + 2, 0);
  for (const int row : other.rows_) ++starts_[row + 2];
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  for (int col = 0; col < other.num_cols(); ++col) {
    for (const auto [row, a] : other.ColumnRange(col)) {
      const int position = starts_[row + 1]++;
      rows_[position] = col;
      values_[position] = a;
    }
  }
  starts_.pop_back();
}

int PackedColumnMatrix::AppendDenseColumnFrom(const DenseVector& dense, int first) {
  for (int row = first; row < Size(dense); ++row) {
    if (dense[row] != 0.0) AddEntry(row, dense[row]);
  }
  return CloseColumn();
}

int PackedColumnMatrix::AppendListedColumn(const IndexedVector& vector) {
  if (vector.non_zeros.empty()) return AppendDenseColumn(vector.values);
  for (const int row : vector.non_zeros) {
    if (vector[row] != 0.0) AddEntry(row, vector[row]);
  }
  return CloseColumn();
}

int PackedColumnMatrix::MoveListedColumn(IndexedVector& vector) {
  // An empty list stands for the whole vector, as in AppendListedColumn().
  if (vector.non_zeros.empty()) {
    const int col = AppendDenseColumn(vector.values);
    std::fill(vector.values.begin(), vector.values.end(), 0.0);
    return col;
  }
  for (const int row : vector.non_zeros) {
    if (vector[row] != 0.0) AddEntry(row, vector[row]);
    vector[row] = 0.0;
  }
  vector.non_zeros.clear();
  return CloseColumn();
}

void PackedColumnMatrix::AddScaledColumnTracked(int col, double multiplier, IndexedVector& vector,
                                                BitSet& marks) const {
  if (multiplier == 0.0) return;
  for (const auto [row, a] : ColumnRange(col)) {
    vector[row] += multiplier * a;
    if (marks.Insert(row)) vector.non_zeros.push_back(row);
  }
}

void PackedColumnMatrix::CopyColumnToDense(int col, IndexedVector& vector) const {
  vector.values.resize(num_rows_);
  vector.non_zeros.clear();
  for (const auto [row, a] : ColumnRange(col)) {
    vector[row] = a;
    vector.non_zeros.push_back(row);
  }
}

}  // namespace optimization::trelp
