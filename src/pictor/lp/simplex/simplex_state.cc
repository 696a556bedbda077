#include "pictor/lp/simplex/simplex_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"

namespace optimization::trelp {
namespace {

// The turn budget of a solve: this many turns, and this many more for each row and column
// (slacks included). The simplex needs a few turns for each; a loop that has taken fifty for each
// is going round.
constexpr int64_t kLeastTurns = 10000;
constexpr int64_t kTurnsPerRowOrColumn = 50;

}  // namespace

void SimplexState::ApplyParameters(const TrelpParameters& new_parameters) {
  parameters = new_parameters;
  factorization.ApplyParameters(parameters);
  values.set_primal_tolerance(parameters.primal_tolerance());
  dual_norms.ApplyParameters(parameters);
  primal_norms.ApplyParameters(parameters);
  update_row.ApplyParameters(parameters);
  reduced_costs.ApplyParameters(parameters);
  entering_variable.ApplyParameters(parameters);
}

void SimplexState::SetNonBasicStatusAndValue(int col, VariableStatus status) {
  statuses.SetStatus(col, status);
  values.SetNonBasicVariableValueFromStatus(col);
}

Status SimplexState::RefactorIfRequested(bool requested) {
  if (factorization.IsFresh() || !(requested || reduced_costs.NeedsRefactorization())) {
    return Status();
  }
  TRELP_RETURN_IF_ERROR(factorization.RefactorIfUpdated());
  AbsorbFactorPermutation();
  return Status();
}

void SimplexState::AbsorbFactorPermutation() {
  update_row.Invalidate();
  const Permutation& permutation = factorization.ColumnPermutation();
  if (permutation.empty()) return;
  PermuteInPlace(permutation, basis);
  reduced_costs.ResetAfterBasisPermutation();
  dual_norms.PermuteRows(permutation);
  factorization.ClearColumnPermutation();
}

void SimplexState::ComputeEnteringDirection(int col) {
  factorization.FtranColumn(col, direction);
  direction_max_abs = 0.0;
  for (const int row : direction.non_zeros) {
    direction_max_abs = std::max(direction_max_abs, std::abs(direction[row]));
  }
}

Status SimplexState::PivotBasis(int entering_col, int leaving_row, double target) {
  const int leaving_col = basis[leaving_row];
  if (values[leaving_col] != target) ratio_test_stats.bound_shift.Add(values[leaving_col] - target);
  statuses.SetStatus(leaving_col, StatusOfValue(problem.BoundsOf(leaving_col), target));
  statuses.SetStatus(entering_col, VariableStatus::BASIC);
  basis[leaving_row] = entering_col;
  update_row.Invalidate();

  TRELP_RETURN_IF_ERROR(factorization.Update(entering_col, leaving_row, direction));
  if (factorization.IsFresh()) AbsorbFactorPermutation();
  return Status();
}

bool SimplexState::ViolatesBeyondDoubt(int col) const {
  const Bounds bounds = problem.BoundsOf(col);
  const double value = values[col];
  const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
  return bounds.Violation(value) >
         parameters.solution_check_tolerance() * std::max(1.0, std::abs(bound));
}

double SimplexState::PhaseObjective() const { return PreciseDot(phase_costs, values.values()); }

void SimplexState::StartTurnBudget() {
  turns = 0;
  turn_budget = kLeastTurns + kTurnsPerRowOrColumn * (int64_t{problem.num_rows} + problem.num_cols);
}

bool SimplexState::TakeTurn() {
  if (++turns <= turn_budget) return true;
  LOG(ERROR) << "The simplex took " << turn_budget << " turns on " << problem.num_rows
             << " rows and " << problem.num_cols << " columns without an answer; it stops, and "
             << "the answer is abnormal.";
  problem_status = ProblemStatus::ABNORMAL;
  return false;
}

bool SimplexState::ProvesInfeasibility(const DenseVector& row_weights,
                                       const DenseVector& basic_weights) {
  constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
  // The least and the largest value of the combination over the bounds, the magnitudes of the
  // terms that make each, and how far the rounding of the weights may move both.
  double least = 0.0;
  double largest = 0.0;
  double least_terms = 0.0;
  double largest_terms = 0.0;
  double weight_doubt_total = 0.0;
  double largest_weight = 0.0;
  // The other columns taken for zero on an endless range.
  IndexList endless_near_zero;
  for (const double weight : row_weights)
    largest_weight = std::max(largest_weight, std::abs(weight));
  DenseVector basic_weight_of(problem.num_cols, 0.0);
  for (int row = 0; row < problem.num_rows; ++row) basic_weight_of[basis[row]] = basic_weights[row];
  const auto add_term = [&](double weight, Bounds bounds) {
    const double low = weight > 0.0 ? weight * bounds.lower : weight * bounds.upper;
    const double high = weight > 0.0 ? weight * bounds.upper : weight * bounds.lower;
    least += low;
    largest += high;
    least_terms += std::abs(low);
    largest_terms += std::abs(high);
  };
  for (int col = 0; col < problem.num_cols; ++col) {
    // The weights themselves come of solves with the basis, and carry errors in proportion to the
    // largest of them: a column's weight is known only to about that times its largest entry.
    double weight = 0.0;
    double weight_doubt = 0.0;
    double largest_entry = 0.0;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      weight += a * row_weights[row];
      weight_doubt += std::abs(a * row_weights[row]);
      largest_entry = std::max(largest_entry, std::abs(a));
    }
    weight_doubt = kUnitRoundoff * (problem.num_rows + 1) *
                   std::max(weight_doubt, largest_weight * largest_entry);
    const bool basic = statuses.variable_statuses()[col] == VariableStatus::BASIC;
    // A basic column has the weight that the basis meant it to have, whatever its entries do to
    // the rounding: the corrected weights below give it exactly that.
    if (basic) weight = basic_weight_of[col];
    if (weight == 0.0 && weight_doubt == 0.0) continue;
    const Bounds bounds = problem.BoundsOf(col);
    const double reach = std::max(std::abs(bounds.lower), std::abs(bounds.upper));
    // Another weight within its rounding of zero is taken for zero.
    const bool taken_for_zero = basic ? weight == 0.0 : std::abs(weight) <= weight_doubt;
    if (std::isfinite(reach)) {
      weight_doubt_total +=
          (taken_for_zero ? std::abs(weight) + weight_doubt : weight_doubt) * reach;
    }
    if (!taken_for_zero) {
      add_term(weight, bounds);
    } else if (!std::isfinite(reach) && !basic) {
      endless_near_zero.push_back(col);
    }
  }
  // A non-basic column's weight near zero may be a true one, however small, that over an endless
  // range makes up any gap: it is worked out again, nearly exactly. The weights that give the
  // basic columns exactly what the basis meant them to have differ from the given ones by the
  // basic columns' residues through the inverse, and so differ at column j by the residues times
  // B^-1 a_j.
  DenseVector basic_residue(problem.num_rows, 0.0);
  if (!endless_near_zero.empty()) {
    for (int row = 0; row < problem.num_rows; ++row) {
      ExactishSum residue;
      for (const auto [r, a] : problem.packed_matrix.ColumnRange(basis[row])) {
        residue.AddProduct(a, row_weights[r]);
      }
      residue.Add(-basic_weights[row]);
      basic_residue[row] = residue.value();
    }
  }
  DenseVector column_direction;
  // Of the columns taken for zero on an endless range: for each unit of the gap, how large a cost
  // or activity a point that makes up the gap through one of them would hold.
  double reach_per_gap = 0.0;
  for (const int col : endless_near_zero) {
    column_direction.assign(problem.num_rows, 0.0);
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) column_direction[row] = a;
    factorization.Ftran(column_direction);
    ExactishSum refined;
    double terms = 0.0;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      refined.AddProduct(a, row_weights[row]);
      terms += std::abs(a * row_weights[row]);
    }
    double residues = 0.0;
    double largest_rate = 0.0;
    for (int row = 0; row < problem.num_rows; ++row) {
      largest_rate = std::max(largest_rate, std::abs(column_direction[row]));
      if (basic_residue[row] == 0.0) continue;
      residues += std::abs(basic_residue[row]);
      if (column_direction[row] == 0.0) continue;
      refined.AddProduct(-basic_residue[row], column_direction[row]);
      terms += std::abs(basic_residue[row] * column_direction[row]);
    }
    const double weight = refined.value();
    // A weight is taken for zero only where it may be rounding by both measures: where its terms
    // cancel down to their own rounding, and where it lies within what the rounding of the sums in
    // twice the precision and the error of B^-1 a_j (in proportion to its largest entry, at every
    // row) could leave. Any other, however small, is a true one, and counts with its sign.
    const double own_rounding = kUnitRoundoff * (problem.num_rows + 1) * terms;
    const double left_by_correction =
        kUnitRoundoff * (problem.num_rows + 1) * (residues * largest_rate + kUnitRoundoff * terms);
    const double doubt = std::min(own_rounding, left_by_correction) + refined.doubt();
    if (!std::isfinite(weight)) return false;
    if (std::abs(weight) > doubt) {
      add_term(weight, problem.BoundsOf(col));
    } else if (doubt > 0.0) {
      double largest = std::abs(problem.objective[col]);
      for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
        largest = std::max(largest, std::abs(a));
      }
      reach_per_gap = std::max(reach_per_gap, largest / doubt);
    }
  }
  const double rounding = kUnitRoundoff * (problem.num_cols + 1);
  const double least_doubt = weight_doubt_total + rounding * least_terms;
  const double largest_doubt = weight_doubt_total + rounding * largest_terms;
  const double gap = std::max(std::isfinite(least) ? least - least_doubt : 0.0,
                              std::isfinite(largest) ? -(largest + largest_doubt) : 0.0);
  // Where such a point would hold a cost or an activity past the largest double, the weight taken
  // for zero may be a true one that no double can show: nothing is decided.
  return gap > 0.0 && std::isfinite(gap * reach_per_gap);
}

bool SimplexState::ProvesUnboundedDirection(const DenseVector& direction) {
  constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
  // What A makes of the direction, nearly exactly; the basic part then takes back B^-1 of it.
  std::vector<ExactishSum> sums(problem.num_rows);
  for (int col = 0; col < problem.num_cols; ++col) {
    if (!std::isfinite(direction[col])) return false;
    if (direction[col] == 0.0) continue;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      sums[row].AddProduct(a, direction[col]);
    }
  }
  DenseVector correction(problem.num_rows);
  for (int row = 0; row < problem.num_rows; ++row) correction[row] = sums[row].value();
  factorization.Ftran(correction);
  double largest_correction = 0.0;
  for (const double value : correction) {
    if (!std::isfinite(value)) return false;
    largest_correction = std::max(largest_correction, std::abs(value));
  }
  DenseVector corrected = direction;
  // What of a basic part may be left of the correction's rounding, and what of the costs' fall may
  // be the solve's error, which is in proportion to its largest entry, at every row.
  DenseVector residue(problem.num_cols, 0.0);
  DenseVector doubt(problem.num_cols, 0.0);
  const double correction_doubt = kUnitRoundoff * (problem.num_rows + 1) * largest_correction;
  for (int row = 0; row < problem.num_rows; ++row) {
    const int col = basis[row];
    corrected[col] = direction[col] - correction[row];
    residue[col] = kUnitRoundoff * (problem.num_rows + 1) *
                   (std::abs(direction[col]) + std::abs(correction[row]));
    doubt[col] = correction_doubt + kUnitRoundoff * std::abs(corrected[col]);
  }
  ExactishSum change;
  double change_doubt = 0.0;
  for (int col = 0; col < problem.num_cols; ++col) {
    const double value = corrected[col];
    const Bounds bounds = problem.BoundsOf(col);
    // A part is taken for zero only where the correction cancelled it down to its rounding and it
    // lies within the correction's error; any other, however small, is what the direction does,
    // and a bound on its side stops it.
    const double taken_for_zero = std::min(residue[col], doubt[col]);
    if ((value > taken_for_zero && bounds.HasUpper()) ||
        (value < -taken_for_zero && bounds.HasLower())) {
      return false;
    }
    const double cost = problem.objective[col];
    if (cost == 0.0) continue;
    change.AddProduct(cost, value);
    change_doubt +=
        std::abs(cost) * (doubt[col] + kUnitRoundoff * (problem.num_cols + 1) * std::abs(value));
  }
  return change.value() + change.doubt() + change_doubt < 0.0;
}

double SimplexState::DeterministicWork() const {
  return factorization.DeterministicWork() +
         kWorkPerEntry * (update_row.work_entries() + primal_norms.work_entries());
}

void SimplexState::ReportWork(TimeLimit& time_limit) {
  const double work = DeterministicWork();
  time_limit.AddWork(work - reported_work);
  reported_work = work;
}

bool SimplexState::MustStop(TimeLimit& time_limit) {
  ReportWork(time_limit);
  return iteration_count == parameters.iteration_limit() || time_limit.IsOverLimit();
}

}  // namespace optimization::trelp
