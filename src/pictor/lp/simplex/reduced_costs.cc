#include "pictor/lp/simplex/reduced_costs.h"

#include <algorithm>
#include <cmath>

#include "pictor/lp/data/norms.h"

namespace optimization::trelp {

ReducedCosts::ReducedCosts(const SimplexProblem& problem, const DenseVector& costs,
                           const IndexList& basis, const VariableStatusSets& statuses,
                           BasisFactorization& factorization, base::MTRandom& random)
    : problem_(problem),
      costs_(costs),
      basis_(basis),
      statuses_(statuses),
      factorization_(factorization),
      random_(random) {}

const DenseVector& ReducedCosts::Values() {
  if (factorization_.IsFresh()) refactor_requested_ = false;
  if (reduced_costs_stale_) {
    Recompute();
    if (track_infeasible_) RebuildDualInfeasibleColumns();
  }
  return reduced_costs_;
}

const DenseVector& ReducedCosts::Multipliers() {
  ComputeMultipliers();
  return multipliers_;
}

void ReducedCosts::RefreshBasicCosts() {
  if (!recompute_basic_costs_) return;
  cost_shifts_.resize(problem_.num_cols, 0.0);
  basic_costs_.resize(problem_.num_rows);
  for (int row = 0; row < problem_.num_rows; ++row) basic_costs_[row] = ShiftedCost(basis_[row]);
  recompute_basic_costs_ = false;
  recompute_multipliers_ = true;
}

void ReducedCosts::ComputeMultipliers() {
  RefreshBasicCosts();
  multipliers_ = basic_costs_;
  factorization_.Btran(multipliers_);
  recompute_multipliers_ = false;
}

void ReducedCosts::Recompute() {
  if (recompute_multipliers_) ComputeMultipliers();
  reduced_costs_.resize(problem_.num_cols);
  for (int col = 0; col < problem_.num_cols; ++col) {
    reduced_costs_[col] = ShiftedCost(col) - problem_.packed_matrix.ColumnDot(col, multipliers_);
  }

  // The basic columns should come out at zero, and so show how precise the others are.
  dual_tolerance_ = parameters_.dual_tolerance();
  for (const int col : basis_)
    dual_tolerance_ = std::max(dual_tolerance_, std::abs(reduced_costs_[col]));

  reduced_costs_stale_ = false;
  just_recomputed_ = true;
  are_exact_ = factorization_.IsFresh();
}

void ReducedCosts::TrackDualInfeasibleColumns(bool track) {
  track_infeasible_ = track;
  if (track && !reduced_costs_stale_) RebuildDualInfeasibleColumns();
}

void ReducedCosts::RebuildDualInfeasibleColumns() {
  dual_infeasible_columns_.Reset(problem_.num_cols);
  for (const int col : statuses_.relevant_columns()) {
    if (ImprovingSign(col) != 0) dual_infeasible_columns_.Set(col);
  }
}

bool ReducedCosts::CheckEnteringReducedCost(int col, const IndexedVector& direction,
                                            double& reduced_cost) {
  RefreshBasicCosts();
  const double old_value = reduced_costs_[col];
  reduced_cost = reduced_costs_[col] = ShiftedCost(col) - PreciseDot(basic_costs_, direction);

  if (track_infeasible_ && ImprovingSign(col) == 0) {
    ForgetDualInfeasibility(col);
    RequestExactRecompute();
    return false;
  }
  if (reduced_costs_stale_) return true;

  const double error = (old_value - reduced_cost) / std::max(1.0, std::abs(reduced_cost));
  stats_.reduced_costs_accuracy.Add(error);
  if (std::abs(error) > parameters_.reduced_cost_recompute_threshold()) RequestExactRecompute();
  return true;
}

void ReducedCosts::UpdateForPivot(int entering_col, int leaving_row, const IndexedVector& direction,
                                  UpdateRow& update_row) {
  const int leaving_col = basis_[leaving_row];
  if (!reduced_costs_stale_ && reduced_costs_[entering_col] != 0.0) {
    const double dual_step = reduced_costs_[entering_col] / -direction[leaving_row];
    update_row.Compute(leaving_row);
    ApplyUpdateRow(dual_step, update_row);
    reduced_costs_[leaving_col] = dual_step;
    reduced_costs_[entering_col] = 0.0;
    just_recomputed_ = false;
    if (track_infeasible_) {
      for (const int col : update_row.non_zero_columns()) {
        dual_infeasible_columns_.Assign(col, ImprovingSign(col) != 0);
      }
    }
  }
  if (track_infeasible_) ForgetDualInfeasibility(entering_col);
  are_exact_ = false;

  if (!recompute_basic_costs_) basic_costs_[leaving_row] = ShiftedCost(entering_col);
  recompute_multipliers_ = true;
}

// The slacks, relevant or not, take their change straight from the row of the inverse.
void ReducedCosts::ApplyUpdateRow(double dual_step, const UpdateRow& update_row) {
  for (const int col : update_row.non_zero_columns()) {
    if (col >= problem_.slack_start) break;
    reduced_costs_[col] += dual_step * update_row.coefficients()[col];
  }
  const IndexedVector& inverse_row = update_row.UnitRowLeftInverse();
  for (const int row : inverse_row.non_zeros) {
    reduced_costs_[problem_.SlackOf(row)] += dual_step * inverse_row[row];
  }
}

void ReducedCosts::ShiftColumnCost(int col, bool rises) {
  const double margin = dual_tolerance_ * parameters_.min_step_ratio();
  const double wanted = rises ? margin : -margin;
  cost_shifts_[col] -= reduced_costs_[col] - wanted;
  reduced_costs_[col] = wanted;
  ++cost_shift_changes_;
}

double ReducedCosts::ShiftedObjective(const DenseVector& values) const {
  return PreciseDot(costs_, values) + PreciseDot(cost_shifts_, values);
}

void ReducedCosts::PerturbCostVector() {
  ClearCostShifts();
  ++cost_shift_changes_;
  // The slacks' costs, which a phase may set, take no part: the scale is the structural costs'.
  double largest_cost = 0.0;
  for (int col = 0; col < problem_.slack_start; ++col) {
    largest_cost = std::max(largest_cost, std::abs(costs_[col]));
  }
  const double common_part = largest_cost * parameters_.cost_perturbation_absolute();
  for (int col = 0; col < problem_.slack_start; ++col) {
    const double own_part = std::abs(costs_[col]) * parameters_.cost_perturbation_relative();
    const double amount = (1.0 + random_.RandDouble()) * (common_part + own_part);
    cost_shifts_[col] = PerturbationSign(col) * amount;
  }
}

double ReducedCosts::PerturbationSign(int col) const {
  switch (statuses_.variable_types()[col]) {
    case VariableType::LOWER_BOUNDED:
      return 1.0;
    case VariableType::UPPER_BOUNDED:
      return -1.0;
    case VariableType::UPPER_AND_LOWER_BOUNDED:
      return (costs_[col] > 0.0) - (costs_[col] < 0.0);
    default:
      return 0.0;
  }
}

void ReducedCosts::ClearCostShifts() {
  cost_shifts_.assign(problem_.num_cols, 0.0);
  ++cost_shift_changes_;
  ObjectiveChanged();
}

void ReducedCosts::SetCostToZero(int col, double& cost) {
  reduced_costs_[col] -= cost;
  cost = 0.0;
}

void ReducedCosts::ObjectiveChanged() {
  ResetAfterBasisPermutation();
  reduced_costs_stale_ = true;
  are_exact_ = false;
}

void ReducedCosts::ResetAfterBasisPermutation() {
  recompute_basic_costs_ = true;
  recompute_multipliers_ = true;
}

void ReducedCosts::RequestExactRecompute() {
  if (are_exact_) return;
  refactor_requested_ = true;
  recompute_multipliers_ = true;
  reduced_costs_stale_ = true;
}

double ReducedCosts::MaxDualInfeasibility() {
  const DenseVector& values = Values();
  double largest = 0.0;
  for (const int col : statuses_.relevant_columns()) {
    if (statuses_.can_rise()[col]) largest = std::max(largest, -values[col]);
    if (statuses_.can_fall()[col]) largest = std::max(largest, values[col]);
  }
  return largest;
}

double ReducedCosts::SumDualInfeasibilities() {
  const DenseVector& values = Values();
  double sum = 0.0;
  for (const int col : statuses_.relevant_columns()) {
    if (ImprovingSign(col) != 0) sum += std::abs(values[col]);
  }
  return sum;
}

double ReducedCosts::MaxDualResidual() {
  const DenseVector& values = Values();
  // A slack's column is a unit one, so its reduced cost is its own cost less its row's multiplier.
  // That cost is 0.0 in the objective, but a phase may set it and the dual simplex may shift it,
  // and it must count: were the multiplier taken as -d alone, exact prices would show the cost of
  // such a slack as their residual.
  DenseVector implied_multipliers(problem_.num_rows);
  for (int row = 0; row < problem_.num_rows; ++row) {
    implied_multipliers[row] = ShiftedCost(problem_.SlackOf(row)) - values[problem_.SlackOf(row)];
  }
  double largest = 0.0;
  for (const int col : basis_) {
    const double residual =
        ShiftedCost(col) - problem_.packed_matrix.ColumnDot(col, implied_multipliers);
    largest = std::max(largest, std::abs(residual));
  }
  return largest;
}

}  // namespace optimization::trelp
