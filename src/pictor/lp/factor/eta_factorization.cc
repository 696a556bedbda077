#include "pictor/lp/factor/eta_factorization.h"

#include <utility>

namespace optimization::trelp {

EtaMatrix::EtaMatrix(int leaving_row, IndexedVector& direction)
    : pivot_row_(leaving_row),
      pivot_value_(direction[leaving_row]),
      eta_values_(std::move(direction.values)),
      is_sparse_(2 * Size(direction.non_zeros) < Size(eta_values_)) {
  direction.values.clear();
  eta_values_[pivot_row_] = 0.0;
  if (!is_sparse_) return;
  for (const int row : direction.non_zeros) {
    if (row != pivot_row_) sparse_values_.AppendEntry(row, eta_values_[row]);
  }
}

void EtaMatrix::LeftSolve(DenseVector& y) const {
  double rest = y[pivot_row_];
  if (is_sparse_) {
    for (const auto [row, eta] : sparse_values_) rest -= y[row] * eta;
  } else {
    for (int row = 0; row < Size(eta_values_); ++row) rest -= y[row] * eta_values_[row];
  }
  y[pivot_row_] = rest / pivot_value_;
}

void EtaMatrix::RightSolve(DenseVector& d) const {
  if (d[pivot_row_] == 0.0) return;
  const double quotient = d[pivot_row_] / pivot_value_;
  if (is_sparse_) {
    for (const auto [row, eta] : sparse_values_) d[row] -= quotient * eta;
  } else {
    for (int row = 0; row < Size(eta_values_); ++row) d[row] -= quotient * eta_values_[row];
  }
  d[pivot_row_] = quotient;
}

void EtaMatrix::LeftSolveListed(IndexedVector& y) const {
  double rest = y[pivot_row_];
  bool pivot_row_is_listed = false;
  for (const int row : y.non_zeros) {
    rest -= y[row] * eta_values_[row];
    if (row == pivot_row_) pivot_row_is_listed = true;
  }
  y[pivot_row_] = rest / pivot_value_;
  if (!pivot_row_is_listed) y.non_zeros.push_back(pivot_row_);
}

void EtaFactorization::LeftSolve(DenseVector& y) const {
  for (auto eta = matrices_.rbegin(); eta != matrices_.rend(); ++eta) eta->LeftSolve(y);
}

void EtaFactorization::RightSolve(DenseVector& d) const {
  for (const EtaMatrix& eta : matrices_) eta.RightSolve(d);
}

void EtaFactorization::LeftSolveListed(IndexedVector& y) const {
  for (auto eta = matrices_.rbegin(); eta != matrices_.rend(); ++eta) eta->LeftSolveListed(y);
}

}  // namespace optimization::trelp
