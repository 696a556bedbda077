// The loop of the dual simplex.
//
// While seeking feasibility it minimises the sum of wrong-signed reduced costs, and ends
// DUAL_FEASIBLE or DUAL_INFEASIBLE, or IMPRECISE where that sum stops falling, its costs perturbed
// or not. Afterwards it removes bound violations, and ends OPTIMAL or DUAL_UNBOUNDED. A limit
// leaves the status alone.
#pragma once

#include <vector>

#include "pictor/lp/simplex/candidate_choice.h"
#include "pictor/lp/simplex/dual_phase_one_prices.h"
#include "pictor/lp/simplex/stall_watch.h"

namespace optimization::trelp {

class DualSimplex {
 public:
  explicit DualSimplex(SimplexState& state)
      : state_(state), phase_one_prices_(state), choice_(state.random) {}

  // Runs the state's current phase, starting on fresh factors. Fails when the basis cannot be
  // factorised.
  Status DualMinimize(TimeLimit& time_limit);

  // Starts a solve: no loop of it has stalled yet.
  void StartSolve() {
    stalled_loops_ = 0;
    perturbation_stalled_ = false;
  }

  // Whether two loops of this solve stalled, whether or not their perturbed costs then ended the
  // stall: the passes that would start the loop again would only stall again.
  bool StalledTwice() const { return stalled_loops_ >= 2; }

  // Puts every non-basic boxed column on the bound that suits its reduced cost, and recomputes the
  // basic values and their infeasibilities.
  void MakeBoxedColumnsDualFeasible();

 private:
  struct LeavingRow {
    int row = kNone;
    double cost_variation = 0.0;  // Positive when the column leaves at its lower bound.
    double target = 0.0;          // That bound.
  };

  Status Iterate(TimeLimit& time_limit);
  void CatchUpOnFreshFactors(bool was_requested);
  void CatchUpAfterPivot();
  void WatchForStall();
  void WatchFeasibilityPhase();
  void PerturbAgainstStall();

  template <typename Columns>
  void FlipBoxedToDualFeasibleBounds(const Columns& columns, bool update_basic_values);

  // Each dual step must raise the objective. On a basis whose factors round its values badly, a
  // step's update may claim a rise that fresh factors of the basis it enters turn into a fall;
  // from there the loop's best step leads back to where it came from, and round it goes.
  void WatchStepsOnFreshFactors();
  void SkipContradictedSteps(int leaving_row);

  LeavingRow DualSelectLeavingRow();
  LeavingRow DualPhaseOneSelectLeavingRow();
  // The entering column, its coefficient in the update row and the dual step.
  struct EnteringChoice {
    int col = kNone;
    double pivot = 0.0;
    double step = 0.0;
  };
  Status ChooseEnteringColumn(const LeavingRow& leaving, EnteringChoice& entering);
  bool AcceptsPivot(const EnteringChoice& entering, int leaving_row);
  Status Pivot(int entering_col, const LeavingRow& leaving);

  // Each asks for a more exact second look, or gives the verdict.
  void ConcludeWithoutLeavingRow();
  void ConcludeWithoutEnteringColumn(const LeavingRow& leaving);
  void Finish(ProblemStatus status);

  SimplexState& state_;
  DualPhaseOnePrices phase_one_prices_;
  CandidateChoice choice_;
  IndexList bound_flip_candidates_;
  IndexList flipped_columns_;
  bool finished_ = false;
  bool refactorize_ = false;
  StallWatch stall_watch_;
  bool perturbed_against_stall_ = false;
  int64_t last_stall_reading_ = 0;
  int stalled_loops_ = 0;              // Loops of this solve that stalled.
  bool perturbation_stalled_ = false;  // A loop of this solve stalled with its costs perturbed.

  // A step from a basis, by the column that leaves it and the column that enters.
  struct Step {
    int leaving_col = kNone;
    int entering_col = kNone;
  };
  int steps_since_fresh_factors_ = 0;
  Step last_step_;
  double objective_on_fresh_factors_ = kInfinity;  // Of the optimisation phase; none yet: +inf.
  int64_t cost_shift_changes_on_fresh_factors_ = 0;
  std::vector<Step> contradicted_steps_;  // This loop does not take them again.
};

}  // namespace optimization::trelp
