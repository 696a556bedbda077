#ifdef HAVE_GLPK
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lp/program_text.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

// GLPK's exact simplex fails one of its own checks on this program, which would end the process:
// the fuzzing of the solver, which takes its answers for the truth, must get no answer instead,
// and the next program must be solved as before.
TEST(ExactGlpk, ProgramOnWhichGlpkFailsItsOwnCheckIsUndecided) {
  const LinearProgram failing = ReadSmallPrograms(R"(## glpk_fails_its_own_check
min setting=0 offset=-1e+300
  x0: cost 3 in [-1e-05, -1e-05]
  x1: cost 1 in [-1, inf]
  x2: cost 0 in [-inf, inf]
  r0: -inf <= [-1, -1e+300, 3] <= 1e12
  r1: -4 <= [-1e15, 0, 1e250] <= 1e9
)")[0]
                                    .lp;
  EXPECT_EQ(SolveExactlyWithGlpk(failing).kind, ExactAnswer::kUndecided);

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
// 1e285 each, cancel exactly at the optimum. The answer must allow for that, and only for that.
TEST(ExactGlpk, OptimumAllowsForHowGlpkReadsTheNumbers) {
  const LinearProgram cancelling = ReadSmallPrograms(R"(## cancelling_terms
min setting=0 offset=0
  x0: cost 1e-15 in [-1e300, -1e-15]
  x1: cost -1e300 in [-3, -1e-15]
)")[0]
                                       .lp;
  const ExactAnswer answer = SolveExactlyWithGlpk(cancelling);
  ASSERT_EQ(answer.kind, ExactAnswer::kOptimal);
  EXPECT_NE(answer.objective, 0.0);
  EXPECT_LE(std::abs(answer.objective), answer.uncertainty);
  EXPECT_LT(answer.uncertainty, 1e-6 * 1e285);

  const LinearProgram whole = ReadSmallPrograms(R"(## whole_numbers
max setting=0 offset=0
  x0: cost 1 in [0, 4]
  x1: cost 2 in [0, inf]
  r0: -inf <= [1, 1] <= 3
)")[0]
                                  .lp;
  EXPECT_LT(SolveExactlyWithGlpk(whole).uncertainty, 1e-7);
}

}  // namespace
}  // namespace optimization::trelp
#endif
