// Norms and scalar products, some of them summed with compensation.
#pragma once

#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

// Kahan summation: carries the rounding error of each addition into the next.
class CompensatedSum {
 public:
  void Add(double term) {
    const double corrected = term - error_;
    const double sum = sum_ + corrected;
    error_ = (sum - sum_) - corrected;
    sum_ = sum;
  }

  double value() const { return sum_; }

 private:
  double sum_ = 0.0;
  double error_ = 0.0;
};

// Plain sums.
double SquaredNorm(const DenseVector& vector);
double SquaredNorm(const SparseVector& vector);

// Compensated sums. The list of an IndexedVector must be complete.
double PreciseSquaredNorm(const DenseVector& vector);
double SquaredNorm(const IndexedVector& vector);
double PreciseDot(const DenseVector& a, const DenseVector& b);
double PreciseDot(const DenseVector& a, const IndexedVector& b);

// The largest magnitude; 0.0 for an empty vector.
double InfinityNorm(const DenseVector& vector);
double InfinityNorm(const SparseVector& vector);

// By what share of the exact norm an estimate falls short of it. Both are given squared.
double RelativeNormError(double squared_estimate, double squared_exact);

}  // namespace optimization::trelp
