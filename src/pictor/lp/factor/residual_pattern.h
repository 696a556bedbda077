// Where the non-zeros are in the part of a matrix that an elimination has not reached yet.
#pragma once

#include <vector>

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/data/sparse_vector.h"
#include "pictor/lp/factor/small_index_list.h"

namespace optimization::trelp {

// Kept by rows. A row's list may still hold removed columns; the degrees count live entries only.
class ResidualPattern {
 public:
  void Reset(int num_rows, int num_cols);
  void AddToRow(int row, int col);

  const SmallIndexList& Row(int row) const { return rows_[row]; }
  int RowDegree(int row) const { return row_degrees_[row]; }
  int ColumnDegree(int col) const { return column_degrees_[col]; }
  bool IsRemoved(int col) const { return removed_columns_[col]; }

  // The first column of the row that is not removed, or kNone.
  int FirstLiveColumn(int row) const;

  // Both leave the degrees of the other rows and columns to the caller.
  void RemoveColumn(int col);
  void RemovePivot(int row, int col);

  // Each returns the new degree.
  int LowerRowDegree(int row) { return --row_degrees_[row]; }
  int LowerColumnDegree(int col) { return --column_degrees_[col]; }

  // Drops the removed columns from the row's list.
  void PurgeRow(int row);

  // After RemovePivot(): takes the pivot row out of its columns' degrees, and adds the fill-in that
  // it brings to each row on which the pivot column is not zero. The pivot row is left purged.
  void EliminatePivotRow(int pivot_row, const SparseVector& pivot_column);

 private:
  void MergeRow(int pivot_row, int row);

  std::vector<SmallIndexList> rows_;
  IndexList row_degrees_;
  IndexList column_degrees_;
  BitSet removed_columns_;
  int live_columns_ = 0;
  // During a merge, which of the pivot row's columns the other row has. Other bits mean nothing.
  BitSet scratch_;
};

}  // namespace optimization::trelp
