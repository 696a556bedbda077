// A simplex state on a seeded program, moved by a few pivots to a basis of structural and slack
// columns, and the dense algebra of that basis to judge the state's numbers by.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "pictor/lp/simplex/simplex_state.h"
#include "pictor/lp/simplex/starting_basis.h"

namespace optimization::trelp {

class LoadedState {
 public:
  // `lp` must outlive the state, which views its matrix.
  LoadedState(const LinearProgram& lp, const TrelpParameters& parameters, int pivots, int seed)
      : state_(std::make_unique<SimplexState>()), random_(seed) {
    SimplexState& state = *state_;
    state.ApplyParameters(parameters);
    state.problem.Load(lp, true);
    state.phase_costs = state.problem.objective;
    state.reduced_costs.ClearCostShifts();
    EXPECT_TRUE(BuildStartingBasis(state).ok());
    for (int i = 0; i < pivots; ++i) PivotSomeColumnIn();
  }

  SimplexState& state() { return *state_; }
  int num_rows() const { return state_->problem.num_rows; }
  int num_cols() const { return state_->problem.num_cols; }

  // A non-basic column that can move, drawn at random; kNone when there is none.
  int SomeNonBasicColumn() {
    IndexList candidates;
    for (const int col : state_->statuses.relevant_columns()) candidates.push_back(col);
    if (candidates.empty()) return kNone;
    return candidates[std::uniform_int_distribution<int>(0, Size(candidates) - 1)(random_)];
  }

  // The row with the largest entry of the column's direction whose basic column has a bound, which
  // it then leaves at; kNone when no row has both.
  int LeavingRowFor(int col, double& target) {
    state_->ComputeEnteringDirection(col);
    int best = kNone;
    double largest = 1e-3;
    for (int row = 0; row < num_rows(); ++row) {
      const Bounds bounds = state_->problem.BoundsOf(state_->basis[row]);
      if (bounds.IsFree() || std::abs(state_->direction[row]) <= largest) continue;
      best = row;
      largest = std::abs(state_->direction[row]);
      target = bounds.HasLower() ? bounds.lower : bounds.upper;
    }
    return best;
  }

  void PivotSomeColumnIn() {
    const int col = SomeNonBasicColumn();
    if (col == kNone) return;
    double target = 0.0;
    const int row = LeavingRowFor(col, target);
    if (row == kNone) return;
    // The factors' update takes the row of the inverse that the simplex computes before it.
    state_->update_row.Invalidate();
    state_->update_row.Compute(row);
    EXPECT_TRUE(state_->PivotBasis(col, row, target).ok());
  }

  // The columns of the basis as dense ones, and solves with it by Gaussian elimination.
  std::vector<DenseVector> DenseBasis() const {
    std::vector<DenseVector> columns;
    for (const int col : state_->basis) columns.push_back(DenseColumn(col));
    return columns;
  }
  DenseVector DenseColumn(int col) const {
    DenseVector dense(num_rows(), 0.0);
    for (const auto [row, a] : state_->problem.packed_matrix.ColumnRange(col)) dense[row] = a;
    return dense;
  }
  // x with B x = rhs, or, `transposed`, y with B^T y = rhs.
  DenseVector Solve(DenseVector rhs, bool transposed) const {
    const int n = num_rows();
    const std::vector<DenseVector> columns = DenseBasis();
    std::vector<DenseVector> m(n, DenseVector(n));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m[i][j] = transposed ? columns[i][j] : columns[j][i];
    }
    for (int k = 0; k < n; ++k) {
      int pivot = k;
      for (int i = k + 1; i < n; ++i) {
        if (std::abs(m[i][k]) > std::abs(m[pivot][k])) pivot = i;
      }
      std::swap(m[k], m[pivot]);
      std::swap(rhs[k], rhs[pivot]);
      for (int i = k + 1; i < n; ++i) {
        const double factor = m[i][k] / m[k][k];
        for (int j = k; j < n; ++j) m[i][j] -= factor * m[k][j];
        rhs[i] -= factor * rhs[k];
      }
    }
    for (int k = n - 1; k >= 0; --k) {
      for (int j = k + 1; j < n; ++j) rhs[k] -= m[k][j] * rhs[j];
      rhs[k] /= m[k][k];
    }
    return rhs;
  }
  double Dot(const DenseVector& y, int col) const {
    double sum = 0.0;
    for (const auto [row, a] : state_->problem.packed_matrix.ColumnRange(col)) sum += a * y[row];
    return sum;
  }

  // c_j - a_j y for every column, with B^T y = c_B: the costs of the phase, without shifts.
  DenseVector ReducedCosts() const {
    DenseVector basic_costs;
    for (const int col : state_->basis) basic_costs.push_back(state_->phase_costs[col]);
    const DenseVector y = Solve(basic_costs, true);
    DenseVector reduced(num_cols());
    for (int col = 0; col < num_cols(); ++col)
      reduced[col] = state_->phase_costs[col] - Dot(y, col);
    return reduced;
  }

  // The row of B^-1 A of the basis row.
  DenseVector TableauRow(int row) const {
    DenseVector unit(num_rows(), 0.0);
    unit[row] = 1.0;
    const DenseVector rho = Solve(unit, true);
    DenseVector alpha(num_cols());
    for (int col = 0; col < num_cols(); ++col) alpha[col] = Dot(rho, col);
    return alpha;
  }

 private:
  std::unique_ptr<SimplexState> state_;
  std::mt19937 random_;
};

inline LinearProgram InEquationsForm(LinearProgram lp) {
  lp.AddMissingSlacks(false);
  return lp;
}

}  // namespace optimization::trelp
