#include "pictor/lp/simplex/revised_simplex.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/simplex/starting_basis.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/revised_simplex"

namespace optimization::trelp {
namespace {

// Removing the shifts at the end of a pass can cost the answer a little of one kind of
// feasibility, which one more pass, of the other loop, restores from the same basis. Where that
// pass loses it again, the status says which kind is left (PRIMAL_FEASIBLE or DUAL_FEASIBLE), and
// the caller decides what such an answer is worth.
constexpr int kMaxOptimizationPasses = 2;

}  // namespace

Status RevisedSimplex::Solve(const LinearProgram& lp, TimeLimit* time_limit) {
  if (time_limit == nullptr) return TRELP_NULL_ARGUMENT_ERROR("time_limit");
  if (!lp.IsInEquationsForm()) {
    return Status(Status::INVALID_PROBLEM, "The problem is not in the equations form.");
  }
  Status status = LoadAndSolve(lp, *time_limit);
  // A solve that failed may leave a basis that cannot be factorised, or statuses out of step with
  // it, so the next one starts afresh rather than from the basis of the solve before.
  has_last_basis_ = status.ok();
  state_.ReportWork(*time_limit);
  return status;
}

ConstraintStatus RevisedSimplex::RowStatus(int row) const {
  // A slack is the negated activity of its row.
  return AsConstraintStatus(Mirrored(ColumnStatus(state_.problem.SlackOf(row))));
}

Status RevisedSimplex::LoadAndSolve(const LinearProgram& lp, TimeLimit& time_limit) {
  const double start = time_limit.ElapsedSeconds();
  state_.random.Reseed(given_parameters_.random_seed());
  TRELP_RETURN_IF_ERROR(LoadProblem(lp));
  state_.problem_status = ProblemStatus::INIT;
  state_.iteration_count = 0;
  state_.infeasibility_weights.clear();
  state_.ended_on_unproven_ray = false;
  state_.StartTurnBudget();
  dual_.StartSolve();

  state_.seeking_feasibility = true;
  state_.entering_variable.UsePricingMethod(state_.parameters.feasibility_phase_pricing());
  TRELP_RETURN_IF_ERROR(state_.parameters.run_dual_simplex() ? SeekDualFeasibility(time_limit)
                                                             : SeekPrimalFeasibility(time_limit));
  effort_.phase_one_seconds = time_limit.ElapsedSeconds() - start;
  effort_.phase_one_iterations = state_.iteration_count;

  state_.seeking_feasibility = false;
  state_.entering_variable.UsePricingMethod(state_.parameters.optimization_phase_pricing());
  TRELP_RETURN_IF_ERROR(Optimize(time_limit));
  StoreSolution(lp.DirectionSign());
  if (state_.problem_status == ProblemStatus::OPTIMAL && primal_.EndlessGainLeft()) {
    TRELP_RETURN_IF_ERROR(LookForHiddenRay(time_limit, lp.DirectionSign()));
  }
  effort_.total_seconds = time_limit.ElapsedSeconds() - start;
  effort_.phase_two_seconds = effort_.total_seconds - effort_.phase_one_seconds;
  effort_.phase_two_iterations = state_.iteration_count - effort_.phase_one_iterations;
  return Status();
}

Status RevisedSimplex::LoadProblem(const LinearProgram& lp) {
  state_.ApplyParameters(given_parameters_);
  const ProblemChanges changes = state_.problem.Load(lp, state_.parameters.adaptive_update_row());
  SwitchAlgorithmIfBetter(changes);
  SetObjectiveLimits();
  state_.phase_costs = state_.problem.objective;
  state_.reduced_costs.ClearCostShifts();
  state_.update_row.Invalidate();
  if (changes.matrix != ProblemChanges::Matrix::kSame) state_.primal_norms.MatrixChanged();

  if (CanResume(changes)) return ResumeFromLastBasis(state_);
  state_.primal_norms.Invalidate();
  state_.dual_norms.Invalidate();
  return BuildStartingBasis(state_);
}

// The last basis stays dual feasible when only bounds change, and primal feasible when only costs
// do.
void RevisedSimplex::SwitchAlgorithmIfBetter(const ProblemChanges& changes) {
  if (!state_.parameters.allow_algorithm_switch() || !has_last_basis_) return;
  if (changes.matrix == ProblemChanges::Matrix::kSame && changes.bounds != changes.objective) {
    state_.parameters.set_run_dual_simplex(changes.bounds);
  }
}

bool RevisedSimplex::CanResume(const ProblemChanges& changes) const {
  if (!has_last_basis_) return false;
  if (state_.parameters.run_dual_simplex()) {
    return !changes.objective && changes.matrix != ProblemChanges::Matrix::kOther;
  }
  return !changes.bounds && changes.matrix == ProblemChanges::Matrix::kSame;
}

void RevisedSimplex::SetObjectiveLimits() {
  const TrelpParameters& parameters = state_.parameters;
  const Bounds limits =
      Bounds{parameters.objective_lower_limit(), parameters.objective_upper_limit()}
          .DividedBy(state_.problem.cost_scale)
          .Minus(state_.problem.cost_offset);
  // Only a finite limit moves by the tolerance: an absent one stays infinite on its own side,
  // which a tolerance of 1 or more would otherwise turn into NaN or the other infinity, and the
  // primal loop would stop at once.
  const double tolerance = parameters.solution_check_tolerance();
  state_.primal_stop_value =
      std::isfinite(limits.lower) ? limits.lower * (1.0 - tolerance) : limits.lower;
  state_.dual_stop_value =
      std::isfinite(limits.upper) ? limits.upper * (1.0 + tolerance) : limits.upper;
  state_.limit_hit = false;
}

Status RevisedSimplex::SeekPrimalFeasibility(TimeLimit& time_limit) {
  TRELP_RETURN_IF_ERROR(primal_.Minimize(time_limit));
  state_.phase_costs = state_.problem.objective;
  state_.reduced_costs.ObjectiveChanged();
  return Status();
}

// A boxed column is dual feasible at one of its bounds whatever its reduced cost, so the phase
// leaves those out, and chooses their bounds afterwards.
Status RevisedSimplex::SeekDualFeasibility(TimeLimit& time_limit) {
  if (state_.parameters.dual_cost_perturbation()) state_.reduced_costs.PerturbCostVector();
  state_.statuses.SetBoxedRelevant(false);
  TRELP_RETURN_IF_ERROR(dual_.DualMinimize(time_limit));
  state_.statuses.SetBoxedRelevant(true);
  state_.reduced_costs.RequestExactRecompute();
  dual_.MakeBoxedColumnsDualFeasible();
  return Status();
}

Status RevisedSimplex::Optimize(TimeLimit& time_limit) {
  const ProblemStatus& status = state_.problem_status;
  for (int pass = 0; pass < kMaxOptimizationPasses; ++pass) {
    if (state_.limit_hit || time_limit.IsOverLimit()) break;
    if (status == ProblemStatus::PRIMAL_FEASIBLE) {
      TRELP_RETURN_IF_ERROR(primal_.Minimize(time_limit));
    } else if (status == ProblemStatus::DUAL_FEASIBLE) {
      TRELP_RETURN_IF_ERROR(dual_.DualMinimize(time_limit));
    } else {
      break;
    }
    TRELP_RETURN_IF_ERROR(RemoveShifts());
    if (status == ProblemStatus::DUAL_UNBOUNDED) ReviewDualUnbounded();
    if (status == ProblemStatus::OPTIMAL) ReviewOptimum();
    // The dual loop's optimum may leave a column that the primal loop can still make gain.
    if (status == ProblemStatus::OPTIMAL && primal_.ColumnWorthEntering() != kNone) {
      state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
    }
    if (dual_.StalledTwice()) break;
  }
  return Status();
}

// Puts the non-basic columns exactly on their bounds, and restores the true costs.
Status RevisedSimplex::RemoveShifts() {
  for (const int col : state_.statuses.nonbasic_columns()) {
    state_.values.SetNonBasicVariableValueFromStatus(col);
  }
  TRELP_RETURN_IF_ERROR(state_.RefactorIfRequested(true));
  state_.values.RecomputeBasicValues();
  state_.reduced_costs.ClearCostShifts();
  state_.reduced_costs.Values();
  return Status();
}

bool RevisedSimplex::HasLargeResidual() {
  const double tolerance = state_.parameters.solution_check_tolerance();
  return state_.values.PrimalResidualBeyondRounding(tolerance) ||
         state_.reduced_costs.MaxDualResidual() > tolerance;
}

void RevisedSimplex::ReviewDualUnbounded() {
  const double tolerance = state_.parameters.solution_check_tolerance();
  LOG_IF(WARNING, HasLargeResidual() || state_.reduced_costs.MaxDualInfeasibility() > tolerance)
      << "DUAL_UNBOUNDED was reported, but the residual and/or"
      << "dual infeasibility is above the tolerance";
}

// An optimum that has lost one kind of feasibility is left for the loop that restores that kind.
void RevisedSimplex::ReviewOptimum() {
  // A basis of rows whose terms differ by many orders leaves the basic values errors beyond the
  // rounding of some rows' terms, which one correction through the basis takes back to about that
  // rounding. Not on a program that is not scaled: there the tolerances, in the program's units,
  // fall below the last place of values of 1e11 and more, the loops' choices among such values
  // are rounding, and the large residual is all that shows it (optima of programs without one).
  const bool scaled = state_.parameters.enable_scaling();
  if (scaled && HasLargeResidual()) state_.values.RefineBasicValues();
  if (HasLargeResidual()) {
    LOG(WARNING) << "OPTIMAL was reported, yet one of the residuals is above the solution "
                 << "feasibility tolerance after the shift/perturbation are removed.";
    state_.problem_status = ProblemStatus::IMPRECISE;
    return;
  }
  const bool primal_feasible =
      state_.values.MaxPrimalInfeasibility() <= state_.parameters.primal_tolerance();
  const bool dual_feasible =
      state_.reduced_costs.MaxDualInfeasibility() <= state_.reduced_costs.DualTolerance();
  if (primal_feasible && dual_feasible) return;
  if (primal_feasible) {
    state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
  } else if (dual_feasible) {
    state_.problem_status = ProblemStatus::DUAL_FEASIBLE;
  } else {
    LOG(WARNING) << "OPTIMAL was reported, yet both of the infeasibility are above the tolerance "
                 << "after the shift/perturbation are removed.";
    state_.problem_status = ProblemStatus::IMPRECISE;
  }
}

// An optimum within the tolerances may leave a column a gain too small to count on the step that
// its rows allow, over an endless range: entered, it may give another column an endless step, or
// a long one, past rows that held it at a degenerate vertex. The primal loop goes on with such
// columns. Where one meets an endless step, its verdict (an unbounded objective, or none where the
// step proves nothing) is the answer; where the search lowers the objective by more than the
// answer may be off by, the optimum was none, and the primal loop carries on from there to the
// answer. Otherwise the optimum and its basis are put back as they were, so that the search
// changes no other answer.
Status RevisedSimplex::LookForHiddenRay(TimeLimit& time_limit, double direction_sign) {
  const IndexList basis = state_.basis;
  const std::vector<VariableStatus> statuses = state_.statuses.variable_statuses();
  const DenseVector values = state_.values.values();
  const DenseVector duals = final_duals_;
  const DenseVector reduced_costs = final_reduced_costs_;
  const double objective = final_objective_;
  const double phase_objective = state_.PhaseObjective();

  // A basis of the search that cannot be factorised only ends the search.
  const Status search = primal_.SeekHiddenRay(time_limit);
  if (search.ok() && primal_.MetEndlessStep()) {
    StoreSolution(direction_sign);
    return Status();
  }
  // The search's point counts with its non-basic columns on their bounds and the basic ones
  // worked out from them, and only where those meet their bounds: a lower objective beyond them
  // is no gain.
  if (search.ok() && state_.problem_status != ProblemStatus::ABNORMAL) {
    TRELP_RETURN_IF_ERROR(RemoveShifts());
    const double objective_now = state_.PhaseObjective();
    // Gains that carry the objective past the doubles leave the optimum undecided.
    if (!std::isfinite(objective_now)) {
      LOG(ERROR) << "Past the optimum's gains too small to count, the objective runs past the "
                 << "largest double; the answer is abnormal.";
      state_.problem_status = ProblemStatus::ABNORMAL;
      StoreSolution(direction_sign);
      return Status();
    }
    // What the check of the answer lets its objective be off by, in the program's units.
    const double allowance =
        state_.parameters.solution_check_tolerance() * std::max(1.0, std::abs(objective));
    const double gain = (phase_objective - objective_now) * std::abs(state_.problem.cost_scale);
    const bool feasible =
        state_.values.MaxPrimalInfeasibility() <= state_.parameters.primal_tolerance();
    // A point whose residuals are too large to trust shows no gain either.
    if (feasible && gain > allowance && !HasLargeResidual()) {
      if (state_.problem_status == ProblemStatus::OPTIMAL) ReviewOptimum();
      if (state_.problem_status != ProblemStatus::OPTIMAL) {
        state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
        TRELP_RETURN_IF_ERROR(Optimize(time_limit));
      }
      StoreSolution(direction_sign);
      return Status();
    }
    // Asked for, an optimum that the search ends at is the answer: its basis holds the columns of
    // endless range that the first one left off it at a gain within the allowance, which the checks
    // of the answer may count as prices that miss the costs.
    if (keeps_optima_of_ray_search_ && feasible &&
        state_.problem_status == ProblemStatus::OPTIMAL && !HasLargeResidual()) {
      StoreSolution(direction_sign);
      return Status();
    }
  }

  state_.basis = basis;
  for (int col = 0; col < state_.problem.num_cols; ++col) {
    state_.statuses.SetStatus(col, statuses[col]);
    state_.values.Set(col, values[col]);
  }
  TRELP_RETURN_IF_ERROR(state_.factorization.FactorizeFresh());
  state_.AbsorbFactorPermutation();
  state_.values.ResetInfeasibilityInfo();
  state_.reduced_costs.ClearCostShifts();
  state_.primal_norms.Invalidate();
  state_.dual_norms.Invalidate();
  state_.problem_status = ProblemStatus::OPTIMAL;
  final_duals_ = duals;
  final_reduced_costs_ = reduced_costs;
  final_objective_ = objective;
  return Status();
}

void RevisedSimplex::StoreSolution(double direction_sign) {
  const SimplexProblem& problem = state_.problem;
  final_objective_ = (state_.PhaseObjective() + problem.cost_offset) * problem.cost_scale;
  if (ResultStatus() == ProblemStatus::PRIMAL_UNBOUNDED)
    final_objective_ = -direction_sign * kInfinity;
  if (ResultStatus() == ProblemStatus::DUAL_UNBOUNDED)
    final_objective_ = direction_sign * kInfinity;

  final_reduced_costs_ = state_.reduced_costs.Values();
  for (double& cost : final_reduced_costs_) cost *= direction_sign;

  final_duals_ = state_.reduced_costs.Multipliers();
  for (double& dual : final_duals_) dual *= direction_sign;
}

}  // namespace optimization::trelp
