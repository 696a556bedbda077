// The loop of the primal simplex.
//
// While seeking feasibility it minimises the sum of bound violations, and ends PRIMAL_FEASIBLE or
// PRIMAL_INFEASIBLE. Afterwards it minimises the costs, and ends OPTIMAL or PRIMAL_UNBOUNDED. It
// gives a verdict only on fresh factors and exact reduced costs. A limit leaves the status alone.
#pragma once

#include <cstdint>

#include "pictor/lp/simplex/primal_ratio_test.h"
#include "pictor/lp/simplex/stall_watch.h"

namespace optimization::trelp {

class PrimalSimplex {
 public:
  explicit PrimalSimplex(SimplexState& state) : state_(state), ratio_tests_(state) {}

  // Runs the state's current phase. Fails when the basis cannot be factorised.
  Status Minimize(TimeLimit& time_limit);

  // At an optimum of the costs within the dual tolerance, on fresh factors: a column whose reduced
  // cost gains more than rounding, and that could gain more than the answer's check lets the
  // objective be off by, on the step that its ratio test allows. One that no row stops makes the
  // objective unbounded: then the status is PRIMAL_UNBOUNDED, with its ray, and the result kNone.
  int ColumnWorthEntering();

  // Whether the last ColumnWorthEntering() passed over a column that gains beyond rounding and that
  // no bound of its own stops, because the step that its rows allow gains too little: after it has
  // entered, another column may gain for ever.
  bool EndlessGainLeft() const { return endless_gain_left_; }

  // From an optimum with an endless gain left, goes on with such columns entering, for a limited
  // number of turns, until a column meets an endless step (MetEndlessStep()): then the status is
  // the verdict on that step, PRIMAL_UNBOUNDED with its ray, or IMPRECISE or ABNORMAL where the
  // step proves nothing. Otherwise the status means nothing, and the caller puts the optimum back.
  Status SeekHiddenRay(TimeLimit& time_limit);
  bool MetEndlessStep() const { return met_endless_step_; }

 private:
  Status Iterate(TimeLimit& time_limit);
  bool RefactorizationWanted() const;
  void CorrectDriftedValues();
  void WatchForStall();
  void UpdatePhaseOneCosts();
  void UpdatePhaseOneCost(int col);
  bool ReachedObjectiveLimit();

  // Each asks for a more exact second look, or gives the verdict.
  bool IsExact();
  void ConcludeWithoutEnteringColumn();
  // In the feasibility phase: whether some column violates its bounds by more than the answer's
  // check allows, and whether the prices of the sum of violations prove the rows infeasible.
  bool ViolatesBeyondDoubt() const;
  bool ProvesInfeasibility();
  // The phase's cost of each row's basic column: the weights that the basis means them to get.
  DenseVector BasicPhaseCosts() const;
  // In the feasibility phase, past the tolerance's reach, on fresh factors: the column whose
  // reduced cost, more than rounding, lowers the violations most along the step that its ratio test
  // allows, where the violations are beyond doubt and unproven; kNone otherwise.
  int ColumnReducingViolations();
  void ConcludeUnbounded(int entering_col, double sign, const PrimalStep& step);
  bool GainsAlongDirection(int col, double reduced_cost);

  void FlipBound(int entering_col, double move);
  Status Pivot(int entering_col, const PrimalStep& step, double move);
  bool InLongDegenerateRun() const;
  void EndDegenerateRun();

  SimplexState& state_;
  PrimalRatioTests ratio_tests_;
  bool finished_ = false;
  bool refactorize_ = false;
  bool endless_gain_left_ = false;
  bool enter_endless_gains_ = false;
  bool met_endless_step_ = false;
  // The sum of violations where the last ColumnReducingViolations() found a column.
  double violations_past_tolerance_ = 0.0;
  int64_t turn_limit_ = -1;  // For the turns of one Minimize(), when not negative.
  int degenerate_streak_ = 0;
  StallWatch stall_watch_;
  bool stalled_once_ = false;
  int64_t last_stall_reading_ = 0;  // The iteration of the last reading of the stall watch.
};

}  // namespace optimization::trelp
