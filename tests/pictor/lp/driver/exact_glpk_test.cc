#ifdef HAVE_GLPK
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace optimization::trelp
#endif
