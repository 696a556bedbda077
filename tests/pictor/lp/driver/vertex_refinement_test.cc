#include "pictor/lp/driver/vertex_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pictor/lp/driver/solution_checks.h"
#include "tests/support/lp/program_text.h"

namespace optimization::trelp {
namespace {

using VS = VariableStatus;
using CS = ConstraintStatus;

constexpr double kTolerance = 1e-6;

// The optimum has x1 and x3 in sevenths near 1e9, where r2's terms of up to 8e10 cancel to its
// bound of 1: the simplex's solves leave r2 at 0.99998856, 1.1e-5 off its bound, and the nearest
// points of doubles meet it to 1e-6.
constexpr char kSevenths[] = R"text(## sevenths_near_1e10
min setting=0 offset=0
  x0: cost 1 in [-10000000000, inf]
  x1: cost -4 in [-19999999999, 90000000003]
  x2: cost 0 in [-inf, 9999999997]
  x3: cost 4 in [-inf, inf]
  r0: 40000000001 <= [2, 0, 7, 7] <= 70000000002
  r1: -79999999999 <= [0, -7, 4, -3] <= 70000000001
  r2: -50000000000 <= [6, 3, 8, 9] <= 1
)text";

// The basis of that optimum, at the point that the simplex's solves gave it.
SolutionRecord SeventhsAnswer(double x1, double x3) {
  SolutionRecord solution(3, 4);
  solution.SetColumn(0, -10000000000.0, VS::AT_LOWER_BOUND);
  solution.SetColumn(1, x1, VS::BASIC);
  solution.SetColumn(2, 9999999997.0, VS::AT_UPPER_BOUND);
  solution.SetColumn(3, x3, VS::BASIC);
  solution.SetRow(0, 2.2857142857142856, CS::AT_LOWER_BOUND);
  solution.SetRow(1, 0.0, CS::BASIC);
  solution.SetRow(2, -1.3333333333333333, CS::AT_UPPER_BOUND);
  solution.status = ProblemStatus::OPTIMAL;
  return solution;
}

bool MeetsRowsAndVertex(const LinearProgram& lp, const SolutionRecord& solution) {
  const CheckedSolution checked(lp, solution, kTolerance);
  return !checked.MaxActivityViolation().too_large && !checked.MaxBoundShift().too_large &&
         !checked.MaxVariableBoundViolation().too_large;
}

TEST(RefineBasicValues, MovesValuesOffByTheSolvesRoundingOntoTheirVertex) {
  const LinearProgram lp = ReadSmallPrograms(kSevenths).front().lp;
  SolutionRecord solution = SeventhsAnswer(-2380952382.0476227, -1428571425.4285715);
  ASSERT_FALSE(MeetsRowsAndVertex(lp, solution));
  ASSERT_TRUE(RefineBasicValues(lp, kTolerance, solution));
  EXPECT_TRUE(MeetsRowsAndVertex(lp, solution));
  // Only the basic values move, and only in their last digits.
  EXPECT_EQ(solution.primal_values[0], -10000000000.0);
  EXPECT_EQ(solution.primal_values[2], 9999999997.0);
  EXPECT_NEAR(solution.primal_values[1], -2380952382.0476227, 1e-5);
  EXPECT_NEAR(solution.primal_values[3], -1428571425.4285715, 1e-5);
}

// A point that the checks pass is no business of refinement's, and one far off its vertex, by
// more than its solves' rounding, is the simplex's to answer for: neither moves.
TEST(RefineBasicValues, LeavesPointsThatPassOrLieBeyondRounding) {
  const LinearProgram lp = ReadSmallPrograms(kSevenths).front().lp;
  SolutionRecord refined = SeventhsAnswer(-2380952382.0476227, -1428571425.4285715);
  ASSERT_TRUE(RefineBasicValues(lp, kTolerance, refined));
  SolutionRecord again = refined;
  EXPECT_FALSE(RefineBasicValues(lp, kTolerance, again));
  EXPECT_EQ(again.primal_values, refined.primal_values);

  SolutionRecord far_off = SeventhsAnswer(-2380952382.0476227 + 1e-3, -1428571425.4285715);
  const DenseVector given = far_off.primal_values;
  EXPECT_FALSE(RefineBasicValues(lp, kTolerance, far_off));
  EXPECT_EQ(far_off.primal_values, given);
}

// 3 x0 + 3 x1 <= 1 at x0 = -1e10 puts x1 at 1e10 + 1/3, where the point misses r0 by 1.9e-5. The
// basic row r1, the same terms at least 0.99999, then lies within the rounding of its terms of its
// bound, where whether it holds is the luck of that rounding: refinement leaves such a point to
// the checks, though its nearest points of doubles would pass them.
constexpr char kBasicRowOnItsBound[] = R"text(## basic_row_on_its_bound
min setting=0 offset=0
  x0: cost 1 in [-10000000000, -10000000000]
  x1: cost 1 in [-inf, inf]
  r0: -inf <= [3, 3] <= 1
  r1: 0.99999 <= [3, 3] <= inf
)text";

TEST(RefineBasicValues, LeavesABasicRowThatRoundingPutsOnItsBound) {
  const LinearProgram lp = ReadSmallPrograms(kBasicRowOnItsBound).front().lp;
  SolutionRecord solution(2, 2);
  solution.SetColumn(0, -10000000000.0, VS::FIXED_VALUE);
  solution.SetColumn(1, 10000000000.33334, VS::BASIC);
  solution.SetRow(0, -1.0, CS::AT_UPPER_BOUND);
  solution.SetRow(1, 0.0, CS::BASIC);
  solution.status = ProblemStatus::OPTIMAL;
  ASSERT_FALSE(MeetsRowsAndVertex(lp, solution));
  const DenseVector given = solution.primal_values;
  EXPECT_FALSE(RefineBasicValues(lp, kTolerance, solution));
  EXPECT_EQ(solution.primal_values, given);
}

}  // namespace
}  // namespace optimization::trelp
