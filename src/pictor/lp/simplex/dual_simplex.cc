#include "pictor/lp/simplex/dual_simplex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/revised_simplex"

namespace optimization::trelp {

Status DualSimplex::DualMinimize(TimeLimit& time_limit) {
  state_.primal_norms.Invalidate();  // These pivots do not keep them up to date.
  state_.reduced_costs.TrackDualInfeasibleColumns(false);
  state_.update_row.Invalidate();

  finished_ = false;
  refactorize_ = false;
  stall_watch_.Start(state_.problem.num_rows, state_.problem.num_cols, state_.iteration_count);
  perturbed_against_stall_ = false;
  last_stall_reading_ = state_.iteration_count;
  phase_one_prices_.ClearDroppedPrices();
  steps_since_fresh_factors_ = 0;
  objective_on_fresh_factors_ = kInfinity;
  contradicted_steps_.clear();
  Status status;
  while (status.ok() && !finished_ && state_.TakeTurn()) status = Iterate(time_limit);
  state_.ReportWork(time_limit);
  return status;
}

// Returning early without finishing repeats the choice, on fresh factors.
Status DualSimplex::Iterate(TimeLimit& time_limit) {
  const bool was_requested = std::exchange(refactorize_, false);
  TRELP_RETURN_IF_ERROR(
      state_.RefactorIfRequested(was_requested || state_.dual_norms.NeedsRecompute()));
  if (state_.factorization.IsFresh()) {
    CatchUpOnFreshFactors(was_requested);
  } else if (!state_.seeking_feasibility) {
    CatchUpAfterPivot();
  }
  if (state_.seeking_feasibility) WatchFeasibilityPhase();
  if (finished_) return Status();

  const LeavingRow leaving =
      state_.seeking_feasibility ? DualPhaseOneSelectLeavingRow() : DualSelectLeavingRow();
  if (leaving.row == kNone) {
    ConcludeWithoutLeavingRow();
    return Status();
  }
  EnteringChoice entering;
  TRELP_RETURN_IF_ERROR(ChooseEnteringColumn(leaving, entering));
  if (entering.col == kNone) {
    ConcludeWithoutEnteringColumn(leaving);
    return Status();
  }

  refactorize_ = !AcceptsPivot(entering, leaving.row);
  finished_ = state_.MustStop(time_limit);
  return refactorize_ || finished_ ? Status() : Pivot(entering.col, leaving);
}

void DualSimplex::CatchUpOnFreshFactors(bool was_requested) {
  ReducedCosts& costs = state_.reduced_costs;
  if (state_.seeking_feasibility || was_requested || costs.RecomputePending() ||
      costs.JustRecomputed() || costs.MaxDualResidual() > costs.DualTolerance()) {
    costs.RequestExactRecompute();
  }
  costs.Values();
  if (state_.seeking_feasibility) return;

  MakeBoxedColumnsDualFeasible();
  WatchStepsOnFreshFactors();
  if (state_.PhaseObjective() > state_.dual_stop_value) {
    state_.limit_hit = true;
    Finish(ProblemStatus::DUAL_FEASIBLE);
    return;
  }
  WatchForStall();
}

// A stalled loop gets perturbed costs, which break the ties that let it go round. Should it stall
// even so, it stops with the status that it has, and the next pass starts it again, on the true
// costs and values worked out afresh, which often ends the stall. Where a later loop of the same
// solve stalls too, perturbed costs having ended the first stall or not, the passes go round
// between the same bases: a step that only the perturbation allows, undone by the pass that
// removes it. Rounding is then what keeps them going, and the passes stop starting the loop again
// (StalledTwice). Costs perturbed once in vain are not perturbed again: the loop stops at once.
void DualSimplex::WatchForStall() {
  if (!stall_watch_.Stalled(-state_.PhaseObjective(), state_.iteration_count)) return;
  if (perturbed_against_stall_) {
    perturbation_stalled_ = true;
    finished_ = true;
    return;
  }
  if (++stalled_loops_ == 2) {
    LOG(WARNING) << "The dual simplex made no progress in " << state_.iteration_count
                 << " iterations, in a second loop of its solve; the passes stop starting it "
                 << "again.";
  }
  if (perturbation_stalled_) {
    finished_ = true;
    return;
  }
  perturbed_against_stall_ = true;
  PerturbAgainstStall();
}

// Only a step taken alone between two fresh factorisations is known to be the one that lowered
// the objective, and only where the costs stayed as they were: the objective is that of the costs
// that the loop minimises, shifts included, and a shift moves it by itself. Its fall must pass
// what the stall watch counts as progress, so that rounding of a well-conditioned basis does not
// count. A loop that goes round two bases needs one entry; past a few, the list would only slow
// the choices down, and the stall watch ends the loop.
void DualSimplex::WatchStepsOnFreshFactors() {
  constexpr size_t kMostContradictedSteps = 16;
  const ReducedCosts& costs = state_.reduced_costs;
  const double objective = costs.ShiftedObjective(state_.values.values());
  const double fall = objective_on_fresh_factors_ - objective;
  const bool same_costs = costs.cost_shift_changes() == cost_shift_changes_on_fresh_factors_;
  if (steps_since_fresh_factors_ == 1 && same_costs && std::isfinite(fall) &&
      contradicted_steps_.size() < kMostContradictedSteps &&
      fall > StallWatch::kRelativeProgress * std::max(1.0, std::abs(objective))) {
    contradicted_steps_.push_back(last_step_);
  }
  steps_since_fresh_factors_ = 0;
  objective_on_fresh_factors_ = objective;
  cost_shift_changes_on_fresh_factors_ = costs.cost_shift_changes();
}

void DualSimplex::SkipContradictedSteps(int leaving_row) {
  const int leaving_col = state_.basis[leaving_row];
  for (const Step& step : contradicted_steps_) {
    if (step.leaving_col == leaving_col) state_.update_row.IgnoreColumn(step.entering_col);
  }
}

void DualSimplex::PerturbAgainstStall() {
  stall_watch_.Forgive(state_.iteration_count);
  state_.reduced_costs.PerturbCostVector();
  state_.reduced_costs.RequestExactRecompute();
}

// The feasibility phase drives down the sum of the wrong-signed reduced costs. Where rounding
// gives a column a reduced cost of the one sign in one basis and of the other in the next, just
// beyond the tolerance, each step repairs what the step before spoilt, for ever. Read on fresh
// factors, and otherwise now and then, as a run of steps need not refactorise.
void DualSimplex::WatchFeasibilityPhase() {
  constexpr int64_t kIterationsBetweenReadings = 64;
  if (!state_.factorization.IsFresh() &&
      state_.iteration_count - last_stall_reading_ < kIterationsBetweenReadings) {
    return;
  }
  last_stall_reading_ = state_.iteration_count;
  const double infeasibility = state_.reduced_costs.SumDualInfeasibilities();
  if (!stall_watch_.Stalled(infeasibility, state_.iteration_count)) return;
  if (!perturbed_against_stall_) {
    perturbed_against_stall_ = true;
    PerturbAgainstStall();
    return;
  }
  LOG(ERROR) << "The dual simplex's feasibility phase made no progress in "
             << state_.iteration_count << " iterations, with its costs perturbed or not; the "
             << "answer is imprecise.";
  Finish(ProblemStatus::IMPRECISE);
}

void DualSimplex::CatchUpAfterPivot() {
  FlipBoxedToDualFeasibleBounds(bound_flip_candidates_, /*update_basic_values=*/true);
  state_.values.UpdateInfeasibilityInfo(state_.direction.non_zeros);
}

void DualSimplex::MakeBoxedColumnsDualFeasible() {
  FlipBoxedToDualFeasibleBounds(state_.statuses.nonbasic_boxed_columns(),
                                /*update_basic_values=*/false);
  state_.values.RecomputeBasicValues();
  state_.values.ResetInfeasibilityInfo();
}

template <typename Columns>
void DualSimplex::FlipBoxedToDualFeasibleBounds(const Columns& columns, bool update_basic_values) {
  state_.reduced_costs.Values();
  flipped_columns_.clear();
  for (const int col : columns) {
    if (state_.reduced_costs.ImprovingSign(col) == 0) continue;
    state_.statuses.SetStatus(col, Mirrored(state_.statuses.variable_statuses()[col]));
    flipped_columns_.push_back(col);
  }
  state_.values.SetNonBasicValues(flipped_columns_, update_basic_values);
}

DualSimplex::LeavingRow DualSimplex::DualSelectLeavingRow() {
  const DenseVector& squared_norms = state_.dual_norms.SquaredNorms();
  choice_.Start();
  for (const int row : state_.values.infeasible_rows()) {
    choice_.Offer(row, state_.values.squared_infeasibilities()[row], squared_norms[row]);
  }
  const int row = choice_.Choose();
  if (row == kNone) return {};

  const Bounds bounds = state_.problem.BoundsOf(state_.basis[row]);
  const double value = state_.values[state_.basis[row]];
  const double target = value < bounds.lower ? bounds.lower : bounds.upper;
  return {row, target - value, target};
}

DualSimplex::LeavingRow DualSimplex::DualPhaseOneSelectLeavingRow() {
  DualPhaseOnePrices& prices = phase_one_prices_;
  prices.DualPhaseOneRefreshPrices();
  if (prices.improving_column_count() == 0) return {};

  const DenseVector& squared_norms = state_.dual_norms.SquaredNorms();
  choice_.Start();
  for (const int row : prices.candidate_rows()) {
    choice_.Offer(row, prices[row] * prices[row], squared_norms[row]);
  }
  const int row = choice_.Choose();
  if (row == kNone) return {};

  const Bounds bounds = state_.problem.BoundsOf(state_.basis[row]);
  return {row, prices[row], prices[row] < 0.0 ? bounds.upper : bounds.lower};
}

Status DualSimplex::ChooseEnteringColumn(const LeavingRow& leaving, EnteringChoice& entering) {
  state_.update_row.Compute(leaving.row);
  if (!state_.seeking_feasibility) SkipContradictedSteps(leaving.row);
  EnteringVariable& chooser = state_.entering_variable;
  return state_.seeking_feasibility
             ? chooser.DualPhaseOneChoose(state_.update_row, leaving.cost_variation, &entering.col,
                                          &entering.pivot, &entering.step)
             : chooser.DualChoose(state_.update_row, leaving.cost_variation, bound_flip_candidates_,
                                  &entering.col, &entering.pivot, &entering.step);
}

// Computes the entering direction, unless the update row already shows the pivot to be doubtful.
bool DualSimplex::AcceptsPivot(const EnteringChoice& entering, int leaving_row) {
  const TrelpParameters& parameters = state_.parameters;
  const int entering_col = entering.col;
  if (std::abs(entering.pivot) < parameters.dual_pivot_refactorize_threshold() &&
      !state_.reduced_costs.AreExact()) {
    return false;
  }
  state_.ComputeEnteringDirection(entering_col);
  if (std::abs(state_.direction[leaving_row]) >= parameters.pivot_reject_threshold()) return true;
  state_.update_row.IgnoreColumn(entering_col);
  return false;
}

Status DualSimplex::Pivot(int entering_col, const LeavingRow& leaving) {
  const int leaving_col = state_.basis[leaving.row];
  if (state_.seeking_feasibility) {
    phase_one_prices_.DualPhaseOneUpdatePrices(leaving.row, entering_col);
  } else {
    const double step = state_.StepToBound(leaving.row, leaving.target);
    state_.values.UpdateOnPivot(state_.direction, entering_col, step);
    // After so long a step, the rounding errors of the values exceed the tolerance.
    refactorize_ = std::abs(step) * state_.parameters.primal_tolerance() > 1.0;
    last_step_ = {leaving_col, entering_col};
    ++steps_since_fresh_factors_;
  }
  state_.reduced_costs.UpdateForPivot(entering_col, leaving.row, state_.direction,
                                      state_.update_row);
  state_.dual_norms.UpdateForPivot(leaving.row, state_.direction,
                                   state_.update_row.UnitRowLeftInverse());
  TRELP_RETURN_IF_ERROR(state_.PivotBasis(entering_col, leaving.row, leaving.target));
  state_.values.SetNonBasicVariableValueFromStatus(leaving_col);
  ++state_.iteration_count;
  return Status();
}

void DualSimplex::ConcludeWithoutLeavingRow() {
  if (!state_.factorization.IsFresh()) {
    refactorize_ = true;
  } else if (!state_.seeking_feasibility) {
    Finish(ProblemStatus::OPTIMAL);
  } else if (phase_one_prices_.improving_column_count() == 0) {
    Finish(ProblemStatus::DUAL_FEASIBLE);
  } else {
    // The columns that no dual step can make feasible run along a direction that proves it, unless
    // rounding has spoilt it. A ray that stands only on the tolerance proves no more than that the
    // program has no optimum within it: no point comes with it, and prices may still meet the costs
    // exactly (rows that differ by the rounding of 0.2 in an entry, met by prices of 1e16).
    const DenseVector direction = phase_one_prices_.ImprovingDirection();
    if (state_.ProvesUnboundedDirection(direction)) {
      Finish(ProblemStatus::DUAL_INFEASIBLE);
    } else if (state_.RayStandsOnceCorrected(direction)) {
      LOG(WARNING) << "The prices that the dual simplex cannot make feasible run along a ray that "
                   << "gains beyond the tolerance, whose parts toward a bound are its rounding: "
                   << "the program has no optimum within the tolerance, or no point.";
      Finish(ProblemStatus::INFEASIBLE_OR_UNBOUNDED);
    } else {
      LOG(ERROR) << "The prices that the dual simplex cannot make feasible prove no infeasibility "
                 << "beyond rounding; the answer is imprecise.";
      Finish(ProblemStatus::IMPRECISE);
      state_.ended_on_unproven_ray = true;
    }
  }
}

void DualSimplex::ConcludeWithoutEnteringColumn(const LeavingRow& leaving) {
  if (!state_.reduced_costs.AreExact()) {
    refactorize_ = true;
  } else if (state_.seeking_feasibility) {
    // A sum of infeasibilities cannot fall forever: some column always moves a row of true price.
    // One that none moves has a price of rounding (1e-16 beside the 1s of the signs that make it
    // up, on a boxed basic column, which takes any price other than zero for a candidate). A price
    // beyond the rounding of its terms is a true one (2.5e-39 through entries of 3e38), whose row
    // only entries skipped as too small can move: taken for zero, it would leave a direction
    // that proves the prices infeasible where they are not.
    const DenseVector& inverse_row = state_.update_row.UnitRowLeftInverse().values;
    const double price = std::abs(leaving.cost_variation);
    const double rounding = phase_one_prices_.PriceRounding(inverse_row);
    if (price <= state_.parameters.ratio_test_skip_threshold() &&
        std::min(price, std::abs(phase_one_prices_.PriceThrough(inverse_row))) <= rounding) {
      phase_one_prices_.DropPrice(leaving.row);
    } else {
      Finish(ProblemStatus::ABNORMAL);
    }
  } else {
    const double sign = leaving.cost_variation < 0.0 ? -1.0 : 1.0;
    state_.dual_ray = state_.update_row.UnitRowLeftInverse().values;
    for (double& value : state_.dual_ray) value *= sign;
    DenseVector unit_row(state_.problem.num_rows, 0.0);
    unit_row[leaving.row] = sign;
    state_.OfferInfeasibilityWeights(state_.dual_ray, unit_row);
    // No column can repair the row, but its violation may be rounding: that proves nothing.
    if (!state_.ViolatesBeyondDoubt(state_.basis[leaving.row])) {
      Finish(ProblemStatus::IMPRECISE);
      return;
    }
    // The row of the inverse is the proof; on numbers that rounding has spoilt it proves nothing.
    if (state_.ProvesInfeasibility(state_.dual_ray, unit_row)) {
      Finish(ProblemStatus::DUAL_UNBOUNDED);
    } else {
      LOG(ERROR) << "The row of the dual simplex that no column can repair proves no infeasibility "
                 << "beyond rounding; the answer is imprecise.";
      Finish(ProblemStatus::IMPRECISE);
    }
  }
}

void DualSimplex::Finish(ProblemStatus status) {
  state_.problem_status = status;
  finished_ = true;
}

}  // namespace optimization::trelp
