#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/claims.h"
#include "tests/support/lp/decimal_programs.h"

namespace optimization::trelp {
namespace {

// Programs of decimal data whose doubles miss a row by the rounding of their decimals (rows that
// are decimal multiples of each other, both at their bounds): the driver's defaults once called
// each of these infeasible, or gave up on it, where their rows have points within the tolerance.
// The optimal ones are answered at the optimum that they were built round, the unbounded ones
// along their ray, each at a point within the tolerance of every row and bound, and the ones that
// a combination of rows leaves no point beyond the tolerance infeasible.
TEST(DecimalPrograms, AreAnsweredWithinTheTolerance) {
  const struct {
    int seed;
    ProblemStatus status;
  } kPrograms[] = {
      {0, ProblemStatus::OPTIMAL},
      {3, ProblemStatus::OPTIMAL},
      {21, ProblemStatus::OPTIMAL},
      {24, ProblemStatus::OPTIMAL},
      {30, ProblemStatus::OPTIMAL},
      {48, ProblemStatus::OPTIMAL},
      {2, ProblemStatus::PRIMAL_UNBOUNDED},
      {11, ProblemStatus::PRIMAL_UNBOUNDED},
      {14, ProblemStatus::PRIMAL_UNBOUNDED},
      {29, ProblemStatus::PRIMAL_UNBOUNDED},
      // Presolve found them infeasible or unbounded; the rows without the costs have a point.
      {50, ProblemStatus::PRIMAL_UNBOUNDED},
      {173, ProblemStatus::PRIMAL_UNBOUNDED},
      {1, ProblemStatus::PRIMAL_INFEASIBLE},
      {4, ProblemStatus::PRIMAL_INFEASIBLE},
  };
  for (const auto& [seed, expected] : kPrograms) {
    const DecimalProgram program =
        MakeDecimalProgram(static_cast<DecimalProgram::Kind>(seed % 3), seed);
    const std::string label = "seed " + std::to_string(seed);
    LPSolver solver;
    TimeLimit time_limit(10.0);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ASSERT_EQ(ProblemStatusName(status), ProblemStatusName(expected)) << label;
    if (status == ProblemStatus::PRIMAL_INFEASIBLE) continue;
    EXPECT_TRUE(MeetsRowsAndBounds(program.lp, solver.primal_values())) << label;
    if (status == ProblemStatus::OPTIMAL) {
      EXPECT_NEAR(solver.objective_value(), program.measure,
                  2 * kOptimumTolerance * std::max(1.0, std::abs(program.measure)))
          << label;
    }
  }
}

// The point that an optimal program was built round meets it as doubles within their rounding, at
// the optimum that the program gives.
TEST(DecimalPrograms, OptimaMeetTheirRowsAtTheirMeasure) {
  for (int seed = 0; seed < 30; seed += 3) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kOptimal, seed);
    EXPECT_TRUE(MeetsRowsAndBounds(program.lp, program.point, 1e-12)) << seed;
    double objective = 0.0;
    for (int col = 0; col < program.lp.num_cols(); ++col) {
      objective += program.lp.Cost(col) * program.point[col];
    }
    EXPECT_NEAR(objective, program.measure, 1e-9 * std::abs(program.measure)) << seed;
  }
}

}  // namespace
}  // namespace optimization::trelp
