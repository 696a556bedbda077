#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

// Programs with a known optimum whose entries spread over up to 1e14, as a user would state them:
// the solver may give up on them (IMPRECISE or ABNORMAL), but it must end within its iteration
// budget, and what it claims must be true. Seed 8 drew a program on which the presolve once took a
// cost left over from cancellations for a proof that the objective had no bound.
TEST(LPSolver, SpreadPlantedProgramsEndAndGetNoWrongAnswer) {
  constexpr int64_t kIterationBudget = 20000;
  int optimal = 0;
  int total = 0;
  for (const double spread : {1.0, 1e4, 1e8, 1e11, 1e14}) {
    for (const int seed : {3, 8, 11, 17}) {
      const std::string label =
          "spread " + std::to_string(spread) + ", seed " + std::to_string(seed);
      const PlantedProgram planted = MakeSpreadPlantedProgram(spread, seed);
      TrelpParameters parameters;
      parameters.set_iteration_limit(kIterationBudget);
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      const ProblemStatus status = solver.SolveWithTimeLimit(planted.lp, &time_limit);
      ++total;
      EXPECT_LE(solver.iteration_count(), kIterationBudget) << label;
      if (status == ProblemStatus::ABNORMAL || status == ProblemStatus::IMPRECISE) continue;
      ASSERT_EQ(ProblemStatusName(status), "OPTIMAL") << label;
      ++optimal;
      EXPECT_LE(std::abs(solver.objective_value() - planted.optimum),
                1e-6 * std::max(1.0, std::abs(planted.optimum)))
          << label << ": " << solver.objective_value() << " against " << planted.optimum;
    }
  }
  // Most of them are solved: giving up is no way round the checks above.
  EXPECT_GE(optimal, total * 9 / 10);
}

}  // namespace
}  // namespace optimization::trelp
