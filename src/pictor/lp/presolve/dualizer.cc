#include "pictor/lp/presolve/dualizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/logging.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();

// The least ratio of two costs that a sum of them still shows.
constexpr double kCostResolution = std::numeric_limits<double>::epsilon();

// The status of a row whose first dual column is basic. A free row, which no program that comes
// this far should have, still takes its place (FREE): leaving it out would give every later row
// the status of the row after it.
ConstraintStatus TightRowStatus(Bounds row) {
  if (row.IsFixed()) return ConstraintStatus::FIXED_VALUE;
  if (row.HasUpper()) return ConstraintStatus::AT_UPPER_BOUND;
  if (row.HasLower()) return ConstraintStatus::AT_LOWER_BOUND;
  LOG(ERROR) << "There should be no free constraint in this lp.";
  return ConstraintStatus::FREE;
}

ProblemStatus WithPrimalAndDualExchanged(ProblemStatus status) {
  constexpr std::pair<ProblemStatus, ProblemStatus> kPairs[] = {
      {ProblemStatus::PRIMAL_INFEASIBLE, ProblemStatus::DUAL_INFEASIBLE},
      {ProblemStatus::PRIMAL_UNBOUNDED, ProblemStatus::DUAL_UNBOUNDED},
      {ProblemStatus::PRIMAL_FEASIBLE, ProblemStatus::DUAL_FEASIBLE}};
  for (const auto& [primal, dual] : kPairs) {
    if (status == primal) return dual;
    if (status == dual) return primal;
  }
  return status;
}

}  // namespace

void DualizerPreprocessor::SetIntegerMode() {
  LOG(FATAL) << "In the presence of integer variables, there is no notion of a dual problem.";
}

bool DualizerPreprocessor::Reduce(LinearProgram& lp) {
  if (!IsWorthDualizing(lp)) return false;

  // With a bound at zero, a column whose dual row is basic, and so has no price, is at that bound.
  LinearProgram shifted;
  shifted.CopyFrom(lp);
  for (int col = 0; col < shifted.num_cols(); ++col) {
    ShiftColumn(shifted, col, NearerToZero(shifted.VariableBounds(col)));
  }
  if (!KeepsCostsApart(shifted)) return false;
  const ShiftedErrors errors = ErrorsOfShiftedBounds(lp);
  costs_rounded_ = errors.any;
  if (costs_rounded_ && widens_rounded_bounds_) {
    WidenByErrors(errors, shifted);
    costs_rounded_ = false;
  }

  direction_sign_ = lp.DirectionSign();
  RecordBounds(lp);
  LinearProgram dual;
  dual.PopulateFromDual(shifted, second_columns_);
  lp.Swap(dual);
  return true;
}

// The bounds become the dual's costs, which the scaling step divides by the largest. A bound beside
// which the others vanish in any sum (one of 1e300 that stands for no bound at all, beside ones of
// 1e5) would leave the dual's simplex costs that it cannot tell from 0, and it would find rays and
// optima on them that the program does not have. The program is then solved as it is. Bounds
// within the feasibility tolerance of 0, such as the rounding left of a cancelled term, are as good
// as 0 to either program.
bool DualizerPreprocessor::KeepsCostsApart(const LinearProgram& shifted) const {
  double largest = 0.0;
  double smallest = kInfinity;
  const auto add = [&](Bounds bounds) {
    for (const double bound : {bounds.lower, bounds.upper}) {
      if (std::abs(bound) <= parameters().primal_tolerance() || std::isinf(bound)) continue;
      largest = std::max(largest, std::abs(bound));
      smallest = std::min(smallest, std::abs(bound));
    }
  };
  for (int row = 0; row < shifted.num_rows(); ++row) add(shifted.ConstraintBounds(row));
  for (int col = 0; col < shifted.num_cols(); ++col) add(shifted.VariableBounds(col));
  if (largest == 0.0 || smallest >= kCostResolution * largest) return true;
  LOG(INFO) << "The program's bounds range from " << smallest << " to " << largest
            << ", too far apart to be the costs of its dual; it is not dualized.";
  return false;
}

// The bounds that earlier steps rewrote, and those that the shift above rewrites, may each be off
// by the rounding of that arithmetic. As the dual's costs, such an error tilts a face of its
// optima: a ray along that face, which gains nothing on the program as written, gains on the dual,
// whose simplex then proves it endless, rightly for the numbers it is given. These are the errors
// of the shifted program's bounds, 0.0 on a bound that is exact or infinite.
DualizerPreprocessor::ShiftedErrors DualizerPreprocessor::ErrorsOfShiftedBounds(
    const LinearProgram& lp) {
  const auto of_finite = [](Bounds bounds, BoundError error) {
    return BoundError{std::isfinite(bounds.lower) ? error.lower : 0.0,
                      std::isfinite(bounds.upper) ? error.upper : 0.0};
  };
  ShiftedErrors errors;
  std::vector<Bounds> rows(lp.num_rows());
  errors.rows.resize(lp.num_rows());
  for (int row = 0; row < lp.num_rows(); ++row) {
    rows[row] = lp.ConstraintBounds(row);
    errors.rows[row] = bound_errors().OfRow(row);
  }
  errors.columns.resize(lp.num_cols());
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    const BoundError error = bound_errors().OfColumn(col);
    const double offset = NearerToZero(bounds);
    const double offset_error = ErrorOfValue(bounds, error, offset);
    const auto shifted_error = [&](double bound, double own_error) {
      return bound == offset ? 0.0 : own_error + offset_error + RoundingOfSum(bound, -offset);
    };
    errors.columns[col] = of_finite(bounds, {shifted_error(bounds.lower, error.lower),
                                             shifted_error(bounds.upper, error.upper)});
    if (offset == 0.0 && offset_error == 0.0) continue;
    for (const auto [row, a] : lp.Column(col)) {
      Bounds& row_bounds = rows[row];
      BoundError& row_error = errors.rows[row];
      row_error = {
          ErrorOfBoundLessTerm(row_bounds.lower, row_error.lower, a, offset, offset_error),
          ErrorOfBoundLessTerm(row_bounds.upper, row_error.upper, a, offset, offset_error)};
      const double term = TermOf(a, offset);
      row_bounds = {BoundLess(row_bounds.lower, term), BoundLess(row_bounds.upper, term)};
    }
  }
  const auto is_exact = [](BoundError error) { return error.lower == 0.0 && error.upper == 0.0; };
  for (int row = 0; row < lp.num_rows(); ++row) {
    errors.rows[row] = of_finite(rows[row], errors.rows[row]);
    errors.any |= !is_exact(errors.rows[row]);
  }
  for (const BoundError& error : errors.columns) errors.any |= !is_exact(error);
  return errors;
}

// Each rounded bound moves outwards by its error, and a last step of rounding beyond that: the
// program then holds every point of the one that exact arithmetic would have left, and a proof
// that it has none holds of that one too. A bound stays finite, as the dual keeps a column for it.
void DualizerPreprocessor::WidenByErrors(const ShiftedErrors& errors, LinearProgram& shifted) {
  const auto widened = [](Bounds bounds, BoundError error) {
    if (error.lower > 0.0) {
      bounds.lower =
          std::max(std::nextafter(bounds.lower - error.lower, -kInfinity), -kLargestDouble);
    }
    if (error.upper > 0.0) {
      bounds.upper =
          std::min(std::nextafter(bounds.upper + error.upper, kInfinity), kLargestDouble);
    }
    return bounds;
  };
  for (int row = 0; row < shifted.num_rows(); ++row) {
    shifted.SetConstraintBounds(row, widened(shifted.ConstraintBounds(row), errors.rows[row]));
  }
  for (int col = 0; col < shifted.num_cols(); ++col) {
    shifted.SetVariableBounds(col, widened(shifted.VariableBounds(col), errors.columns[col]));
  }
}

bool DualizerPreprocessor::IsWorthDualizing(const LinearProgram& lp) const {
  if (parameters().dualize() == TrelpParameters::AUTOMATIC) {
    return lp.num_rows() >= parameters().dualize_row_ratio() * lp.num_cols();
  }
  return parameters().dualize() == TrelpParameters::ALWAYS;
}

void DualizerPreprocessor::RecordBounds(const LinearProgram& lp) {
  column_bounds_ = lp.AllVariableBounds();
  for (int row = 0; row < lp.num_rows(); ++row) {
    tight_row_statuses_.push_back(TightRowStatus(lp.ConstraintBounds(row)));
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (column_bounds_[col].HasLower()) bound_columns_.push_back({col, column_bounds_[col].lower});
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (column_bounds_[col].HasUpper()) bound_columns_.push_back({col, column_bounds_[col].upper});
  }
}

void DualizerPreprocessor::Recover(SolutionRecord& solution) {
  SolutionRecord primal(Size(tight_row_statuses_), Size(column_bounds_));
  primal.status = WithPrimalAndDualExchanged(solution.status);
  RecoverColumns(solution, primal);
  RecoverRows(solution, primal);
  solution = std::move(primal);
}

void DualizerPreprocessor::RecoverColumns(const SolutionRecord& dual,
                                          SolutionRecord& primal) const {
  for (int col = 0; col < Size(column_bounds_); ++col) {
    const double shift = NearerToZero(column_bounds_[col]);
    const bool is_basic = dual.constraint_statuses[col] != ConstraintStatus::BASIC;
    primal.SetColumn(col, dual.dual_values[col] + shift,
                     is_basic ? VariableStatus::BASIC : StatusOfValue(column_bounds_[col], shift));
  }
  int dual_col = Size(tight_row_statuses_);
  for (const auto [col, bound] : bound_columns_) {
    if (dual.variable_statuses[dual_col++] == VariableStatus::BASIC) {
      primal.SetColumn(col, bound, StatusOfValue(column_bounds_[col], bound));
    }
  }
}

void DualizerPreprocessor::RecoverRows(const SolutionRecord& dual, SolutionRecord& primal) const {
  const auto is_basic = [&](int col) {
    return dual.variable_statuses[col] == VariableStatus::BASIC;
  };
  for (int row = 0; row < Size(tight_row_statuses_); ++row) {
    double price = dual.primal_values[row];
    ConstraintStatus status = is_basic(row) ? tight_row_statuses_[row] : ConstraintStatus::BASIC;
    if (const int second = second_columns_[row]; second != kNone) {
      price += dual.primal_values[second];
      if (is_basic(second) && !is_basic(row)) status = ConstraintStatus::AT_LOWER_BOUND;
    }
    primal.SetRow(row, direction_sign_ * price, status);
  }
}

}  // namespace optimization::trelp
