// Brings the magnitudes of a matrix close to 1, which makes the simplex's tolerances meaningful.
//
// With row factors r and column factors s, entry (i, j) becomes a / (r[i] * s[j]). A variable then
// stands for x * s[j], its cost becomes c / s[j], and the bounds of a row are divided by r[i].
//
// The geometric passes divide each row or column by the geometric mean of its extreme magnitudes,
// the max passes by its largest magnitude, so that the largest of each non-empty column ends at 1.
// Each division rounds: a scaled entry, bound or value is the given one to within a unit in its
// last place, and so is what is brought back.
#pragma once

#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

class MatrixScaler {
 public:
  // Remembers the matrix, and sets all factors to 1.
  void Attach(SparseMatrix* matrix);

  // Computes the factors and divides the matrix by them. Afterwards the largest magnitude of each
  // non-empty column is 1, but where that would carry a normal entry below the smallest normal
  // double: no factor does that, and none divides an entry already below it by more than 1.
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
