// The loop of the dual simplex.
//
// While seeking feasibility it minimises the sum of wrong-signed reduced costs, and ends
// DUAL_FEASIBLE or DUAL_INFEASIBLE. Afterwards it removes bound violations, and ends OPTIMAL or
// DUAL_UNBOUNDED. A limit leaves the status alone.
#pragma once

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
  void StartSolve() { stalled_loops_ = 0; }

  // Whether two loops of this solve stopped on a stall that their perturbed costs did not end: the
  // passes that would start the loop again from the same basis would only stall again.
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

  template <typename Columns>
  void FlipBoxedToDualFeasibleBounds(const Columns& columns, bool update_basic_values);

  LeavingRow DualSelectLeavingRow();
  LeavingRow DualPhaseOneSelectLeavingRow();
  int ChooseEnteringColumn(const LeavingRow& leaving);
  bool AcceptsPivot(int entering_col, int leaving_row);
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
  int stalled_loops_ = 0;  // Loops of this solve that stalled with their costs perturbed too.
};

}  // namespace optimization::trelp
