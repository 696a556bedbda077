#include "pictor/lp/simplex/primal_simplex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/revised_simplex"

namespace optimization::trelp {

Status PrimalSimplex::Minimize(TimeLimit& time_limit) {
  state_.dual_norms.Invalidate();  // These pivots do not keep them up to date.
  state_.reduced_costs.TrackDualInfeasibleColumns(true);
  if (state_.seeking_feasibility) {
    state_.phase_costs.assign(state_.problem.num_cols, 0.0);
    state_.reduced_costs.ObjectiveChanged();
  }

  finished_ = false;
  refactorize_ = false;
  violations_past_tolerance_ = kInfinity;
  stall_watch_.Start(state_.problem.num_rows, state_.problem.num_cols, state_.iteration_count);
  stalled_once_ = false;
  last_stall_reading_ = state_.iteration_count;
  Status status;
  // A turn that returns early leaves the basis as it was and repeats the choice with better
  // numbers; it reads no time limit. In the feasibility phase every turn may also change the
  // phase's costs, which can bring back a column that the turn before found not to improve, with
  // the same factors, for ever. An honest run of such turns is short: a refactorisation, a
  // recomputation, and at most one turn for each column found not to improve after all.
  const int64_t patience = 1000 + 2 * (int64_t{state_.problem.num_rows} + state_.problem.num_cols);
  int64_t idle_turns = 0;
  int64_t iterations = state_.iteration_count;
  int64_t turns = 0;
  while (status.ok() && !finished_) {
    if (turn_limit_ >= 0 && ++turns > turn_limit_) break;
    if (!state_.TakeTurn()) break;
    status = Iterate(time_limit);
    if (state_.iteration_count != iterations) {
      iterations = state_.iteration_count;
      idle_turns = 0;
    } else if (++idle_turns > patience && !finished_) {
      LOG(ERROR) << "The primal simplex made no step in " << idle_turns
                 << " turns; the answer is imprecise.";
      state_.problem_status = ProblemStatus::IMPRECISE;
      finished_ = true;
    }
  }
  EndDegenerateRun();
  state_.ReportWork(time_limit);
  return status;
}

// Returning early without finishing repeats the choice, with better numbers.
Status PrimalSimplex::Iterate(TimeLimit& time_limit) {
  TRELP_RETURN_IF_ERROR(state_.RefactorIfRequested(RefactorizationWanted()));
  refactorize_ = false;
  if (state_.factorization.IsFresh()) CorrectDriftedValues();
  WatchForStall();
  if (finished_) return Status();
  if (state_.seeking_feasibility) UpdatePhaseOneCosts();
  if (ReachedObjectiveLimit()) return Status();

  int entering_col = kNone;
  TRELP_RETURN_IF_ERROR(state_.entering_variable.PrimalChoose(&entering_col));
  // Past the tolerance's reach, a column may yet gain more than the answer may be off by.
  const bool past_tolerance = entering_col == kNone;
  if (past_tolerance) {
    if (!IsExact()) return Status();
    entering_col = state_.seeking_feasibility ? ColumnReducingViolations() : ColumnWorthEntering();
    if (finished_) return Status();
    if (entering_col == kNone) {
      ConcludeWithoutEnteringColumn();
      return Status();
    }
  }

  state_.ComputeEnteringDirection(entering_col);
  state_.primal_norms.CheckEnteringNorm(entering_col, state_.direction);
  double reduced_cost = state_.reduced_costs.Values()[entering_col];
  if (!past_tolerance && !state_.reduced_costs.CheckEnteringReducedCost(
                             entering_col, state_.direction, reduced_cost)) {
    return Status();
  }
  finished_ = state_.MustStop(time_limit);
  if (finished_) return Status();

  const PrimalStep step =
      state_.seeking_feasibility
          ? ratio_tests_.PrimalPhaseOneRatioTest(entering_col, reduced_cost, InLongDegenerateRun())
          : ratio_tests_.PrimalRatioTest(entering_col, reduced_cost);
  refactorize_ = step.refactorize;
  if (refactorize_) return Status();
  const double sign = reduced_cost > 0.0 ? -1.0 : 1.0;
  if (!std::isfinite(step.length)) {
    if (IsExact()) ConcludeUnbounded(entering_col, sign, step);
    return Status();
  }

  // The feasibility phase's breakpoints lie a tolerance off the bounds; the move goes to the bound.
  const double move = state_.seeking_feasibility && step.leaving_row != kNone
                          ? state_.StepToBound(step.leaving_row, step.target)
                          : sign * step.length;
  if (move == 0.0) {
    ++degenerate_streak_;
  } else {
    EndDegenerateRun();
  }
  ++state_.iteration_count;
  if (step.leaving_row != kNone) return Pivot(entering_col, step, move);
  FlipBound(entering_col, move);
  return Status();
}

bool PrimalSimplex::RefactorizationWanted() const {
  return refactorize_ ||
         (state_.entering_variable.UsesSteepestEdge() && state_.primal_norms.NeedsRecompute());
}

void PrimalSimplex::CorrectDriftedValues() {
  const TrelpParameters& parameters = state_.parameters;
  const double allowed = parameters.harris_relaxation_ratio() * parameters.primal_tolerance();
  if (state_.values.MaxPrimalResidual() >= allowed) state_.values.RecomputeBasicValues();
}

// Steps that lower neither the sum of violations nor the objective can go round the same few
// bases for ever, on degenerate vertices or where rounding undoes what each step gains. The loop
// gets twice what an honest run of such steps takes, so that the feasibility phase's remedy for a
// run of degenerate steps (InLongDegenerateRun) has its turn; then it stops, and the answer is
// imprecise.
void PrimalSimplex::WatchForStall() {
  // Read on fresh factors, and otherwise now and then: a run of bound flips keeps the factors
  // as they were. Each reading takes a pass over the columns.
  constexpr int64_t kIterationsBetweenReadings = 64;
  if (!state_.factorization.IsFresh() &&
      state_.iteration_count - last_stall_reading_ < kIterationsBetweenReadings) {
    return;
  }
  last_stall_reading_ = state_.iteration_count;
  const double measure = state_.seeking_feasibility ? state_.values.SumPrimalInfeasibilities()
                                                    : state_.PhaseObjective();
  if (!stall_watch_.Stalled(measure, state_.iteration_count)) return;
  if (!stalled_once_) {
    stalled_once_ = true;
    stall_watch_.Forgive(state_.iteration_count);
    return;
  }
  LOG(ERROR) << "The primal simplex made no progress in " << state_.iteration_count
             << " iterations; the answer is imprecise.";
  state_.problem_status = ProblemStatus::IMPRECISE;
  finished_ = true;
}

// Between factorisations, only the values along the last direction have changed.
void PrimalSimplex::UpdatePhaseOneCosts() {
  if (state_.factorization.IsFresh()) {
    for (const int col : state_.basis) UpdatePhaseOneCost(col);
  } else {
    for (const int row : state_.direction.non_zeros) UpdatePhaseOneCost(state_.basis[row]);
  }
}

void PrimalSimplex::UpdatePhaseOneCost(int col) {
  const double tolerance = state_.parameters.primal_tolerance();
  const Bounds bounds = state_.problem.BoundsOf(col);
  double cost = 0.0;
  if (state_.values[col] - bounds.upper > tolerance) cost = 1.0;
  if (bounds.lower - state_.values[col] > tolerance) cost = -1.0;
  if (cost == state_.phase_costs[col]) return;
  state_.phase_costs[col] = cost;
  state_.reduced_costs.ObjectiveChanged();
}

bool PrimalSimplex::ReachedObjectiveLimit() {
  if (state_.seeking_feasibility || !state_.factorization.IsFresh()) return false;
  if (!(state_.PhaseObjective() < state_.primal_stop_value)) return false;
  state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
  state_.limit_hit = true;
  finished_ = true;
  return true;
}

bool PrimalSimplex::IsExact() {
  if (state_.reduced_costs.AreExact() && state_.factorization.IsFresh()) return true;
  state_.reduced_costs.RequestExactRecompute();
  refactorize_ = true;
  return false;
}

void PrimalSimplex::ConcludeWithoutEnteringColumn() {
  finished_ = true;
  if (!state_.seeking_feasibility) {
    state_.problem_status = ProblemStatus::OPTIMAL;
  } else if (state_.values.MaxPrimalInfeasibility() < state_.parameters.primal_tolerance()) {
    state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
  } else {
    // Violations that the phase cannot reduce, but that rounding may explain, prove nothing.
    state_.problem_status = ProblemStatus::IMPRECISE;
    state_.OfferInfeasibilityWeights(state_.reduced_costs.Multipliers(), BasicPhaseCosts());
    const bool violated = ViolatesBeyondDoubt();
    if (violated && ProvesInfeasibility()) {
      state_.problem_status = ProblemStatus::PRIMAL_INFEASIBLE;
    } else if (violated) {
      LOG(ERROR) << "The rows that the primal simplex cannot meet prove no infeasibility beyond "
                 << "rounding; the answer is imprecise.";
    }
  }
}

bool PrimalSimplex::ViolatesBeyondDoubt() const {
  for (int col = 0; col < state_.problem.num_cols; ++col) {
    if (state_.ViolatesBeyondDoubt(col)) return true;
  }
  return false;
}

// The prices of the sum of violations weigh the rows into the proof.
bool PrimalSimplex::ProvesInfeasibility() {
  return state_.ProvesInfeasibility(state_.reduced_costs.Multipliers(), BasicPhaseCosts());
}

DenseVector PrimalSimplex::BasicPhaseCosts() const {
  DenseVector basic_costs(state_.problem.num_rows);
  for (int row = 0; row < state_.problem.num_rows; ++row) {
    basic_costs[row] = state_.phase_costs[state_.basis[row]];
  }
  return basic_costs;
}

// A column that the tolerance passes over may still lower the violations: over a long step, a
// reduced cost of 1e-11 that is more than the rounding of its prices takes a row of entries of 1e7
// back within its bounds. Only where the violations are beyond doubt and the prices prove nothing,
// and only for a step that lowers the sum of violations by more than its rounding.
int PrimalSimplex::ColumnReducingViolations() {
  if (state_.values.MaxPrimalInfeasibility() < state_.parameters.primal_tolerance() ||
      !ViolatesBeyondDoubt() || ProvesInfeasibility()) {
    return kNone;
  }
  const DenseVector costs = state_.reduced_costs.Values();
  const DenseVector prices = state_.reduced_costs.Multipliers();
  const VariableStatusSets& statuses = state_.statuses;
  double largest_price = 0.0;
  for (const double price : prices) largest_price = std::max(largest_price, std::abs(price));
  // The step must lower the sum of violations by more than its own rounding, and the violations
  // must have fallen by more than that since the last such step: the pricing's own choices may
  // bring them back, for ever.
  double violations = 0.0;
  double magnitude = 0.0;
  for (int col = 0; col < state_.problem.num_cols; ++col) {
    const Bounds bounds = state_.problem.BoundsOf(col);
    const double value = state_.values[col];
    const double violation = bounds.Violation(value);
    if (!(violation > 0.0)) continue;
    violations += violation;
    magnitude += std::abs(value) + std::abs(value < bounds.lower ? bounds.lower : bounds.upper);
  }
  const double rounding = kUnitRoundoff * (state_.problem.num_rows + 1) * magnitude;
  if (!(violations < violations_past_tolerance_ - rounding)) return kNone;
  int best_col = kNone;
  double best_gain = rounding;
  for (const int col : statuses.nonbasic_columns()) {
    const double cost = costs[col];
    if (!((statuses.can_rise()[col] && cost < 0.0) || (statuses.can_fall()[col] && cost > 0.0))) {
      continue;
    }
    double terms = 0.0;
    double largest_entry = 0.0;
    for (const auto [row, a] : state_.problem.packed_matrix.ColumnRange(col)) {
      terms += std::abs(a * prices[row]);
      largest_entry = std::max(largest_entry, std::abs(a));
    }
    terms = std::abs(state_.phase_costs[col]) + std::max(terms, largest_price * largest_entry);
    if (std::abs(cost) <= kUnitRoundoff * (state_.problem.num_rows + 1) * terms) continue;
    state_.ComputeEnteringDirection(col);
    const PrimalStep step = ratio_tests_.PrimalPhaseOneRatioTest(col, cost, InLongDegenerateRun());
    if (step.refactorize || !std::isfinite(step.length)) continue;
    const double gain = std::abs(cost) * step.length;
    if (gain > best_gain) {
      best_gain = gain;
      best_col = col;
    }
  }
  if (best_col != kNone) violations_past_tolerance_ = violations;
  return best_col;
}

Status PrimalSimplex::SeekHiddenRay(TimeLimit& time_limit) {
  // A ray hidden behind a few such columns shows within a few pivots, each of which may take a
  // refactorisation and a recomputation; the search never takes more than half of what the solve
  // has left.
  constexpr int64_t kSearchTurns = 30;
  turn_limit_ = std::min(kSearchTurns, (state_.turn_budget - state_.turns) / 2);
  enter_endless_gains_ = true;
  met_endless_step_ = false;
  state_.problem_status = ProblemStatus::PRIMAL_FEASIBLE;
  const Status status = Minimize(time_limit);
  enter_endless_gains_ = false;
  turn_limit_ = -1;
  return status;
}

int PrimalSimplex::ColumnWorthEntering() {
  endless_gain_left_ = false;
  const DenseVector costs = state_.reduced_costs.Values();
  const DenseVector prices = state_.reduced_costs.Multipliers();
  const VariableStatusSets& statuses = state_.statuses;
  // Relative to the objective alone: the simplex's units are the scaled program's, in which 1 may
  // stand for anything.
  const double allowance =
      state_.parameters.solution_check_tolerance() * std::abs(state_.PhaseObjective());
  double largest_price = 0.0;
  for (const double price : prices) largest_price = std::max(largest_price, std::abs(price));
  for (const int col : statuses.nonbasic_columns()) {
    const double cost = costs[col];
    if (!((statuses.can_rise()[col] && cost < 0.0) || (statuses.can_fall()[col] && cost > 0.0))) {
      continue;
    }
    // The prices come of solves with the basis and carry errors in proportion to the largest of
    // them, so a reduced cost is known only to about that times the column's largest entry.
    double terms = 0.0;
    double largest_entry = 0.0;
    for (const auto [row, a] : state_.problem.packed_matrix.ColumnRange(col)) {
      terms += std::abs(a * prices[row]);
      largest_entry = std::max(largest_entry, std::abs(a));
    }
    terms = std::abs(state_.phase_costs[col]) + std::max(terms, largest_price * largest_entry);
    const bool within_rounding =
        std::abs(cost) <= kUnitRoundoff * (state_.problem.num_rows + 1) * terms;
    const Bounds bounds = state_.problem.BoundsOf(col);
    const double value = state_.values[col];
    const double room = cost < 0.0 ? bounds.upper - value : value - bounds.lower;
    if (within_rounding && !(std::abs(cost) * room > allowance)) continue;
    state_.ComputeEnteringDirection(col);
    const bool gains_along_direction = GainsAlongDirection(col, cost);
    if (within_rounding && !gains_along_direction) continue;
    const PrimalStep step = ratio_tests_.PrimalRatioTest(col, cost);
    if (step.refactorize) continue;
    // A gain below the tolerance that the costs along an endless direction do not show is the
    // rounding of prices that a basis of nearly dependent rows solves for coarsely: the direction
    // runs along a face of optima, and proves nothing.
    if (!std::isfinite(step.length) && !gains_along_direction) continue;
    // Entering a column proves nothing, so a gain shown along the direction is enough for that; an
    // endless step is taken for proof only of a gain that the prices show, and otherwise leaves
    // the objective undecided, neither optimal nor unbounded.
    if (within_rounding && !std::isfinite(step.length)) {
      met_endless_step_ = true;
      LOG(ERROR) << "Column " << col << " of the simplex may gain for ever at a cost that its "
                 << "prices cannot tell from zero; the answer is imprecise.";
      state_.problem_status = ProblemStatus::IMPRECISE;
      finished_ = true;
      return kNone;
    }
    if (!std::isfinite(step.length)) {
      ConcludeUnbounded(col, cost > 0.0 ? -1.0 : 1.0, step);
      return kNone;
    }
    if (std::abs(cost) * step.length > allowance) return col;
    // A gain over an endless range that its rows stop at once, or soon, may yet show an endless
    // step once the column has entered: the prices that it then gives other columns say more.
    if (!std::isfinite(room)) {
      if (enter_endless_gains_) return col;
      endless_gain_left_ = true;
    }
  }
  return kNone;
}

// The reduced cost again, from the costs along the direction rather than from the prices: where
// the direction meets only rows whose basic columns cost little, it is known far better, and may
// show a gain that the prices could not tell from rounding. The solve leaves rounding in the
// direction too, which a costly basic column that the direction truly leaves alone may get as a
// part of 1e-16: the direction is corrected once by what A makes of it, nearly exactly, and is
// known only to that correction.
bool PrimalSimplex::GainsAlongDirection(int col, double reduced_cost) {
  const DenseVector& objective = state_.problem.objective;
  DenseVector full_direction(state_.problem.num_cols, 0.0);
  full_direction[col] = 1.0;
  for (const int row : state_.direction.non_zeros) {
    full_direction[state_.basis[row]] = -state_.direction[row];
  }
  DenseVector correction = state_.BasicCorrectionOf(full_direction);
  // A residual past the doubles corrects nothing: the direction stands as solved.
  if (!std::all_of(correction.begin(), correction.end(),
                   [](double part) { return std::isfinite(part); })) {
    correction.assign(correction.size(), 0.0);
  }
  ExactishSum sum;
  sum.Add(objective[col]);
  double terms = std::abs(objective[col]);
  double direction_doubt = 0.0;
  for (int row = 0; row < state_.problem.num_rows; ++row) {
    const double basic_cost = objective[state_.basis[row]];
    if (basic_cost == 0.0) continue;
    const double part = state_.direction[row] + correction[row];
    direction_doubt += std::abs(basic_cost * correction[row]);
    if (part == 0.0) continue;
    sum.AddProduct(-basic_cost, part);
    terms += std::abs(basic_cost * part);
  }
  const double doubt =
      kUnitRoundoff * (state_.problem.num_rows + 1) * terms + direction_doubt + sum.doubt();
  return reduced_cost > 0.0 ? sum.value() > doubt : sum.value() < -doubt;
}

void PrimalSimplex::ConcludeUnbounded(int entering_col, double sign, const PrimalStep& step) {
  finished_ = true;
  if (state_.seeking_feasibility) {
    state_.problem_status = ProblemStatus::ABNORMAL;  // A sum of violations cannot fall forever.
    return;
  }
  met_endless_step_ = true;
  if (step.past_doubles) {
    LOG(ERROR) << "Column " << entering_col << " of the simplex meets a bound only past the "
               << "largest double; the answer is abnormal.";
    state_.problem_status = ProblemStatus::ABNORMAL;
    return;
  }
  state_.primal_ray.assign(state_.problem.num_cols, 0.0);
  for (const int row : state_.direction.non_zeros) {
    state_.primal_ray[state_.basis[row]] = -sign * state_.direction[row];
  }
  state_.primal_ray[entering_col] = sign;
  // The ray is the proof; on numbers that rounding has spoilt it proves nothing.
  SimplexState::ExactPartSigns exact_signs;
  const bool proven = state_.ProvesUnboundedDirection(state_.primal_ray, exact_signs) ||
                      state_.BendsIntoUnboundedDirection(exact_signs, state_.primal_ray);
  if (proven) {
    state_.problem_status = ProblemStatus::PRIMAL_UNBOUNDED;
  } else if (state_.RayStandsOnceCorrected(state_.primal_ray)) {
    LOG(WARNING) << "The endless step of column " << entering_col << " of the simplex gains "
                 << "beyond the tolerance along a ray whose parts toward a bound are its rounding.";
    state_.problem_status = ProblemStatus::PRIMAL_UNBOUNDED;
  } else {
    LOG(ERROR) << "The endless step of column " << entering_col << " of the simplex proves no "
               << "unbounded objective beyond rounding; the answer is imprecise.";
    state_.problem_status = ProblemStatus::IMPRECISE;
    state_.ended_on_unproven_ray = true;
  }
  // A step that passed over a row whose pivot its ratio test refused may have carried that row's
  // basic column far past its bound (a rate of 9e-7 over a step of 1.7e8, 150 past): the ray then
  // leaves from no point of the program, and proves only that it has no optimum: that no prices
  // meet the costs only where the ray holds exactly.
  if (state_.problem_status == ProblemStatus::PRIMAL_UNBOUNDED &&
      state_.values.MaxPrimalInfeasibility() > state_.parameters.primal_tolerance()) {
    LOG(WARNING) << "The ray of column " << entering_col << " leaves from a point that misses its "
                 << "bounds by " << state_.values.MaxPrimalInfeasibility()
                 << ": the program has no optimum, and may have no point.";
    state_.problem_status =
        proven ? ProblemStatus::DUAL_INFEASIBLE : ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
  }
}

void PrimalSimplex::FlipBound(int entering_col, double move) {
  state_.values.UpdateOnPivot(state_.direction, entering_col, move);
  const VariableStatus status = state_.statuses.variable_statuses()[entering_col];
  state_.SetNonBasicStatusAndValue(entering_col, Mirrored(status));
  state_.reduced_costs.ForgetDualInfeasibility(entering_col);
}

Status PrimalSimplex::Pivot(int entering_col, const PrimalStep& step, double move) {
  const int row = step.leaving_row;
  const int leaving_col = state_.basis[row];
  const double change = -state_.direction[row] * move;
  const double distance = step.target - state_.values[leaving_col];
  const bool towards_target = (change > 0.0 && distance > 0.0) || (change < 0.0 && distance < 0.0);

  state_.values.UpdateOnPivot(state_.direction, entering_col, move);
  state_.primal_norms.UpdateForPivot(entering_col, leaving_col, row, state_.direction,
                                     state_.update_row);
  state_.reduced_costs.UpdateForPivot(entering_col, row, state_.direction, state_.update_row);
  // After a forced step the column stays a little beyond its bound, which keeps A x = 0 exact.
  if (towards_target) state_.values.Set(leaving_col, step.target);
  TRELP_RETURN_IF_ERROR(state_.PivotBasis(entering_col, row, step.target));

  if (state_.seeking_feasibility) {
    state_.values.SetNonBasicVariableValueFromStatus(leaving_col);
    state_.reduced_costs.SetCostToZero(leaving_col, state_.phase_costs[leaving_col]);
  }
  return Status();
}

// Longer than any honest run of degenerate steps over the program.
bool PrimalSimplex::InLongDegenerateRun() const {
  const int64_t honest_run =
      1000 + 2 * (int64_t{state_.problem.num_rows} + state_.problem.num_cols);
  return degenerate_streak_ > honest_run;
}

void PrimalSimplex::EndDegenerateRun() {
  if (degenerate_streak_ > 0) state_.iteration_stats.degenerate_run_size.Add(degenerate_streak_);
  degenerate_streak_ = 0;
}

}  // namespace optimization::trelp
