#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/sample_programs.h"
#ifdef HAVE_GLPK
#include "tests/support/lp_glpk/glpk_program.h"
#endif

namespace optimization::trelp {
namespace {

bool AreClose(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); }

bool GaveUp(ProblemStatus status) {
  return status == ProblemStatus::ABNORMAL || status == ProblemStatus::IMPRECISE;
}

// Programs with a known optimum whose entries spread over up to 1e14, as a user would state them:
// the solver may give up on the widest spreads (IMPRECISE or ABNORMAL), but it must end within its
// iteration budget, and what it claims must be true. Among the seeds are programs on which presolve
// once took costs left over from cancellations for proof that the objective had no bound, merged
// proportional columns of different costs into an unbounded one, and took the rounding errors of
// rewritten row bounds for proof that no solution exists.
TEST(LPSolver, SpreadPlantedProgramsEndAndGetNoWrongAnswer) {
  constexpr int64_t kIterationBudget = 20000;
  for (const double spread : {1.0, 1e4, 1e8, 1e11, 1e14}) {
    for (const int seed : {0, 1, 2, 8, 40, 45, 50, 78, 95, 5419, 5592, 5829, 5846}) {
      const std::string label =
          "spread " + std::to_string(spread) + ", seed " + std::to_string(seed);
      const PlantedProgram planted = MakeSpreadPlantedProgram(spread, seed);
      double optimum = planted.optimum;
#ifdef HAVE_GLPK
      // A second opinion on the planted optimum, where GLPK reaches one.
      const GlpkAnswer glpk = SolveWithGlpk(planted.lp);
      if (glpk.optimal) {
        EXPECT_TRUE(AreClose(glpk.objective, planted.optimum)) << label;
        optimum = glpk.objective;
      }
#endif
      TrelpParameters parameters;
      parameters.set_iteration_limit(kIterationBudget);
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      const ProblemStatus status = solver.SolveWithTimeLimit(planted.lp, &time_limit);
      EXPECT_LE(solver.iteration_count(), kIterationBudget) << label;
      // Up to a spread of 1e6 the answers are well within the tolerances.
      if (spread > 1e6 &&
          (status == ProblemStatus::ABNORMAL || status == ProblemStatus::IMPRECISE)) {
        continue;
      }
      ASSERT_EQ(ProblemStatusName(status), "OPTIMAL") << label;
      EXPECT_TRUE(AreClose(solver.objective_value(), optimum))
          << label << ": " << solver.objective_value() << " against " << optimum;
    }
  }
}

// The simplex loops end where no column can reduce what is left of a violation; a violation that
// rounding may explain, here of about 1e-7 against bounds up to 1e4 after scaling, does not prove
// the program infeasible.
TEST(LPSolver, SpreadPlantedProgramsAreNotCalledInfeasibleOnRounding) {
  for (const bool dual : {false, true}) {
    for (const int seed : {1842, 2541, 2704}) {
      const PlantedProgram planted = MakeSpreadPlantedProgram(1e14, seed, 40, 52);
      TrelpParameters parameters;
      parameters.set_run_dual_simplex(dual);
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      const ProblemStatus status = solver.SolveWithTimeLimit(planted.lp, &time_limit);
      if (GaveUp(status)) continue;
      ASSERT_EQ(ProblemStatusName(status), "OPTIMAL") << "seed " << seed << ", dual " << dual;
      EXPECT_TRUE(AreClose(solver.objective_value(), planted.optimum)) << seed;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
