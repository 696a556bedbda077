// Basis changes in product form: each multiplies the basis, from the right, by an identity matrix
// in which the column of the leaving row is replaced by the entering direction.
#pragma once

#include <vector>

#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

class EtaMatrix {
 public:
  // The direction's list must be complete. Takes over its values, leaving them empty.
  EtaMatrix(int leaving_row, IndexedVector& direction);

  void LeftSolve(DenseVector& y) const;
  void RightSolve(DenseVector& d) const;
  // The list must be complete, and is again.
  void LeftSolveListed(IndexedVector& y) const;

 private:
  int pivot_row_;
  double pivot_value_;
  DenseVector eta_values_;  // The direction, with 0.0 at the pivot row.
  bool is_sparse_;
  SparseVector sparse_values_;  // The same, when they are few.
};

class EtaFactorization {
 public:
  void Clear() { matrices_.clear(); }
  void Append(int leaving_row, IndexedVector& direction) {
    matrices_.emplace_back(leaving_row, direction);
  }

  void LeftSolve(DenseVector& y) const;
  void RightSolve(DenseVector& d) const;
  void LeftSolveListed(IndexedVector& y) const;

 private:
  std::vector<EtaMatrix> matrices_;
};

}  // namespace optimization::trelp
