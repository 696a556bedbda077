// A linear least-squares problem with few unknowns and many sparse rows, kept as its normal
// equations, so that its size does not grow with the number of rows.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace video::stabilization {

// T, float or double, is the precision of the sums.
template <typename T>
class NormalEquations {
 public:
  // One non-zero entry of a row.
  struct Term {
    int column;
    T value;
  };

  explicit NormalEquations(int unknowns)
      : unknowns_(unknowns), matrix_(unknowns * unknowns), right_side_(unknowns) {}

  void Clear() {
    std::fill(matrix_.begin(), matrix_.end(), 0);
    std::fill(right_side_.begin(), right_side_.end(), 0);
  }

  // Adds weight * (row . u - target)^2 to the cost. The row is an array or a vector of terms, in
  // ascending order of their columns.
  template <typename Row>
  void AddRow(const Row& row, T target, T weight) {
    const size_t size = std::size(row);
#pragma GCC unroll 5
    for (size_t i = 0; i < size; ++i) {
      const T weighted = weight * row[i].value;
      T* const sums = &matrix_[row[i].column * unknowns_];
#pragma GCC unroll 5
      for (size_t j = i; j < size; ++j) sums[row[j].column] += weighted * row[j].value;
      right_side_[row[i].column] += weighted * target;
    }
  }

  // Adds weight * ((a . u - target_a)^2 + (b . u - target_b)^2) for two dense rows of all the
  // unknowns, the two rows' products summed before the weight scales them:
  // weight * (a_i a_j + b_i b_j) and weight * (a_i target_a + b_i target_b).
  void AddRowPair(const T* a, T target_a, const T* b, T target_b, T weight) {
    for (int i = 0; i < unknowns_; ++i) {
      T* const sums = &matrix_[i * unknowns_];
      for (int j = i; j < unknowns_; ++j) sums[j] += weight * (a[i] * a[j] + b[i] * b[j]);
      right_side_[i] += weight * (a[i] * target_a + b[i] * target_b);
    }
  }

  // By LU decomposition. False when the system is singular or the solution is not finite.
  bool Solve(std::vector<float>* solution);

  // The same, with the solution in the precision of the sums, for a caller that computes with it
  // before rounding to floats. False also when a value does not fit a float.
  bool SolveInPrecision(std::vector<T>* solution);

  // By singular-value decomposition: where the rows leave the solution open, it is the shortest
  // one. False when it is not finite. Needs double precision, since the sums square the condition.
  bool SolveMinimumNorm(std::vector<float>* solution);

 private:
  int unknowns_;
  std::vector<T> matrix_;  // Rows add to the upper triangle only.
  std::vector<T> right_side_;
};

template <>
bool NormalEquations<double>::SolveMinimumNorm(std::vector<float>* solution);

}  // namespace video::stabilization
