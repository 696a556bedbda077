// A triangular matrix, lower or upper, and the solves with it.
//
// A column's entries can be read in two ways. "By columns", they are the multipliers of an
// elimination, which solves with the matrix itself. "By rows", they are the terms of a scalar
// product, which solves with its transpose. "Forward" walks the columns upwards.
#pragma once

#include "pictor/lp/data/packed_column_matrix.h"

namespace optimization::trelp {

// The packed entries are the off-diagonal ones.
class TriangularFactor : private PackedColumnMatrix {
 public:
  using PackedColumnMatrix::num_cols;
  using PackedColumnMatrix::num_entries;
  using PackedColumnMatrix::num_rows;

  // The columns before this one are those of the identity, and solves skip them.
  int identity_prefix() const { return identity_prefix_; }
  bool IsDiagonalOnlyColumn(int col) const { return EntryCount(col) == 0; }
  double Diagonal(int col) const { return diagonal_[col]; }

  // The whole column, diagonal included, cleaned up.
  void CopyColumnTo(int col, SparseVector& out) const;

  // Building, one column after the other.

  void Reset(int num_rows);
  void AppendDiagonalColumn(double diagonal);
  void AppendColumnWithDiagonal(const SparseVector& off_diagonal, double diagonal);
  void AppendColumnWithDiagonalRow(const SparseVector& column, int diagonal_row);
  // Appends column / pivot without its zeros, with 1 on the diagonal.
  void AppendScaledColumn(const SparseVector& column, int diagonal_row, double pivot);
  void RenameOffDiagonalRows(const Permutation& permutation);
  void TransposeFrom(const TriangularFactor& other);

  // Dense solves, in place.

  // The positions before `start` must need no elimination.
  void SolveForwardByColumns(DenseVector& x, int start = 0) const;
  void SolveBackwardByColumns(DenseVector& x) const;
  void SolveForwardByRows(DenseVector& x) const;
  // Returns a position after which the result is zero.
  int SolveBackwardByRows(DenseVector& x) const;
  // Also lists the result's non-zeros, in increasing order.
  void SolveBackwardByColumnsCollecting(IndexedVector& x) const;

  // Sparse solves, in place.

  // Extends the list to every position that a solve by columns may make non-zero, in increasing
  // order. Empties it instead when the dense solve would be faster.
  void ReachableRows(IndexList& non_zeros) const;

  // These visit only the listed positions, and drop those that turn out zero. The list must come
  // from ReachableRows(): of this factor for a solve by columns, of its transpose for one by rows.
  void SolveForwardByColumnsListed(IndexedVector& x) const;
  void SolveBackwardByColumnsListed(IndexedVector& x) const;
  void SolveForwardByRowsListed(IndexedVector& x) const;
  void SolveBackwardByRowsListed(IndexedVector& x) const;

  // Solves with a unit lower factor under construction, whose rows are not renamed yet: row r was
  // eliminated by column row_steps[r], or not at all. The result's non-zeros on eliminated rows are
  // appended to `upper_column`. Its entries on the other rows, cancelled ones included, replace
  // `lower_column`, which may be `rhs` itself.
  void SplitSolvePermuted(const SparseVector& rhs, const Permutation& row_steps,
                          SparseVector& lower_column, SparseVector& upper_column);

 private:
  void CloseColumnWithDiagonal(double diagonal);
  bool IsIdentityColumn(int col) const {
    return IsDiagonalOnlyColumn(col) && diagonal_[col] == 1.0;
  }

  // One step of a solve. Each returns whether x[col] is non-zero.
  bool EliminateColumn(int col, DenseVector& x) const;
  bool SubstituteRowForward(int col, DenseVector& x) const;
  bool SubstituteRowBackward(int col, DenseVector& x) const;
  double DivideByDiagonal(int col, double value) const {
    return unit_diagonal_ ? value : value / diagonal_[col];
  }

  void PermutedReach(const SparseVector& rhs, const Permutation& row_steps);
  void PushChildren(int col);
  void PruneColumn(int col);

  DenseVector diagonal_;
  int identity_prefix_ = 0;
  bool unit_diagonal_ = true;

  // Where the depth-first search may stop reading each column: the entries behind that point lead
  // to rows that it reaches anyway.
  IndexList reach_ends_;

  // Scratch. The sets are empty and the vector is zero between calls.
  mutable BitSet stored_;
  BitSet marked_;
  IndexList to_explore_;
  IndexList lower_rows_;
  IndexList upper_rows_;
  DenseVector zeros_;
};

}  // namespace optimization::trelp
