#include "pictor/lp/presolve/normal_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/data/matrix_scaler.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/presolve/bound_errors.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

// Undoing a shift or a scaling rounds, but a column at a bound must be there exactly. A column at
// FIXED_VALUE has equal bounds, so the lower one serves for it as well as the upper one.
void SnapToBounds(const std::vector<Bounds>& bounds, SolutionRecord& solution) {
  for (int col = 0; col < Size(bounds); ++col) {
    const VariableStatus status = solution.variable_statuses[col];
    if (status == VariableStatus::BASIC || status == VariableStatus::FREE) continue;
    solution.primal_values[col] =
        status == VariableStatus::AT_UPPER_BOUND ? bounds[col].upper : bounds[col].lower;
  }
}

std::vector<Bounds> AllConstraintBounds(const LinearProgram& lp) {
  std::vector<Bounds> bounds;
  for (int row = 0; row < lp.num_rows(); ++row) bounds.push_back(lp.ConstraintBounds(row));
  return bounds;
}

// Whether scaling lost what a finite number says: it became endless, or 0 where it was not, or it
// was a normal double and came out below the smallest normal one, where it keeps too few of its
// digits to say where it lies. Each factor rounds what it scales, and that alone loses nothing.
bool ScalingLost(double before, double after) {
  if (!std::isfinite(before)) return false;
  return !std::isfinite(after) || (before != 0.0 && after == 0.0) ||
         (std::isnormal(before) && !std::isnormal(after));
}

bool LostBound(const std::vector<Bounds>& before, const std::vector<Bounds>& after) {
  for (int i = 0; i < Size(before); ++i) {
    if (ScalingLost(before[i].lower, after[i].lower) ||
        ScalingLost(before[i].upper, after[i].upper)) {
      return true;
    }
  }
  return false;
}

// A row's shift: a compensated sum of its terms, with a bound on its error, which is none while
// every product and every partial sum is exact.
class ShiftSum {
 public:
  void Add(double coefficient, double offset) {
    const double term = coefficient * offset;
    product_rounding_ += RoundingOfProduct(coefficient, offset);
    sum_.Add(term);
    exact_.Add(term);
  }

  double value() const { return sum_.value(); }
  // What the value drops of the exact sum of the terms (a term of 1e-16 beside -7e37 is lost, and
  // no more than that), and the terms' own rounding.
  double error() const { return product_rounding_ + exact_.DistanceFrom(value()); }

 private:
  CompensatedSum sum_;
  // The same terms, to twice the precision, for the error.
  ExactishSum exact_;
  double product_rounding_ = 0.0;
};

}  // namespace

bool ShiftVariableBoundsPreprocessor::Reduce(LinearProgram& lp) {
  old_bounds_ = lp.AllVariableBounds();
  const auto contains_zero = [](Bounds bounds) { return bounds.Contains(0.0); };
  if (std::all_of(old_bounds_.begin(), old_bounds_.end(), contains_zero)) return false;

  offsets_.assign(lp.num_cols(), 0.0);
  std::vector<ShiftSum> row_shifts(lp.num_rows());
  // Over the shifted columns only: a compensated sum that also takes the zero terms of the others
  // may fold its compensation in at one of them, and round otherwise.
  CompensatedSum objective_shift;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (contains_zero(old_bounds_[col])) continue;
    double& offset = offsets_[col] = NearerToZero(old_bounds_[col]);
    if (integer_mode() && lp.IsIntegerVariable(col)) offset = std::trunc(offset);
    lp.SetVariableBounds(col, old_bounds_[col].Minus(offset));
    bound_errors().SetColumn(col, {RoundingOfSum(old_bounds_[col].lower, -offset),
                                   RoundingOfSum(old_bounds_[col].upper, -offset)});
    for (const auto [row, a] : lp.Column(col)) row_shifts[row].Add(a, offset);
    objective_shift.Add(lp.Cost(col) * offset);
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    // A shift past the doubles leaves NaN in the finite bounds (see BoundLess).
    double shift = row_shifts[row].value();
    if (!std::isfinite(shift)) shift = std::numeric_limits<double>::quiet_NaN();
    const Bounds bounds = lp.ConstraintBounds(row);
    lp.SetConstraintBounds(row, {BoundLess(bounds.lower, shift), BoundLess(bounds.upper, shift)});
    const BoundError error = bound_errors().OfRow(row);
    const auto shifted_error = [&](double bound, double bound_error) {
      if (!std::isfinite(bound)) return 0.0;
      return bound_error + row_shifts[row].error() + RoundingOfSum(bound, -shift);
    };
    bound_errors().SetRow(
        row, {shifted_error(bounds.lower, error.lower), shifted_error(bounds.upper, error.upper)});
  }
  lp.SetObjectiveOffset(lp.objective_offset() + objective_shift.value());
  return true;
}

void ShiftVariableBoundsPreprocessor::Recover(SolutionRecord& solution) {
  for (int col = 0; col < Size(offsets_); ++col) {
    if (integer_mode() || solution.variable_statuses[col] == VariableStatus::BASIC) {
      solution.primal_values[col] += offsets_[col];
    }
  }
  if (!integer_mode()) SnapToBounds(old_bounds_, solution);
}

bool SingletonColumnSignPreprocessor::Reduce(LinearProgram& lp) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.Column(col).size() != 1 || lp.Column(col)[0].coefficient >= 0.0) continue;
    lp.MutableColumn(col).begin()->coefficient *= -1.0;
    lp.SetVariableBounds(col, lp.VariableBounds(col).Times(-1.0));
    lp.SetObjectiveCoefficient(col, -lp.Cost(col));
    negated_columns_.push_back(col);
  }
  return !negated_columns_.empty();
}

void SingletonColumnSignPreprocessor::Recover(SolutionRecord& solution) {
  for (const int col : negated_columns_) {
    solution.SetColumn(col, -solution.primal_values[col],
                       Mirrored(solution.variable_statuses[col]));
  }
}

bool ScalingPreprocessor::Reduce(LinearProgram& lp) {
  if (!parameters().enable_scaling()) return false;
  old_bounds_ = lp.AllVariableBounds();
  const std::vector<Bounds> old_row_bounds = AllConstraintBounds(lp);
  const DenseVector old_costs = lp.objective_coefficients();
  lp.Scale(scaler_);
  // A bound that the factors carry past the largest double would vanish, and with it what it
  // stops; one that they carry below the smallest normal double keeps too few of its digits to
  // say where it lies, and one already there may be lost to 0 (a bound of 5e-324 over 2 is 0).
  if (LostBound(old_bounds_, lp.AllVariableBounds()) ||
      LostBound(old_row_bounds, AllConstraintBounds(lp))) {
    LOG(ERROR) << "Scaling carries a bound of the program past the largest double or below the "
               << "smallest normal one; the program is not decided.";
    return Conclude(ProblemStatus::ABNORMAL);
  }

  // Costs past the largest double leave no largest magnitude to divide by: they are refused below.
  const double largest_cost = InfinityNorm(lp.objective_coefficients());
  cost_factor_ = largest_cost == 0.0 || !std::isfinite(largest_cost) ? 1.0 : largest_cost;
  // A constant that the largest cost would carry past the largest double (12 beside costs of
  // 6e-308) would leave the scaled objective endless and the program undecided: the costs then
  // keep their magnitudes.
  if (!std::isfinite(lp.objective_offset() / cost_factor_)) cost_factor_ = 1.0;
  for (int col = 0; col < lp.num_cols(); ++col) {
    lp.SetObjectiveCoefficient(col, lp.Cost(col) / cost_factor_);
  }
  lp.SetObjectiveScalingFactor(lp.objective_scaling_factor() * cost_factor_);
  lp.SetObjectiveOffset(lp.objective_offset() / cost_factor_);
  // So with a cost: one carried past the largest double is no cost, and one of 5e-324 that the
  // factors take to 0 leaves a ray of the program that gains at that cost none. That spoils only
  // claims that rest on the costs, not a proof that the rows and bounds have no point, and only
  // on a column of endless range: over a finite one the answer's own reduced costs, priced on the
  // program as given, show what the lost digits are worth.
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (!std::isfinite(lp.Cost(col))) {
      LOG(ERROR) << "Scaling carries a cost of the program past the largest double; the program "
                 << "is not decided.";
      return Conclude(ProblemStatus::ABNORMAL);
    }
    const Bounds bounds = lp.VariableBounds(col);
    if (bounds.HasLower() && bounds.HasUpper()) continue;
    costs_lost_ |= ScalingLost(old_costs[col], lp.Cost(col));
  }
  return true;
}

bool ScalingPreprocessor::rounds() const {
  const auto exact = [](double factor) {
    int exponent = 0;
    return std::frexp(factor, &exponent) == 0.5;
  };
  const DenseVector& rows = row_factors();
  const DenseVector& cols = col_factors();
  return !exact(cost_factor_) || !std::all_of(rows.begin(), rows.end(), exact) ||
         !std::all_of(cols.begin(), cols.end(), exact);
}

void ScalingPreprocessor::Recover(SolutionRecord& solution) {
  scaler_.ApplyToColumnVector(/*multiply=*/false, &solution.primal_values);
  scaler_.ApplyToRowVector(/*multiply=*/false, &solution.dual_values);
  for (double& dual : solution.dual_values) dual *= cost_factor_;
  SnapToBounds(old_bounds_, solution);
}

bool AddSlackVariablesPreprocessor::Reduce(LinearProgram& lp) {
  lp.AddMissingSlacks(/*detect_integrality=*/true);
  first_slack_ = lp.FirstSlackVariable();
  return true;
}

void AddSlackVariablesPreprocessor::Recover(SolutionRecord& solution) {
  const int num_rows = Size(solution.constraint_statuses);
  for (int row = 0; row < num_rows; ++row) {
    solution.constraint_statuses[row] =
        AsConstraintStatus(Mirrored(solution.variable_statuses[first_slack_ + row]));
  }
  solution.Resize(num_rows, first_slack_);
}

}  // namespace optimization::trelp
