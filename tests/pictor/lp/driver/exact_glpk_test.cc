#ifdef HAVE_GLPK
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/lp/found_programs.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

// GLPK's exact simplex fails one of its own checks on this program, which would end the process:
// the program is solved exactly without it, and the next program as before. The optimum is
// -1e300 less 3e-5 and some, which rounds to -1e300.
TEST(ExactGlpk, ProgramOnWhichGlpkFailsItsOwnCheckIsSolvedWithoutIt) {
  const LinearProgram failing = ReadSmallPrograms(R"(## glpk_fails_its_own_check
min setting=0 offset=-1e+300
  x0: cost 3 in [-1e-05, -1e-05]
  x1: cost 1 in [-1, inf]
  x2: cost 0 in [-inf, inf]
  r0: -inf <= [-1, -1e+300, 3] <= 1e12
  r1: -4 <= [-1e15, 0, 1e250] <= 1e9
)")[0]
                                    .lp;
  const ExactAnswer failed = SolveExactlyWithGlpk(failing);
  ASSERT_EQ(failed.kind, ExactAnswer::kOptimal);
  EXPECT_EQ(failed.objective, -1e300);

  const LinearProgram plain = ReadSmallPrograms(R"(## plain
max setting=0 offset=1
  x0: cost 1 in [0, 4]
  x1: cost 2 in [0, inf]
  r0: -inf <= [1, 1] <= 3
)")[0]
                                  .lp;
  const ExactAnswer answer = SolveExactlyWithGlpk(plain);
  EXPECT_EQ(answer.kind, ExactAnswer::kOptimal);
  EXPECT_EQ(answer.objective, 7.0);
}

// GLPK reads -1e-15 as -9.9999999982629231e-16, and so finds -1.7e275 where the two terms, of
// 1e285 each, cancel exactly at the optimum: the answer is the optimum of the numbers as written.
TEST(ExactGlpk, OptimumIsThatOfTheNumbersAsWritten) {
  const LinearProgram cancelling = ReadSmallPrograms(R"(## cancelling_terms
min setting=0 offset=0
  x0: cost 1e-15 in [-1e300, -1e-15]
  x1: cost -1e300 in [-3, -1e-15]
)")[0]
                                       .lp;
  const ExactAnswer answer = SolveExactlyWithGlpk(cancelling);
  ASSERT_EQ(answer.kind, ExactAnswer::kOptimal);
  EXPECT_EQ(answer.objective, 0.0);
  EXPECT_EQ(answer.uncertainty, 0.0);

  // 1/3 has no double: the optimum as written is a step below its double's, 0.333...31483.
  const LinearProgram third = ReadSmallPrograms(R"(## third
max setting=0 offset=0
  x0: cost 1 in [0, inf]
  r0: -inf <= [3] <= 1
)")[0]
                                  .lp;
  const ExactAnswer one_third = SolveExactlyWithGlpk(third);
  ASSERT_EQ(one_third.kind, ExactAnswer::kOptimal);
  EXPECT_LE(std::abs(one_third.objective - 1.0 / 3.0), one_third.uncertainty);
  EXPECT_LE(one_third.uncertainty, 1e-16);
}

// Programs whose nature rests on a difference of 2^-40 between a bound and a row's bound, which
// GLPK reads as one number, 1: only the numbers as written decide them.
TEST(ExactGlpk, DifferencesBelowGlpksReadingDecide) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## infeasible_by_2e-40
min setting=0 offset=0
  x0: cost 1 in [0, 1]
  r0: 1.0000000000009095 <= [1] <= inf
## optimal_at_1_and_2e-40
min setting=0 offset=0
  x0: cost 1 in [0, 1.0000000000009095]
  r0: 1.0000000000009095 <= [1] <= inf
## unbounded_past_2e-40
max setting=0 offset=0
  x0: cost 1 in [0, inf]
  x1: cost -1 in [0, inf]
  r0: -inf <= [1, -1.0000000000009095] <= 0
)");
  const ExactAnswer infeasible = SolveExactlyWithGlpk(programs[0].lp);
  EXPECT_TRUE(infeasible.kind == ExactAnswer::kInfeasible ||
              infeasible.kind == ExactAnswer::kUndecided);
  const ExactAnswer optimal = SolveExactlyWithGlpk(programs[1].lp);
  ASSERT_EQ(optimal.kind, ExactAnswer::kOptimal);
  EXPECT_EQ(optimal.objective, 1.0000000000009095);
  EXPECT_EQ(SolveExactlyWithGlpk(programs[2].lp).kind, ExactAnswer::kUnbounded);
}

// Of an infeasible program, whether some prices meet the costs: not where a direction within the
// bounds' recession cone gains.
TEST(ExactGlpk, InfeasibleProgramSaysWhetherPricesCanMeetTheCosts) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## no_gaining_direction
min setting=0 offset=0
  x0: cost 1 in [0, inf]
  r0: -inf <= [1] <= -1
## gaining_direction
min setting=0 offset=0
  x0: cost 1 in [0, inf]
  x1: cost -1 in [0, inf]
  r0: -inf <= [1, 0] <= -1
)");
  const ExactAnswer priced = SolveExactlyWithGlpk(programs[0].lp);
  ASSERT_EQ(priced.kind, ExactAnswer::kInfeasible);
  EXPECT_TRUE(priced.prices_feasible);
  const ExactAnswer unpriced = SolveExactlyWithGlpk(programs[1].lp);
  ASSERT_EQ(unpriced.kind, ExactAnswer::kInfeasible);
  EXPECT_FALSE(unpriced.prices_feasible);
}

// min -p subject to q = p (two rows, one of each side) and p - c q + a s = 0 (or >= 0, which
// stops the ray as well) with s in [0, 1]: along p = q the last row needs s at (c - 1) / a a unit,
// and its bound stops the ray, at p = a / (c - 1).
LinearProgram RealStop(double c, double a, bool equality) {
  LinearProgram lp;
  const int p = lp.CreateNewVariable();
  const int q = lp.CreateNewVariable();
  const int s = lp.CreateNewVariable();
  lp.SetVariableBounds(p, {0.0, kInfinity});
  lp.SetVariableBounds(q, {0.0, kInfinity});
  lp.SetVariableBounds(s, {0.0, 1.0});
  lp.SetObjectiveCoefficient(p, -1.0);
  for (const double sign : {1.0, -1.0}) {
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {0.0, kInfinity});
    lp.SetCoefficient(row, p, sign);
    lp.SetCoefficient(row, q, -sign);
  }
  const int row = lp.CreateNewConstraint();
  lp.SetConstraintBounds(row, {0.0, equality ? 0.0 : kInfinity});
  lp.SetCoefficient(row, p, 1.0);
  lp.SetCoefficient(row, q, -c);
  lp.SetCoefficient(row, s, a);
  lp.CleanUp();
  return lp;
}

// A ray within the tolerance gains beyond it (1e-8 a unit, of costs of 1e3 that cancel, does not)
// while every row moves by no more than the rounding of the products that it sums along it: the
// rays that only the rounding
// of decimals stops are such, whatever their scale, and no ray that a row's real need of a bounded
// column stops is, however small that need (1e-12 a unit): an allowance fixed beforehand takes a
// ray shrunk small enough for one. A ray is found beside a direction that gains more and that a row
// stops by less than the search's widening: x0 along x1 gains 1 a unit and misses r0 by 1e-10 of
// it, x0 along x2 gains 0.5 and misses it by a unit in the last place.
TEST(ExactGlpk, RayWithinTheToleranceIsOneThatOnlyRoundingStops) {
  struct Case {
    std::string name;
    LinearProgram lp;
    bool ray;
  };
  std::vector<Case> cases;
  const auto add = [&](const std::string& name, const LinearProgram& lp, bool ray) {
    cases.push_back({name, LinearProgram(), ray});
    cases.back().lp.CopyFrom(lp);
  };
  for (const SmallProgram& program : ReadSmallPrograms(R"(## stopped_by_its_row
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  r0: -inf <= [1] <= 1
## exact_ray
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 0 in [0, inf]
  r0: -inf <= [1, -1] <= 0
## decimal_ray_gaining_within_the_tolerance
min setting=0 offset=0
  x0: cost -1000 in [0, inf]
  x1: cost 333.33333333 in [0, inf]
  r0: -1 <= [0.3, -0.1] <= 1
  r1: -1 <= [0.9, -0.3] <= 1
## decimals_that_cancel_on_a_free_column
min setting=0 offset=0
  x0: cost 1 in [-inf, inf]
  x1: cost 0 in [0, inf]
  r0: -1 <= [0.3, 0.1] <= 1
  r1: -1 <= [0.9, 0.3] <= 1
## rounding_ray_beside_a_real_stop_that_gains_more
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 0 in [0, inf]
  x2: cost 0.5 in [0, inf]
  r0: -inf <= [1, -0.9999999999, -0.99999999999999989] <= 1
  r1: -inf <= [-1, 1, 1] <= 0
)")) {
    add(program.name, program.lp,
        program.name == "exact_ray" || program.name == "decimals_that_cancel_on_a_free_column" ||
            program.name == "rounding_ray_beside_a_real_stop_that_gains_more");
  }
  for (const SmallProgram& program : ReadSmallPrograms(kRaysThatOnlyTheRoundingOfDecimalsStops)) {
    add(program.name, program.lp, true);
  }
  add("decimal_ray_of_131_rows", ReadFreeMps(kDecimalRayOf131RowsMps), true);
  // The last row misses p = q by 3 units in the last place of its products: their rounding.
  add("stopped_by_3_ulps", RealStop(1.0 + 3 * 0x1p-52, 1.0, true), true);
  for (const double need : {1e-5, 1e-8, 1e-12}) {
    for (const double a : {1e-6, 1.0, 1e3}) {
      for (const bool equality : {true, false}) {
        add("real_stop_" + std::to_string(need) + "_" + std::to_string(a) +
                (equality ? "_equality" : "_inequality"),
            RealStop(1.0 + need, a, equality), false);
      }
    }
  }
  for (const Case& c : cases) {
    for (const double tolerance : {1e-6, 1e-3}) {
      EXPECT_EQ(GainsAlongARayWithinTheTolerance(c.lp, tolerance), c.ray)
          << c.name << ", tolerance " << tolerance;
    }
    // An exact ray is one within any tolerance; the others have an optimum as doubles.
    if (c.name != "exact_ray") {
      EXPECT_NE(SolveExactlyWithGlpk(c.lp).kind, ExactAnswer::kUnbounded) << c.name;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
#endif
