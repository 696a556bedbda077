// Solves a linear program in equations form by the primal or the dual revised simplex method.
//
// A solve first seeks a feasible basis and then optimises. Both loops bend bounds or costs by tiny
// amounts to get past degenerate vertices; if undoing that spoils the optimum, the other loop has
// one more pass to repair it, and after that the status says which kind of feasibility is left.
// The object can be reused, and starts from its last basis when the program allows it and the
// last solve did not fail.
#pragma once

#include <cstdint>
#include <utility>

#include "pictor/lp/simplex/dual_simplex.h"
#include "pictor/lp/simplex/primal_simplex.h"

namespace optimization::trelp {

class RevisedSimplex {
 public:
  // What each phase of the last solve took.
  struct Effort {
    int64_t phase_one_iterations = 0;
    int64_t phase_two_iterations = 0;
    double phase_one_seconds = 0.0;
    double phase_two_seconds = 0.0;
    double total_seconds = 0.0;
  };

  // They take effect with the next solve.
  void ApplyParameters(const TrelpParameters& parameters) { given_parameters_ = parameters; }
  // What each row of the next program to solve was divided by when it was scaled, and what each
  // column was multiplied by (empty: nothing), so that its proofs of infeasibility judge
  // magnitudes, and its rays their gain a unit of their largest part, in the units of the program
  // before scaling.
  void SetUnits(DenseVector row_units, DenseVector column_units) {
    state_.row_units = std::move(row_units);
    state_.column_units = std::move(column_units);
  }
  // Whether a ray may stand on the tolerance (SimplexState::rays_within_tolerance).
  void AcceptRaysWithinTheTolerance(bool accept) { state_.rays_within_tolerance = accept; }
  // Whether a ray that only the rounding of its products stops may stand on the tolerance
  // (SimplexState::rays_stopped_by_rounding).
  void AcceptRaysStoppedByRounding(bool accept) { state_.rays_stopped_by_rounding = accept; }
  // Whether an optimum that the search for a hidden ray ends at stands in place of the one that
  // the search started from, though it gains no more than the allowance.
  void KeepOptimaOfTheRaySearch(bool keep) { keeps_optima_of_ray_search_ = keep; }

  // Fails on a null time limit, a program that is not in equations form, or a singular basis.
  // Reaching a limit is no failure: ResultStatus() says how far the solve got.
  Status Solve(const LinearProgram& lp, TimeLimit* time_limit);

  // The results of the last successful solve, in the program's direction of optimisation.

  ProblemStatus ResultStatus() const { return state_.problem_status; }
  // Whether the last solve ended IMPRECISE on an endless direction that it could not prove
  // (SimplexState::ended_on_unproven_ray).
  bool EndedOnAnUnprovenRay() const { return state_.ended_on_unproven_ray; }
  // Whether the proof behind an infeasibility status may hold of the scaled program alone.
  bool ProofHoldsOnlyScaled() const { return state_.proof_holds_only_scaled; }
  double ObjectiveValue() const { return final_objective_; }
  int64_t IterationCount() const { return state_.iteration_count; }
  const Effort& effort() const { return effort_; }
  bool ObjectiveLimitReached() const { return state_.limit_hit; }
  // Whether the last solve stopped at its iteration limit or spent its turn budget.
  bool StoppedShort() const {
    return state_.turns > state_.turn_budget ||
           state_.iteration_count == state_.parameters.iteration_limit();
  }

  int ColumnCount() const { return state_.problem.num_cols; }
  double ColumnValue(int col) const { return state_.values[col]; }
  double ColumnReducedCost(int col) const { return final_reduced_costs_[col]; }
  VariableStatus ColumnStatus(int col) const { return state_.statuses.variable_statuses()[col]; }

  int RowCount() const { return state_.problem.num_rows; }
  double RowDualValue(int row) const { return final_duals_[row]; }
  ConstraintStatus RowStatus(int row) const;

  // For PRIMAL_UNBOUNDED, a feasible direction that improves forever.
  const DenseVector& primal_ray() const { return state_.primal_ray; }
  // For DUAL_UNBOUNDED, a combination of the rows that no values within the bounds satisfy.
  const DenseVector& dual_ray() const { return state_.dual_ray; }
  // Where the loop ended on rows that it cannot meet, the weights of its rows that it offered as a
  // proof (whatever its verdict on them), as solved and as changed to meet the basis, in the units
  // of the program it solved; empty otherwise.
  const std::vector<DenseVector>& InfeasibilityWeights() const {
    return state_.infeasibility_weights;
  }

 private:
  Status LoadAndSolve(const LinearProgram& lp, TimeLimit& time_limit);
  Status LoadProblem(const LinearProgram& lp);
  void SwitchAlgorithmIfBetter(const ProblemChanges& changes);
  void SetObjectiveLimits();
  bool CanResume(const ProblemChanges& changes) const;

  Status SeekPrimalFeasibility(TimeLimit& time_limit);
  Status SeekDualFeasibility(TimeLimit& time_limit);
  Status Optimize(TimeLimit& time_limit);
  Status RemoveShifts();
  void ReviewOptimum();
  void ReviewDualUnbounded();
  bool HasLargeResidual();
  void StoreSolution(double direction_sign);
  Status LookForHiddenRay(TimeLimit& time_limit, double direction_sign);

  TrelpParameters given_parameters_;
  SimplexState state_;
  PrimalSimplex primal_{state_};
  DualSimplex dual_{state_};
  bool has_last_basis_ = false;

  double final_objective_ = 0.0;
  DenseVector final_duals_;
  DenseVector final_reduced_costs_;
  Effort effort_;
  bool keeps_optima_of_ray_search_ = false;
};

}  // namespace optimization::trelp
