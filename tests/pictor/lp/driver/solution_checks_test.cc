#include "pictor/lp/driver/solution_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/lp/program_text.h"

namespace optimization::trelp {
namespace {

using VS = VariableStatus;
using CS = ConstraintStatus;

LinearProgram ReadOne(const std::string& text) { return ReadSmallPrograms(text).front().lp; }

SolutionRecord Answer(const std::vector<double>& values, const std::vector<VS>& column_statuses,
                      const std::vector<double>& duals, const std::vector<CS>& row_statuses) {
  SolutionRecord solution(static_cast<int>(duals.size()), static_cast<int>(values.size()));
  for (int col = 0; col < static_cast<int>(values.size()); ++col) {
    solution.SetColumn(col, values[col], column_statuses[col]);
  }
  for (int row = 0; row < static_cast<int>(duals.size()); ++row) {
    solution.SetRow(row, duals[row], row_statuses[row]);
  }
  solution.status = ProblemStatus::OPTIMAL;
  return solution;
}

// x3 may fall to -1e-282 and gain 1e18 through its cost of -1e300; at 0, r1 is slack by 1e18 but
// priced at -1.
constexpr char kCostlyColumnAtZero[] = R"text(## costly_column_at_zero
max setting=12 offset=0
  x0: cost 0 in [-9.9999999999999995e-08, 3]
  x1: cost 1000000000000 in [-3, -3]
  x2: cost -2 in [-2, -1]
  x3: cost -1.0000000000000001e+300 in [-8, inf]
  x4: cost 0 in [-1, -1]
  x5: cost 1 in [-2, -2]
  x6: cost 0 in [3, 3]
  r0: -1 <= [-4, -4, -1000000000000000, 3, -1, 4, -1e-10] <= inf
  r1: -1e+18 <= [-3, -3, 3, 1.0000000000000001e+300, -8, 3, 1] <= inf
)text";

TEST(CheckedSolution, AColumnAtZeroAllowsNoGapForItsCost) {
  const LinearProgram lp = ReadOne(kCostlyColumnAtZero);
  const SolutionRecord solution =
      Answer({-1e-7, -3, -1, 0, -1, -2, 3},
             {VS::AT_LOWER_BOUND, VS::FIXED_VALUE, VS::AT_UPPER_BOUND, VS::BASIC, VS::FIXED_VALUE,
              VS::FIXED_VALUE, VS::FIXED_VALUE},
             {0, -1}, {CS::BASIC, CS::AT_LOWER_BOUND});
  const CheckedSolution checked(lp, solution, 1e-3);
  const double gap = std::abs(checked.PrimalObjective() - checked.DualObjective());
  EXPECT_GT(gap, 9e17);
  EXPECT_GT(gap, checked.ObjectiveAllowance());
  EXPECT_GT(checked.DualityGap(), checked.ObjectiveAllowance());
}

// The optimum, 12 at x2 = -4 and x0 = 0, priced through r2 at -1e220: in doubles x2's reduced cost
// loses its cost of -3, and the dual objective comes to 0.
constexpr char kPriceOf1e220[] = R"text(## price_of_1e220
min setting=0 offset=0
  x0: cost 9.9999999999999992e+249 in [-inf, inf]
  x1: cost 0 in [-4, -4]
  x2: cost -3 in [-4, inf]
  r0: -4 <= [0, 0, 1] <= inf
  r1: -4 <= [-1e+30, 0, 1] <= inf
  r2: -inf <= [-1e+30, 0, 1] <= -4
)text";

TEST(CheckedSolution, WorksOutTheGapOfCancellingPricesNearlyExactly) {
  const LinearProgram lp = ReadOne(kPriceOf1e220);
  const SolutionRecord solution =
      Answer({0, -4, -4}, {VS::BASIC, VS::FIXED_VALUE, VS::AT_LOWER_BOUND},
             {0, 0, -9.9999999999999987e+219}, {CS::BASIC, CS::BASIC, CS::AT_UPPER_BOUND});
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_EQ(checked.PrimalObjective(), 12.0);
  EXPECT_LE(checked.DualityGap(), checked.ObjectiveAllowance());
}

// x1 rests at its bound 0.001, which as a double is 2.08e-20 above a thousandth: so r0, at -1 less
// 2.08e-17, is missed, and x0 must rise to 2.08e-25 to meet it, at a cost of 2.08e275 of the
// objective. Its price of 1e292 says so, where 1000 times 0.001 rounds to 1 exactly.
constexpr char kBoundJustPastAThousandth[] = R"text(## bound_just_past_a_thousandth
max setting=0 offset=0
  x0: cost -1.0000000000000001e+300 in [-1.0000000000000001e-09, 1e-13]
  x1: cost -2 in [0.001, 4]
  x2: cost 1e+30 in [-inf, inf]
  r0: -1 <= [100000000, -1000, 0] <= 4
  r1: -8 <= [-9.9999999999999997e+199, 0, -9.9999999999999998e-13] <= 1000
)text";

TEST(CheckedSolution, CountsTheRoundingOfAnEntryTimesABoundInTheGap) {
  const LinearProgram lp = ReadOne(kBoundJustPastAThousandth);
  const SolutionRecord solution =
      Answer({0, 0.001, 8e12}, {VS::BASIC, VS::AT_LOWER_BOUND, VS::BASIC}, {-1e292, -1e42},
             {CS::AT_LOWER_BOUND, CS::AT_LOWER_BOUND});
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_GT(checked.DualityGap(), 1e275);
}

// x1 >= 0 must hold exactly: 1e-21 below it, x1 meets r0's 0.001 through its entry of -1e18, which
// x0 would otherwise meet at 1000/3 per unit of the row.
constexpr char kColumnThatMeetsItsRow[] = R"text(## column_that_meets_its_row
max setting=12 offset=0
  x0: cost -1000 in [-inf, 2]
  x1: cost 4 in [0, 1]
  r0: 0.001 <= [3, -1e+18] <= 0.5
)text";

TEST(CheckedSolution, PutsColumnsBackWithinTheirBoundsAndPricesTheRowsThatThisPushes) {
  const LinearProgram lp = ReadOne(kColumnThatMeetsItsRow);
  struct Case {
    double x0, x1;
    double least, most;  // Of the objective moved.
  };
  // Where x0 meets r0 itself, putting x1 back at 0 moves r0 by 1e-12 onto its bound at most.
  for (const Case& c : {Case{-1e-220, -1e-21, 0.3, 0.4}, Case{0.001 / 3, -1e-30, 0.0, 1e-12}}) {
    const SolutionRecord solution =
        Answer({c.x0, c.x1}, {VS::BASIC, VS::BASIC}, {-4e-18}, {CS::AT_LOWER_BOUND});
    const CheckedSolution checked(lp, solution, 1e-3);
    EXPECT_GE(checked.ObjectiveMovedByBoundMisses(), c.least) << c.x1;
    EXPECT_LE(checked.ObjectiveMovedByBoundMisses(), c.most) << c.x1;
  }
}

// r0's activity is 1e15 x1 - 1e15, at x1 = 1 + 2^-52 exactly 0.222, which doubles round to 0.25:
// beside a lower bound of 0.25 the row cannot be told met, beside 0.21 its exact activity meets it
// all the same. At 1 + 2^-51 the activity, exactly 0.444, rounds to 0.5, and at 1 - 2^-53 to
// -0.125: neither lies near the bound, which each meets or misses whatever the rounding.
TEST(CheckedSolution, TellsWhereDoublesCannotDecideEitherBoundOfARangedRow) {
  struct Case {
    const char* lower;
    double x1;
    bool past_doubles;
  };
  for (const Case& test_case :
       {Case{"0.25", 1.0 + 0x1p-52, true}, Case{"0.21", 1.0 + 0x1p-52, false},
        Case{"0.25", 1.0 + 0x1p-51, false}, Case{"0.25", 1.0 - 0x1p-53, false}}) {
    const LinearProgram lp = ReadOne(std::string(R"text(## ranged_row_of_cancelling_terms
max setting=0 offset=0
  x0: cost 0 in [1000000000000000, 1000000000000000]
  x1: cost 1 in [0, 2]
  r0: )text") + test_case.lower + " <= [-1, 1000000000000000] <= 8\n");
    const SolutionRecord solution =
        Answer({1e15, test_case.x1}, {VS::FIXED_VALUE, VS::BASIC}, {0}, {CS::BASIC});
    EXPECT_EQ(CheckedSolution(lp, solution, 1e-6).PastWhatDoublesDecide(), test_case.past_doubles)
        << test_case.lower << ", " << test_case.x1;
  }
}

// The optimum puts x2 at -47499999998.375, between points of doubles 7.6e-6 apart: through r3's
// entry of 8, the point of doubles nearest it misses r3's bound of 1 from outside, and the next one
// meets it, 6.1e-5 off the vertex. A row at its bound is shifted by all that its activity is off
// it, however near the vertex lies, and that shift is beyond the allowance.
constexpr char kWholeStepOffAVertexNear1e10[] = R"text(## whole_step_off_a_vertex_near_1e10
max setting=0 offset=0
  x0: cost -2 in [-90000000002, 40000000003]
  x1: cost -6 in [-inf, 20000000003]
  x2: cost -6 in [-80000000000, 89999999999]
  x3: cost -2 in [-49999999999, 50000000000]
  r0: -70000000003 <= [0, 5, 0, 0] <= inf
  r1: -30000000002 <= [4, 0, 0, 0] <= inf
  r2: -9999999997 <= [5, -6, -1, -9] <= inf
  r3: 1 <= [0, 5, 8, -9] <= 60000000003
  r4: 9999999997 <= [-4, 9, 3, -5] <= 20000000000
)text";

TEST(CheckedSolution, ShiftsARowAtItsBoundByAllThatItsActivityIsOffIt) {
  const LinearProgram lp = ReadOne(kWholeStepOffAVertexNear1e10);
  const SolutionRecord solution =
      Answer({-7500000000.5, -14000000000.6, -47499999998.374992, -49999999999},
             {VS::BASIC, VS::BASIC, VS::BASIC, VS::AT_LOWER_BOUND}, {-0.45, -0.5, 0, -0.75, 0},
             {CS::AT_LOWER_BOUND, CS::AT_LOWER_BOUND, CS::BASIC, CS::AT_LOWER_BOUND, CS::BASIC});
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_FALSE(checked.MaxActivityViolation().too_large);
  const double shift = checked.activities()[3] - 1.0;
  EXPECT_GT(shift, 5e-5);
  EXPECT_TRUE(checked.MaxBoundShift().too_large);
  EXPECT_EQ(checked.MaxBoundShift().largest, shift);
}

// 1e16 + 1 - 1e16 sums to 0 in doubles, in the order of the columns: the row's activity as summed
// misses its bound of 1 by 1, though the point's terms meet it exactly. A row is measured at its
// activity as summed, both for its violation and for its shift off its bound.
TEST(CheckedSolution, MeasuresARowAtItsActivityAsSummed) {
  const LinearProgram lp = ReadOne(R"text(## terms_that_cancel
min setting=0 offset=0
  x0: cost 1 in [-inf, inf]
  x1: cost 1 in [-inf, inf]
  x2: cost 1 in [-inf, inf]
  r0: 1 <= [1, 1, 1] <= 1
)text");
  const SolutionRecord solution =
      Answer({1e16, 1, -1e16}, {VS::BASIC, VS::FREE, VS::FREE}, {1}, {CS::FIXED_VALUE});
  const CheckedSolution checked(lp, solution, 1e-6);
  ASSERT_EQ(checked.activities()[0], 0.0);
  for (const Violation violation : {checked.MaxActivityViolation(), checked.MaxBoundShift()}) {
    EXPECT_TRUE(violation.too_large);
    EXPECT_EQ(violation.largest, 1.0);
  }
}

// A price moved off a bound that its row lacks becomes 0 in minimising form, which a maximisation
// gives back as -0; one left in place keeps its own sign, -0 included.
TEST(MoveDualValuesWithinBounds, ClearsPricesAgainstMissingBoundsInTheProgramsOwnSign) {
  constexpr char kRows[] = R"text(## rows
%s setting=0 offset=0
  x0: cost 1 in [0, 1]
  r0: -inf <= [1] <= 1
  r1: 0 <= [1] <= inf
  r2: -inf <= [1] <= inf
  r3: 0 <= [1] <= 1
)text";
  const struct {
    const char* sense;
    std::vector<double> duals;
    std::vector<double> moved;
  } kCases[] = {
      // Minimising: r0 takes no positive price, r1 no negative one, r2 none at all.
      {"min", {2.0, -3.0, -0.0, -4.0}, {0.0, 0.0, -0.0, -4.0}},
      {"min", {-2.0, 3.0, 5.0, 4.0}, {-2.0, 3.0, 0.0, 4.0}},
      // Maximising, the signs turn over.
      {"max", {-2.0, 3.0, 5.0, 4.0}, {-0.0, -0.0, -0.0, 4.0}},
      {"max", {2.0, -3.0, -0.0, -4.0}, {2.0, -3.0, -0.0, -4.0}},
  };
  for (const auto& [sense, duals, moved] : kCases) {
    char text[sizeof(kRows) + 8];
    std::snprintf(text, sizeof(text), kRows, sense);
    const LinearProgram lp = ReadOne(text);
    DenseVector values(duals.begin(), duals.end());
    MoveDualValuesWithinBounds(lp, values);
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(values[row], moved[row]) << sense << " r" << row;
      EXPECT_EQ(std::signbit(values[row]), std::signbit(moved[row])) << sense << " r" << row;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
