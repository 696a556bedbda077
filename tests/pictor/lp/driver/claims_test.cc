#include "tests/support/lp/claims.h"

#include <gtest/gtest.h>

#include "tests/support/lp/program_text.h"

namespace optimization::trelp {
namespace {

// 1e20 times the double nearest 0.1 is 1e19 + 555.1..., which rounds to 1e19: the point misses r0
// by 555, though its activity in doubles is 0. The program is infeasible, and no claim that rests
// on the point meeting it is true.
TEST(WrongClaim, TakesNoPointForFeasibleWhoseActivityMeetsARowOnlyThroughRounding) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## cancelling_terms
max setting=0 offset=0
  x0: cost 1 in [0.1, 0.1]
  x1: cost 0 in [1, 1]
  r0: 0 <= [1e20, -1e19] <= 0
)");
  const LinearProgram& lp = programs[0].lp;
  DenseVector point(2);
  point[0] = 0.1;
  point[1] = 1.0;
  EXPECT_FALSE(MeetsRowsAndBounds(lp, point));
  for (const ProblemStatus status :
       {ProblemStatus::OPTIMAL, ProblemStatus::PRIMAL_FEASIBLE, ProblemStatus::PRIMAL_UNBOUNDED}) {
    EXPECT_NE(WrongClaim(lp, {status, 0.1, &point}, {Truth::kInfeasible}), "")
        << ProblemStatusName(status);
  }

  // Where the terms cancel exactly, even products that doubles round (3e38 times 1e8), a point
  // that misses a row of bound 1e-9 by that much meets it within the tolerance, and the program,
  // infeasible only by so little, may be called feasible there.
  const std::vector<SmallProgram> exact_programs = ReadSmallPrograms(R"(## exactly_cancelling_terms
max setting=0 offset=0
  x0: cost 1 in [0.125, 0.125]
  x1: cost 0 in [1, 1]
  r0: 1e-9 <= [1e20, -1.25e19] <= 1e-9
## exactly_cancelling_rounded_products
max setting=0 offset=0
  x0: cost 1 in [-1e8, -1e8]
  x1: cost 0 in [3e38, 3e38]
  r0: 1e-9 <= [3e38, 1e8] <= 1e-9
)");
  for (const SmallProgram& program : exact_programs) {
    point[0] = program.lp.VariableBounds(0).lower;
    point[1] = program.lp.VariableBounds(1).lower;
    EXPECT_TRUE(MeetsRowsAndBounds(program.lp, point)) << program.name;
    EXPECT_EQ(
        WrongClaim(program.lp, {ProblemStatus::PRIMAL_FEASIBLE, 0.0, &point}, {Truth::kInfeasible}),
        "")
        << program.name;
  }
}

// An optimum is claimed at a point: it must meet every row and bound within the allowance of the
// claimed value (twice the tolerance), and its objective must be the claimed one, not merely the
// claimed value the true optimum.
TEST(WrongClaim, TakesAnOptimumOnlyAtAPointThatMeetsTheProgramAndHasItsValue) {
  const LinearProgram lp = ReadSmallPrograms(R"(## two_columns
max setting=0 offset=1
  x0: cost 1 in [0, 4]
  x1: cost 1 in [0, 4]
  r0: -inf <= [1, 1] <= 3
)")[0]
                               .lp;
  const Truth truth = {Truth::kOptimal, 4.0};
  struct Case {
    double x0, x1;
    bool right;
  };
  for (const Case& point_case :
       {Case{1.0, 2.0, true}, Case{1.5, 1.5, true}, Case{1.0, 2.0 + 4.5e-6, true},
        Case{1.0, 2.0 + 1e-5, false}, Case{2.0, 2.0, false}, Case{0.0, 0.0, false},
        Case{-1.0, 4.0, false}}) {
    DenseVector point(2);
    point[0] = point_case.x0;
    point[1] = point_case.x1;
    EXPECT_EQ(WrongClaim(lp, {ProblemStatus::OPTIMAL, 4.0, &point}, truth).empty(),
              point_case.right)
        << point_case.x0 << ", " << point_case.x1;
  }
  EXPECT_EQ(WrongClaim(lp, {ProblemStatus::OPTIMAL, 4.0}, truth), "");
  DenseVector wrong_size(1, 3.0);
  EXPECT_NE(WrongClaim(lp, {ProblemStatus::OPTIMAL, 4.0, &wrong_size}, truth), "");
}

// 1e9 times the double nearest 1e-12 is exactly 9.9999999999999998e-4 and some, below the double
// nearest 1e-3: the point meets r0 within a tolerance of 1e-3, however near its activity lies.
TEST(WrongClaim, TakesAPointWhoseExactActivityMeetsARowWithinTheToleranceForOneThatMeetsIt) {
  const LinearProgram lp = ReadSmallPrograms(R"(## product_just_within_the_tolerance
min setting=0 offset=0
  x0: cost 0 in [9.9999999999999998e-13, inf]
  r0: -8 <= [1000000000] <= 0
)")[0]
                               .lp;
  DenseVector point(1, 9.9999999999999998e-13);
  EXPECT_TRUE(MeetsRowsAndBounds(lp, point, 1e-3));
  EXPECT_FALSE(MeetsRowsAndBounds(lp, point, 0.99e-3));
}

}  // namespace
}  // namespace optimization::trelp
