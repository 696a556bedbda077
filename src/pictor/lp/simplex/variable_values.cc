#include "pictor/lp/simplex/variable_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/variable_values"

namespace optimization::trelp {

void VariableValues::SetNonBasicVariableValueFromStatus(int col) {
  values_.resize(problem_.num_cols, 0.0);
  switch (statuses_.variable_statuses()[col]) {
    case VariableStatus::FIXED_VALUE:
    case VariableStatus::AT_LOWER_BOUND:
      values_[col] = problem_.lower_bound[col];
      break;
    case VariableStatus::AT_UPPER_BOUND:
      values_[col] = problem_.upper_bound[col];
      break;
    case VariableStatus::FREE:
      values_[col] = 0.0;
      break;
    case VariableStatus::BASIC:
      LOG(ERROR) << "SetNonBasicVariableValueFromStatus() shouldn't be called on a BASIC variable.";
      break;
  }
}

void VariableValues::SetNonBasicValues(const IndexList& columns, bool update_basic_values) {
  // No column to move leaves every basic value as it is, so there is nothing to solve for.
  if (columns.empty() || !update_basic_values) {
    for (const int col : columns) SetNonBasicVariableValueFromStatus(col);
    return;
  }
  scratch_.Reset(problem_.num_rows);
  for (const int col : columns) {
    const double old_value = values_[col];
    SetNonBasicVariableValueFromStatus(col);
    problem_.packed_matrix.AddScaledColumn(col, values_[col] - old_value, scratch_.values);
  }
  factorization_.FtranSparse(scratch_);
  for (const int row : scratch_.non_zeros) values_[basis_[row]] -= scratch_[row];
  UpdateInfeasibilityInfo(scratch_.non_zeros);
}

void VariableValues::RecomputeBasicValues() {
  DenseVector basic_values(problem_.num_rows, 0.0);
  for (const int col : statuses_.nonbasic_columns()) {
    problem_.packed_matrix.AddScaledColumn(col, -values_[col], basic_values);
  }
  factorization_.Ftran(basic_values);
  for (int row = 0; row < problem_.num_rows; ++row) values_[basis_[row]] = basic_values[row];
}

void VariableValues::RefineBasicValues() {
  DenseVector correction = RowResiduals();
  factorization_.Ftran(correction);
  for (int row = 0; row < problem_.num_rows; ++row) values_[basis_[row]] += correction[row];
}

void VariableValues::UpdateOnPivot(const IndexedVector& direction, int entering_col, double step) {
  for (const int row : direction.non_zeros) values_[basis_[row]] -= step * direction[row];
  values_[entering_col] += step;
}

DenseVector VariableValues::RowResiduals() const {
  DenseVector residuals(problem_.num_rows, 0.0);
  for (int col = 0; col < problem_.num_cols; ++col) {
    problem_.packed_matrix.AddScaledColumn(col, -values_[col], residuals);
  }
  return residuals;
}

double VariableValues::MaxPrimalResidual() const { return InfinityNorm(RowResiduals()); }

bool VariableValues::PrimalResidualBeyondRounding(double tolerance) const {
  // Each row's residual is a sum of its terms: rounding each value to a double moves it by half a
  // unit in the last place of each term, and summing them by one such unit of their sum per term.
  DenseVector residuals(problem_.num_rows, 0.0);
  DenseVector magnitudes(problem_.num_rows, 0.0);
  DenseVector largest_values(problem_.num_rows, 1.0);
  std::vector<int> num_terms(problem_.num_rows, 0);
  for (int col = 0; col < problem_.num_cols; ++col) {
    const double value = values_[col];
    if (value == 0.0) continue;
    const bool structural = col < problem_.slack_start;
    for (const auto [row, a] : problem_.packed_matrix.ColumnRange(col)) {
      residuals[row] -= a * value;
      magnitudes[row] += std::abs(a * value);
      ++num_terms[row];
      if (structural) largest_values[row] = std::max(largest_values[row], std::abs(value));
    }
  }
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  for (int row = 0; row < problem_.num_rows; ++row) {
    // That rounding passes only as far as the tolerance relative to the row's largest value, a
    // column's and not the slack's: values of 1e10 are known no better than that, but a residual
    // of 1e14 from entries of 1e250 at values of 1e-220 is the rounding of a huge activity, which
    // may hide a miss that matters elsewhere.
    const double rounding = (num_terms[row] + 1) * kEpsilon * magnitudes[row];
    const double allowed = tolerance + std::min(rounding, tolerance * largest_values[row]);
    if (!(std::abs(residuals[row]) <= allowed)) return true;
  }
  return false;
}

double VariableValues::MaxPrimalInfeasibility() const {
  double largest = 0.0;
  for (int col = 0; col < problem_.num_cols; ++col) largest = std::max(largest, Violation(col));
  return largest;
}

double VariableValues::SumPrimalInfeasibilities() const {
  double sum = 0.0;
  for (int col = 0; col < problem_.num_cols; ++col) sum += std::max(0.0, Violation(col));
  return sum;
}

void VariableValues::ResetInfeasibilityInfo() {
  squared_infeasibilities_.resize(problem_.num_rows, 0.0);
  infeasible_rows_.Reset(problem_.num_rows);
  for (int row = 0; row < problem_.num_rows; ++row) UpdateRowInfeasibility(row);
}

void VariableValues::UpdateInfeasibilityInfo(const IndexList& rows) {
  if (Size(squared_infeasibilities_) != problem_.num_rows) return ResetInfeasibilityInfo();
  for (const int row : rows) UpdateRowInfeasibility(row);
}

void VariableValues::UpdateRowInfeasibility(int row) {
  // A feasible row keeps its last squared infeasibility, which nothing reads while it is feasible.
  const double violation = Violation(basis_[row]);
  const bool infeasible = violation > primal_tolerance_;
  infeasible_rows_.Assign(row, infeasible);
  if (infeasible) squared_infeasibilities_[row] = violation * violation;
}

}  // namespace optimization::trelp
