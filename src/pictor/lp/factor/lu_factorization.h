// Factorises a square basis as P B Q = L U, and solves with it or with either factor.
//
// A solve with B is split in two halves so that updates can go between them: the "lower" half
// includes P and the "upper" half Q. Between them, a vector is in the order of the elimination's
// steps. All solves work in place unless they have a separate output.
#pragma once

#include "pictor/lp/control/stats.h"
#include "pictor/lp/control/status.h"
#include "pictor/lp/factor/markowitz.h"
#include "pictor/lp/factor/triangular_factor.h"

namespace optimization::trelp {

class LuFactorization {
 public:
  LuFactorization() = default;
  // The factors and permutations of `other`, to solve with as it does; the elimination's own
  // workspace and the statistics start afresh, with its parameters.
  LuFactorization(const LuFactorization& other);
  LuFactorization& operator=(const LuFactorization&) = delete;
  // Makes this solve as `other` does, as its copy would, keeping this one's workspace.
  void CopyFactorsFrom(const LuFactorization& other);

  void ApplyParameters(const TrelpParameters& parameters) {
    markowitz_.ApplyParameters(parameters);
  }

  // Makes this the identity, of whatever size the vectors have.
  void Reset();

  // A basis that is not square, or is singular, gives ERROR_LU and leaves the identity.
  Status Factorize(const ColumnListView& basis);

  // The entries of L and U, diagonals included; 0 for the identity.
  int CountEntries() const;

  // P, as the step of each row.
  const Permutation& row_steps() const { return row_steps_; }
  // Q, as the step of each column. A caller that reorders its columns by it calls
  // ClearColumnPermutation(), which spares all later solves that permutation.
  const Permutation& col_steps() const { return col_steps_; }
  void ClearColumnPermutation();

  // The column of U that belongs to a column of B. Valid until the next call.
  const SparseVector& UColumn(int col);

  // Whole solves: x <- B^-1 x, and y <- y B^-1.

  void SolveRight(DenseVector& x);
  void SolveRightSparse(const SparseVector& b, int num_rows, DenseVector& x);
  void SolveLeft(DenseVector& y);
  // The list must be complete, and is again, in the order of the steps.
  void SolveLeftIndexed(IndexedVector& y);

  // The first half of a right solve. An output must be zero on entry, and may end without a list.

  void SolveLowerPermuting(DenseVector& x);
  // `x` already holds P times the right-hand side.
  void SolveLowerPrepermuted(DenseVector& x) const;
  void SolveLowerFromSparse(const SparseVector& b, IndexedVector& x) const;
  void SolveLowerFromIndexed(const IndexedVector& b, IndexedVector& x) const;

  // The second half of a right solve.

  void SolveUpper(DenseVector& x);
  // Ends with a complete list.
  void SolveUpperIndexed(IndexedVector& x);

  // The first half of a left solve. An indexed vector may end without a list.

  void SolveUpperTransposed(DenseVector& y);
  void SolveUpperTransposedIndexed(IndexedVector& y);
  // Solves for the unit vector of `row` into the zero vector `y`. Returns a position before which
  // the result is zero.
  int SolveUpperTransposedForUnitRow(int row, IndexedVector& y) const;

  // The second half of a left solve.

  void SolveLowerTransposed(DenseVector& y);
  // Ends with a complete list. When it comes for free, and `permuted_result` is given, leaves P
  // times the result there and returns true.
  bool SolveLowerTransposedIndexed(IndexedVector& y, DenseVector* permuted_result);

  // The squared norms of B^-1 column, and of a row of B^-1.
  double SquaredNormOfSolution(const SparseVector& column);
  double SquaredNormOfInverseRow(int row);

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("LuFactorization") {}
    IntegerDistribution basis_num_entries{"basis_num_entries", this};
    RatioDistribution lu_fill_in{"lu_fill_in", this};
  };

  // Moves x[i] to x[permutation[i]].
  void Permute(const Permutation& permutation, DenseVector& x);
  void PermuteListed(const Permutation& permutation, IndexedVector& x);

  void SolveLowerListed(IndexedVector& x) const;

  bool is_identity_ = true;
  TriangularFactor lower_;
  TriangularFactor upper_;
  // Kept as well, because finding what a transposed solve reaches needs the other orientation.
  TriangularFactor lower_transposed_;
  TriangularFactor upper_transposed_;

  Permutation row_steps_;
  Permutation row_of_step_;
  Permutation col_steps_;
  Permutation col_of_step_;

  DenseVector scratch_;
  DenseVector zeros_;  // Zero between calls.
  IndexedVector norm_scratch_;
  SparseVector u_column_;

  Markowitz markowitz_;
  Stats stats_;
};

}  // namespace optimization::trelp
