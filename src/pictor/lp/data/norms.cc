#include "pictor/lp/data/norms.h"

#include <algorithm>
#include <cmath>

namespace optimization::trelp {
namespace {

// Above this share of non-zeros, the list is not worth following.
constexpr double kDenseRatio = 0.8;

}  // namespace

double SquaredNorm(const DenseVector& vector) {
  double sum = 0.0;
  for (const double value : vector) sum += value * value;
  return sum;
}

double SquaredNorm(const SparseVector& vector) {
  double sum = 0.0;
  for (const SparseEntry& entry : vector) sum += entry.coefficient * entry.coefficient;
  return sum;
}

double PreciseSquaredNorm(const DenseVector& vector) { return PreciseDot(vector, vector); }

double SquaredNorm(const IndexedVector& vector) { return PreciseDot(vector.values, vector); }

double PreciseDot(const DenseVector& a, const DenseVector& b) {
  CompensatedSum sum;
  for (int i = 0; i < Size(a); ++i) sum.Add(a[i] * b[i]);
  return sum.value();
}

double PreciseDot(const DenseVector& a, const IndexedVector& b) {
  if (b.non_zeros.size() > kDenseRatio * b.size()) return PreciseDot(a, b.values);
  CompensatedSum sum;
  for (const int i : b.non_zeros) sum.Add(a[i] * b[i]);
  return sum.value();
}

double InfinityNorm(const DenseVector& vector) {
  double largest = 0.0;
  for (const double value : vector) largest = std::max(largest, std::abs(value));
  return largest;
}

double InfinityNorm(const SparseVector& vector) {
  double largest = 0.0;
  for (const SparseEntry& entry : vector) largest = std::max(largest, std::abs(entry.coefficient));
  return largest;
}

double RelativeNormError(double squared_estimate, double squared_exact) {
  return (std::sqrt(squared_exact) - std::sqrt(squared_estimate)) / std::sqrt(squared_exact);
}

}  // namespace optimization::trelp
