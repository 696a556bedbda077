#include "pictor/lp/presolve/main_lp_preprocessor.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/presolve/doubleton_equality_row.h"
#include "pictor/lp/presolve/doubleton_free_column.h"
#include "pictor/lp/presolve/dualizer.h"
#include "pictor/lp/presolve/forcing_constraint.h"
#include "pictor/lp/presolve/implied_free.h"
#include "pictor/lp/presolve/normal_form.h"
#include "pictor/lp/presolve/proportional_column.h"
#include "pictor/lp/presolve/proportional_row.h"
#include "pictor/lp/presolve/singleton.h"
#include "pictor/lp/presolve/trivial_parts.h"
#include "pictor/lp/presolve/unconstrained_variable.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

constexpr int kMaxPasses = 20;

// A shift or substitution whose product overflows leaves infinity less infinity in a bound, or a
// lower bound of +infinity, an upper one of -infinity. Every line is looked at, without a branch
// per line: the check follows each step that changed the program. A comparison with NaN is false,
// so a lower bound below +infinity and an upper one above -infinity are numbers, one comparison
// each.
bool HoldsOnlyNumbers(const DenseVector& lower, const DenseVector& upper) {
  const double* const lowers = lower.data();
  const double* const uppers = upper.data();
  int numbers = 1;
  for (int i = 0; i < Size(lower); ++i)
    numbers &= (lowers[i] < kInfinity) & (uppers[i] > -kInfinity);
  return numbers != 0;
}

bool HoldsOnlyNumbers(const LinearProgram& lp) {
  if (!std::isfinite(lp.objective_offset())) return false;
  const DenseVector& costs = lp.objective_coefficients();
  const double* const cost = costs.data();
  int finite_costs = 1;
  for (int col = 0; col < Size(costs); ++col) finite_costs &= std::abs(cost[col]) < kInfinity;
  return finite_costs != 0 &&
         HoldsOnlyNumbers(lp.variable_lower_bounds(), lp.variable_upper_bounds()) &&
         HoldsOnlyNumbers(lp.constraint_lower_bounds(), lp.constraint_upper_bounds());
}

}  // namespace

template <typename... Steps>
bool MainLpPreprocessor::RunSteps(LinearProgram& lp) {
  bool changed = false;
  // Once the program is decided no step runs: none is built, each with its own copy of the
  // parameters.
  ((changed |= IsUndecided() && RunStep(std::make_unique<Steps>(), lp)), ...);
  return changed;
}

bool MainLpPreprocessor::Reduce(LinearProgram& lp) {
  given_magnitude_ = MagnitudeOfTerms(lp);
  if (parameters().enable_presolve()) Simplify(lp);
  if (!kept_steps_.empty() && IsUndecided()) {
    simplified_program_ = std::make_unique<LinearProgram>();
    simplified_program_->CopyWithoutTranspose(lp);
    num_simplifying_steps_ = kept_steps_.size();
  }
  RunSteps<SingletonColumnSignPreprocessor>(lp);
  auto scaling = std::make_unique<ScalingPreprocessor>();
  const ScalingPreprocessor& scaled = *scaling;
  const bool undecided_before_scaling = IsUndecided();
  if (RunStep(std::move(scaling), lp)) {
    row_units_ = scaled.row_factors();
    column_units_ = scaled.col_factors();
    scaling_lost_costs_ = scaled.costs_lost();
    scaling_rounded_ = scaled.rounds();
  }
  scaling_gave_up_ = undecided_before_scaling && status() == ProblemStatus::ABNORMAL;
  RunSteps<AddSlackVariablesPreprocessor>(lp);
  return !kept_steps_.empty();
}

void MainLpPreprocessor::Simplify(LinearProgram& lp) {
  RunSteps<ShiftVariableBoundsPreprocessor>(lp);

  // Each of these makes work for the others.
  bool changed = true;
  for (int pass = 0; changed && pass < kMaxPasses; ++pass) {
    changed = RunSteps<FixedVariablePreprocessor, SingletonPreprocessor,
                       ForcingAndImpliedFreeConstraintPreprocessor, FreeConstraintPreprocessor,
                       UnconstrainedVariablePreprocessor, DoubletonEqualityRowPreprocessor,
                       ImpliedFreePreprocessor, DoubletonFreeColumnPreprocessor>(lp);
  }
  RunSteps<EmptyColumnPreprocessor, EmptyConstraintPreprocessor>(lp);
  RunSteps<ProportionalColumnPreprocessor, ProportionalRowPreprocessor>(lp);
  // A ray that the simplex finds, or the dual's proof that its rows have no point, may gain along
  // a cost whose sign the rounding of the entries it was moved through leaves open, unless the
  // column is free and has no rows, and so goes without end whichever way its cost drives it. A
  // step that decided the program weighed its own claim.
  for (int col = 0; IsUndecided() && col < lp.num_cols() && !has_doubtful_ray_; ++col) {
    const bool either_way = lp.Column(col).empty() && lp.VariableBounds(col).IsFree();
    has_doubtful_ray_ = !either_way && IsCostOfUnknownSign(col, lp.Cost(col));
  }
  if (IsUndecided() && bound_errors().HasEndlessColumnOfUnknownCost()) {
    LOG(WARNING) << "Presolve left a column that goes without end the way its cost drives it, a "
                 << "cost of no known sign, and found no other proof: it decides nothing.";
    Conclude(ProblemStatus::ABNORMAL);
    return;
  }

  bounds_rounded_ = !bound_errors().AreAllExact();
  rays_rest_on_rounding_ = bound_errors().HasRoundedCosts() || bound_errors().HasRoundedEntries();
  const DenseVector entry_moves = RowMovesOfRoundedEntries(lp, bound_errors());
  rows_give_way_by_rounded_entries_ = RowsGiveWay(lp, entry_moves);
  if (widens_rounded_bounds_ && (bounds_rounded_ || rows_give_way_by_rounded_entries_)) {
    WidenByErrors(lp);
    bounds_rounded_ = false;
    rows_give_way_by_rounded_entries_ = false;
  }
  // The dual has a singleton column for every bound.
  auto dualizer = std::make_unique<DualizerPreprocessor>();
  if (widens_rounded_dual_costs_) dualizer->WidenRoundedBounds();
  const DualizerPreprocessor& dualized = *dualizer;
  if (RunStep(std::move(dualizer), lp)) {
    dualized_ = true;
    bounds_rounded_ = false;
    rays_rest_on_rounding_ = false;
    dual_costs_rounded_ = dualized.costs_rounded();
    // The dual's costs are the bounds; the costs that were moved are its rows' bounds now, and its
    // bounds are costs, whose rounding is not followed.
    SetMovedCostMagnitudes({});
    SetBoundErrors({});
    RunSteps<SingletonPreprocessor, FreeConstraintPreprocessor, UnconstrainedVariablePreprocessor,
             EmptyColumnPreprocessor, EmptyConstraintPreprocessor>(lp);
    // A singleton column of the dual moves its cost, a bound of the program, into the costs of its
    // row's columns, rounding them as it goes.
    DenseVector moved = TakeMovedCostMagnitudes();
    dual_costs_moved_ = !moved.empty();
    SetMovedCostMagnitudes(std::move(moved));
  }
}

// A row that its rounded entries move by more than an answer may miss its bounds by may have
// points in the given program where the program left has none (an entry of -8 + 2.1e-37 kept as
// -8, over a free column, where the only points lie near 1e37).
bool MainLpPreprocessor::RowsGiveWay(const LinearProgram& lp, const DenseVector& moves) const {
  for (int row = 0; row < Size(moves); ++row) {
    if (!(moves[row] > 0.0)) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    const BoundError error = bound_errors().OfRow(row);
    if (!IsKnownDespiteRounding(bounds.lower, error.lower + moves[row]) ||
        !IsKnownDespiteRounding(bounds.upper, error.upper + moves[row])) {
      return true;
    }
  }
  return false;
}

// Each rounded bound moves outwards past its error, by one more step of the doubles for the
// rounding of the move itself; one whose error is not a number gives way without end. A rounded
// entry moves its row's activity by up to its error times its column's reach, which the row's
// bounds give way by too: the program's exact points then lie within the widened one (entries of
// 2e-8 that are what cancelling left of terms of 1e6, known only to within 1e-10, may put a row's
// one point a part in a hundred past a column's bound).
void MainLpPreprocessor::WidenByErrors(LinearProgram& lp) const {
  const auto widened = [](Bounds bounds, BoundError error) {
    if (!(error.lower <= 0.0) && std::isfinite(bounds.lower)) {
      bounds.lower = std::isnan(error.lower)
                         ? -kInfinity
                         : std::nextafter(bounds.lower - error.lower, -kInfinity);
    }
    if (!(error.upper <= 0.0) && std::isfinite(bounds.upper)) {
      bounds.upper = std::isnan(error.upper)
                         ? kInfinity
                         : std::nextafter(bounds.upper + error.upper, kInfinity);
    }
    return bounds;
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    lp.SetVariableBounds(col, widened(lp.VariableBounds(col), bound_errors().OfColumn(col)));
  }
  const DenseVector entry_shifts = RowMovesOfRoundedEntries(lp, bound_errors());
  for (int row = 0; row < lp.num_rows(); ++row) {
    BoundError error = bound_errors().OfRow(row);
    // The sum of the shifts rounds too: a few steps of the doubles more cover it.
    const double moved = row < Size(entry_shifts) ? entry_shifts[row] : 0.0;
    const double shift = moved * (1.0 + 8.0 * std::numeric_limits<double>::epsilon());
    error.lower += shift;
    error.upper += shift;
    lp.SetConstraintBounds(row, widened(lp.ConstraintBounds(row), error));
  }
}

// Without a time limit every step is skipped, each saying so.
bool MainLpPreprocessor::RunStep(std::unique_ptr<Preprocessor> step, LinearProgram& lp) {
  if (IS_NULL_ARGUMENT(step.get(), "preprocessor") ||
      IS_NULL_ARGUMENT(time_limit(), "time_limit")) {
    return false;
  }
  if (!IsUndecided() || time_limit()->IsOverLimit()) return false;
  if (lp.num_cols() == 0 && lp.num_rows() == 0) return Conclude(ProblemStatus::OPTIMAL);

  step->SetParameters(parameters());
  step->SetMagnitudeOfTerms(given_magnitude_);
  step->SetMovedCostMagnitudes(TakeMovedCostMagnitudes());
  step->SetBoundErrors(TakeBoundErrors());
  const bool changed = step->Run(&lp, time_limit());

  SetMovedCostMagnitudes(step->TakeMovedCostMagnitudes());
  SetBoundErrors(step->TakeBoundErrors());
  has_endless_change_ |= bound_errors().HasEndlessChange();
  // The dual's rays are proofs that the program has no feasible point: a doubtful one is noted
  // apart from the program's own.
  if (bound_errors().HasDoubtfulRay()) {
    if (dualized_) {
      has_doubtful_dual_ray_ = true;
    } else {
      has_doubtful_ray_ = true;
    }
  }
  // A step that met such numbers decided nothing, whatever it concluded. One that reports no
  // change and decided nothing wrote no bound or cost that could be such a number (a row that it
  // made free has none), and the program held only numbers before it.
  const bool left_as_it_was = !changed && step->status() == ProblemStatus::INIT;
  if (step->status() == ProblemStatus::ABNORMAL || left_as_it_was || HoldsOnlyNumbers(lp)) {
    Conclude(step->status());
  } else {
    ConcludePastDoubles();
  }
  if (changed) kept_steps_.push_back(std::move(step));
  return changed;
}

void MainLpPreprocessor::RecoverSimplified(SolutionRecord& solution) {
  for (; kept_steps_.size() > num_simplifying_steps_; kept_steps_.pop_back()) {
    kept_steps_.back()->Postsolve(&solution);
  }
}

void MainLpPreprocessor::Recover(SolutionRecord& solution) {
  for (; !kept_steps_.empty(); kept_steps_.pop_back()) kept_steps_.back()->Postsolve(&solution);
}

}  // namespace optimization::trelp
