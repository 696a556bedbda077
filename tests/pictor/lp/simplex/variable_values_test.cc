#include "pictor/lp/simplex/variable_values.h"

#include <gtest/gtest.h>

#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

// A row is infeasible when its basic column passes a bound by more than the tolerance, and then
// has the square of that as its infeasibility; a row that becomes feasible keeps the last one.
TEST(VariableValues, RowsBeyondTheToleranceAreInfeasible) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({12, 20, 6}, 5).lp);
  LoadedState loaded(lp, TrelpParameters(), 3, 5);
  SimplexState& state = loaded.state();
  int row = 0;
  while (row < loaded.num_rows() && !state.problem.BoundsOf(state.basis[row]).HasUpper()) ++row;
  ASSERT_LT(row, loaded.num_rows());
  const int col = state.basis[row];
  const double upper = state.problem.BoundsOf(col).upper;
  const double tolerance = state.parameters.primal_tolerance();

  state.values.Set(col, upper + 1.0);
  state.values.UpdateInfeasibilityInfo({row});
  EXPECT_TRUE(state.values.infeasible_rows()[row]);
  EXPECT_EQ(state.values.squared_infeasibilities()[row], 1.0);

  state.values.Set(col, upper + tolerance / 2);
  state.values.UpdateInfeasibilityInfo({row});
  EXPECT_FALSE(state.values.infeasible_rows()[row]);
  EXPECT_EQ(state.values.squared_infeasibilities()[row], 1.0);
}

}  // namespace
}  // namespace optimization::trelp
