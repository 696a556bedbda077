// A column-major sparse matrix whose columns can be edited, and a view of some of its columns.
#pragma once

#include <vector>

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

class SparseMatrix {
 public:
  int num_rows() const { return num_rows_; }
  int num_cols() const { return Size(columns_); }
  int num_entries() const;
  bool IsEmpty() const { return num_rows_ == 0 || columns_.empty(); }

  const SparseVector& column(int col) const { return columns_[col]; }
  SparseVector& mutable_column(int col) { return columns_[col]; }
  void set_num_rows(int num_rows) { num_rows_ = num_rows; }

  // Both leave a matrix of zeros; the second reuses the columns' memory.
  void Reset(int num_rows, int num_cols);
  void ResetKeepingMemory(int num_rows, int num_cols);

  // Returns the new column's index.
  int NewEmptyColumn();

  // Columns past the end of the set stay.
  void DeleteColumns(const BitSet& columns_to_delete) { EraseMarked(columns_to_delete, columns_); }

  // Renames the rows, and drops the entries of those that map to a negative value.
  void RemapRows(const IndexList& row_map, int new_num_rows);
  // The same for the map that deleting one row makes (see SparseVector::DropIndex).
  void DropRow(int row);

  // See SparseVector. IsClean() stops at the first column that is not clean; those before it no
  // longer need a clean-up.
  void CleanUp();
  bool IsClean() const;

  // Every column of the result is sorted.
  void TransposeFrom(const SparseMatrix& input);
  void CopyFromMatrix(const SparseMatrix& other) { *this = other; }

  // The extreme magnitudes of the non-zero coefficients; both are 0.0 when there are none.
  void MagnitudeRange(double* min_magnitude, double* max_magnitude) const;

 private:
  std::vector<SparseVector> columns_;
  int num_rows_ = 0;
};

// A matrix made of columns that are owned elsewhere.
class ColumnListView {
 public:
  ColumnListView() = default;

  // All columns of the matrix.
  explicit ColumnListView(const SparseMatrix& matrix);

  // The listed columns of another view, in the list's order.
  ColumnListView(const ColumnListView& view, const IndexList& columns);

  int num_rows() const { return num_rows_; }
  int num_cols() const { return Size(columns_); }
  int num_entries() const;
  bool IsEmpty() const { return num_rows_ == 0 || columns_.empty(); }

  const SparseVector& column(int col) const { return *columns_[col]; }

 private:
  std::vector<const SparseVector*> columns_;
  int num_rows_ = 0;
};

}  // namespace optimization::trelp
