#include "pictor/lp/simplex/reduced_costs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

// The shift of a column's cost, read through the objective of its unit vector.
double ShiftOf(const SimplexState& state, int col) {
  DenseVector unit(state.problem.num_cols, 0.0);
  unit[col] = 1.0;
  return state.reduced_costs.ShiftedObjective(unit) - state.phase_costs[col];
}

// After each pivot, the updated reduced costs are those of the new basis, and the set of
// dual-infeasible columns is the one that their signs and the columns' moves give.
TEST(ReducedCosts, UpdateForPivotGivesTheReducedCostsOfTheNewBasis) {
  int pivots = 0;
  for (int seed = 1; seed <= 6; ++seed) {
    const PlantedShape shape = {10, 16, seed % 2 == 0 ? 3 : 8};
    const LinearProgram lp = InEquationsForm(MakePlantedProgram(shape, seed).lp);
    LoadedState loaded(lp, TrelpParameters(), 3, seed);
    SimplexState& state = loaded.state();
    ReducedCosts& costs = state.reduced_costs;
    costs.TrackDualInfeasibleColumns(true);
    costs.Values();
    // A column leaves with its bit clear, as it would leave dual feasible in a true pivot: these
    // pivots are drawn at random, so that need not hold, and the bit stays clear until the column
    // next meets an update row.
    std::set<int> left;
    for (int step = 0; step < 4; ++step) {
      const int entering = loaded.SomeNonBasicColumn();
      double target = 0.0;
      const int row = loaded.LeavingRowFor(entering, target);
      if (row == kNone || costs.Values()[entering] == 0.0) continue;
      const int leaving = state.basis[row];
      left.insert(leaving);
      state.update_row.Invalidate();
      costs.UpdateForPivot(entering, row, state.direction, state.update_row);
      ASSERT_TRUE(state.PivotBasis(entering, row, target).ok());
      ASSERT_FALSE(costs.RecomputePending());
      ++pivots;

      const DenseVector expected = loaded.ReducedCosts();
      const DenseVector& updated = costs.Values();
      const double tolerance = costs.DualTolerance();
      for (int col = 0; col < loaded.num_cols(); ++col) {
        const bool relevant = state.statuses.relevant_columns()[col];
        if (!relevant && col != leaving) continue;
        EXPECT_NEAR(updated[col], expected[col], 1e-8)
            << "seed " << seed << " pivot " << step << " column " << col;
        if (!relevant || left.count(col) != 0) continue;
        if (std::abs(std::abs(expected[col]) - tolerance) < 1e-8) continue;
        const bool infeasible = (state.statuses.can_rise()[col] && expected[col] < -tolerance) ||
                                (state.statuses.can_fall()[col] && expected[col] > tolerance);
        EXPECT_EQ(costs.dual_infeasible_columns()[col], infeasible)
            << "seed " << seed << " pivot " << step << " column " << col;
      }
      EXPECT_EQ(updated[entering], 0.0);
      EXPECT_FALSE(costs.dual_infeasible_columns()[leaving]);
    }
  }
  EXPECT_GE(pivots, 12);
}

// The residual of exact prices is nothing, even where a slack's cost carries a shift.
TEST(ReducedCosts, ExactPricesHaveNoResidualWhenASlackIsShifted) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({10, 16, 8}, 3).lp);
  LoadedState loaded(lp, TrelpParameters(), 6, 3);
  SimplexState& state = loaded.state();
  ReducedCosts& costs = state.reduced_costs;
  int slack = kNone;
  for (int row = 0; row < loaded.num_rows(); ++row) {
    const int col = state.problem.SlackOf(row);
    if (state.statuses.relevant_columns()[col] && std::abs(costs.Values()[col]) > 1e-3) slack = col;
  }
  ASSERT_NE(slack, kNone);
  costs.ShiftColumnCost(slack, true);
  ASSERT_GT(std::abs(ShiftOf(state, slack)), 1e-3);
  EXPECT_LT(costs.MaxDualResidual(), 1e-9);
}

// The perturbation's scale is that of the structural costs: a cost that a phase gives a slack
// changes none of the shifts.
TEST(ReducedCosts, PerturbationIgnoresTheSlacksCosts) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({8, 12}, 4).lp);
  LoadedState plain(lp, TrelpParameters(), 0, 4);
  LoadedState with_slack_cost(lp, TrelpParameters(), 0, 4);
  with_slack_cost.state().phase_costs[with_slack_cost.state().problem.SlackOf(0)] = 1e6;
  plain.state().reduced_costs.PerturbCostVector();
  with_slack_cost.state().reduced_costs.PerturbCostVector();
  int shifted = 0;
  for (int col = 0; col < plain.state().problem.slack_start; ++col) {
    EXPECT_EQ(ShiftOf(plain.state(), col), ShiftOf(with_slack_cost.state(), col)) << col;
    shifted += ShiftOf(plain.state(), col) != 0.0 ? 1 : 0;
  }
  EXPECT_GT(shifted, 0);
}

}  // namespace
}  // namespace optimization::trelp
