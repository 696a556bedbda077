// The loop of the primal simplex.
//
// While seeking feasibility it minimises the sum of bound violations, and ends PRIMAL_FEASIBLE or
// PRIMAL_INFEASIBLE. Afterwards it minimises the costs, and ends OPTIMAL or PRIMAL_UNBOUNDED. It
// gives a verdict only on fresh factors and exact reduced costs. A limit leaves the status alone.
#pragma once

#include "pictor/lp/simplex/primal_ratio_test.h"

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

 private:
  Status Iterate(TimeLimit& time_limit);
  bool RefactorizationWanted() const;
  void CorrectDriftedValues();
  void UpdatePhaseOneCosts();
  void UpdatePhaseOneCost(int col);
  bool ReachedObjectiveLimit();

  // Each asks for a more exact second look, or gives the verdict.
  bool IsExact();
  void ConcludeWithoutEnteringColumn();
  void ConcludeUnbounded(int entering_col, double sign, const PrimalStep& step);
  bool GainsAlongDirection(int col, double reduced_cost) const;

  void FlipBound(int entering_col, double move);
  Status Pivot(int entering_col, const PrimalStep& step, double move);
  void EndDegenerateRun();

  SimplexState& state_;
  PrimalRatioTests ratio_tests_;
  bool finished_ = false;
  bool refactorize_ = false;
  int degenerate_streak_ = 0;
};

}  // namespace optimization::trelp
