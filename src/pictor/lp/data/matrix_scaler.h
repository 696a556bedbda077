// Brings the magnitudes of a matrix close to 1, which makes the simplex's tolerances meaningful.
//
// With row factors r and column factors s, entry (i, j) becomes a / (r[i] * s[j]). A variable then
// stands for x * s[j], its cost becomes c / s[j], and the bounds of a row are divided by r[i].
//
// Every factor is a power of two, which changes exponents and never a mantissa: the scaled program
// is exactly the given one, and the values brought back from it are exactly those found. A factor
// that rounds makes a program of integers inexact, and presolve recovers some values as sums over
// long rows, in which an error that all the terms share adds up.
#pragma once

#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

// The least power of two that is not below a positive number, or the largest finite one above
// it: what is divided by it keeps its mantissa and ends in ]0.5, 1] in magnitude (below 2 past
// 2^1023).
double PowerOfTwoAtLeast(double factor);

class MatrixScaler {
 public:
  // Remembers the matrix, and sets all factors to 1.
  void Attach(SparseMatrix* matrix);

  // Computes the factors and divides the matrix by them. Afterwards the largest magnitude of each
  // non-empty column lies in ]0.5, 1], but where that would carry a normal entry below the
  // smallest normal double: no factor does that.
  void ComputeAndApply();

  // Multiplies or divides by the row or column factors, as far as both reach. A null vector is
  // logged.
  void ApplyToRowVector(bool multiply, DenseVector* vector_to_scale) const;
  void ApplyToColumnVector(bool multiply, DenseVector* vector_to_scale) const;

  // What each row was divided by: a row's activity in the given program is the scaled one times
  // its factor.
  const DenseVector& row_factors() const { return row_scale_; }
  // What each column was multiplied by: a variable's value in the given program is the scaled one
  // divided by its factor.
  const DenseVector& col_factors() const { return col_scale_; }

 private:
  // What a pass divides each row or column by.
  enum class Factor { kGeometricMean, kLargest };

  // Each returns how many rows or columns it divided.
  int RowPass(Factor factor);
  int ColumnPass(Factor factor);
  int DivideRows(const DenseVector& factors);
  void DivideColumn(int col, double factor);

  double MagnitudeVariance() const;

  SparseMatrix* matrix_ = nullptr;
  DenseVector row_scale_;
  DenseVector col_scale_;
};

}  // namespace optimization::trelp
