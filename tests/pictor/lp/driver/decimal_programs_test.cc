#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/claims.h"
#include "tests/support/lp/decimal_programs.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/settings.h"

// The programs are drawn in exact 128-bit integers, which 32-bit ARM lacks.
#ifdef __SIZEOF_INT128__

namespace optimization::trelp {
namespace {

// No solve here has a deadline, so that no answer hangs on the speed of the build or the load of
// the machine: the exact simplex that settles an optimum's misses takes seconds under the
// sanitizers. ctest's timeout ends whatever hangs.
constexpr double kSeconds = TimeLimit::kUnlimited;

// A program whose costs fall without end is answered PRIMAL_UNBOUNDED at a point within the
// tolerance of every row and bound, or, less specifically, as one without an optimum.
void ExpectNoOptimum(const LinearProgram& lp, ProblemStatus status, const DenseVector& values,
                     const std::string& label, double tolerance = kOptimumTolerance) {
  EXPECT_TRUE(status == ProblemStatus::PRIMAL_UNBOUNDED ||
              status == ProblemStatus::DUAL_INFEASIBLE ||
              status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED)
      << label << ": " << ProblemStatusName(status);
  if (status == ProblemStatus::PRIMAL_UNBOUNDED) {
    EXPECT_TRUE(MeetsRowsAndBounds(lp, values, tolerance)) << label;
  }
}

// The driver's defaults, every setting of the tests and the camera path's.
std::vector<NamedSetting> EverySetting() {
  std::vector<NamedSetting> settings = AllSettings();
  settings.insert(settings.begin(), {"driver's defaults", TrelpParameters()});
  settings.push_back({"camera path", CameraPathSetting()});
  return settings;
}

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
      // Widened by the tolerance, presolve doubts a column that runs away at a cost within the
      // rounding of 0; the optimum found without presolve is followed exactly but for that ray.
      {114, ProblemStatus::OPTIMAL},
      // Widened by the tolerance, presolve finds it infeasible or unbounded; its rows have a point.
      {95, ProblemStatus::PRIMAL_UNBOUNDED},
      // The widened program's optimum left a free column off its basis at 0, priced 5.7e-5 off
      // its cost, within the allowance of the objective: the search for a hidden ray enters it.
      {45, ProblemStatus::OPTIMAL},
      // Widened by the tolerance, presolve doubts the program; the optimum that its solve without
      // presolve finds passes every check, and the exact simplex from its basis runs out of turns
      // before it decides (134 and 153 rows of decimal data): the checks stand.
      {42, ProblemStatus::OPTIMAL},
      {72, ProblemStatus::OPTIMAL},
      // A combination of rows asks 1.95e-6 more than their bounds allow: widened by nine tenths
      // of the tolerance they have no point, but by 0.99 of it they have an optimum.
      {244, ProblemStatus::OPTIMAL},
      {1, ProblemStatus::PRIMAL_INFEASIBLE},
      {4, ProblemStatus::PRIMAL_INFEASIBLE},
  };
  for (const auto& [seed, expected] : kPrograms) {
    const DecimalProgram program =
        MakeDecimalProgram(static_cast<DecimalProgram::Kind>(seed % 3), seed);
    const std::string label = "seed " + std::to_string(seed);
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    if (expected == ProblemStatus::PRIMAL_UNBOUNDED) {
      ExpectNoOptimum(program.lp, status, solver.primal_values(), label);
      continue;
    }
    ASSERT_EQ(ProblemStatusName(status), ProblemStatusName(expected)) << label;
    if (status == ProblemStatus::PRIMAL_INFEASIBLE) continue;
    EXPECT_TRUE(MeetsRowsAndBounds(program.lp, solver.primal_values())) << label;
    if (status == ProblemStatus::OPTIMAL && program.kind == DecimalProgram::kOptimal) {
      EXPECT_NEAR(solver.objective_value(), program.measure,
                  2 * kOptimumTolerance * std::max(1.0, std::abs(program.measure)))
          << label;
    }
  }
}

// Unbounded programs whose rows the widened program meets, where the dual simplex gives up and the
// primal simplex finds a ray that checks in doubles cannot vouch for: the exact simplex from its
// vertex follows it, and the ray stands, at a point within the tolerance of every row and bound.
TEST(DecimalPrograms, RayAfterTheDualSimplexGaveUpStandsWhereFollowedExactly) {
  TrelpParameters dual;
  for (const NamedSetting& setting : AllSettings()) {
    if (std::string(setting.name) == "no presolve, dual") dual = setting.parameters;
  }
  ASSERT_TRUE(dual.run_dual_simplex());
  // Seed 251's ray gains at a rate that the rounding of its prices leaves within 4.6 of their
  // estimate: weighed exactly, it gains beyond the tolerance.
  for (const int seed : {68, 152, 251}) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnbounded, seed);
    LPSolver solver;
    solver.SetParameters(dual);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(), "seed " + std::to_string(seed));
  }
}

// Unbounded programs whose doubles miss a row by the rounding of their decimals, under the driver's
// defaults: the program widened by the tolerance has a point and the ray, which the simplex finds.
// Its costs, scaled by 4e6 and more, fall by some 6e-8 a unit there, 0.25 a unit in the program's
// own objective: the ray gains beyond the tolerance, and is answered, at a point within it.
TEST(DecimalPrograms, RayOfTheWidenedProgramGainsInTheProgramsOwnUnits) {
  for (const int seed : {41, 65, 119}) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnbounded, seed);
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(), "seed " + std::to_string(seed));
  }
}

// An unbounded program on which a step of the primal simplex passed over a row whose pivot its
// ratio test refused (a rate of 9e-7 over a step of 1.7e8), and carried that row's basic column 150
// past its bound: the ray that it then found, proven, left from no point of the program, and the
// proof of the doubles' own rows called it infeasible. The ray proves that no optimum exists, where
// the point misses the rows (seed 56) as where it misses its bounds.
TEST(DecimalPrograms, RayFromAPointPastItsBoundsProvesNoOptimum) {
  for (const int seed : {56, 167}) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnbounded, seed);
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(), "seed " + std::to_string(seed));
  }
}

// An unbounded program whose doubles miss a row by the rounding of its decimals, under each setting
// of the dual simplex: on the program widened by the tolerance, the prices that its feasibility
// phase cannot make feasible run along the program's ray, whose parts toward a bound are the
// rounding of that phase's prices. The dual simplex ends there, and the program is unbounded.
TEST(DecimalPrograms, DualSimplexEndsUnboundedAlongARayWithinTheTolerance) {
  const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnbounded, 2);
  for (const NamedSetting& setting : AllSettings()) {
    if (!setting.parameters.run_dual_simplex()) continue;
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(), setting.name);
  }
}

// Programs known to have no optimum, along a ray that the dual simplex proves on the widened
// program (seed 53, dualized, by the dual simplex) or a column that presolve finds running away at
// a cost (seeds 77 and 197, the defaults), are told unbounded by a point of their rows without the
// costs. That point's optimum of 0 was held to the exact simplex from its basis, whose budget 208
// rows outrun, and to the cost of meeting the bounds that its basic values miss within the
// tolerance, which a rate below the rounding of doubles left undecided: the point was not taken,
// and the program was called infeasible or left undecided. Without costs, every point is an
// optimum.
TEST(DecimalPrograms, PointOfTheRowsWithoutCostsStandsOnItsOwnChecks) {
  TrelpParameters dualized_dual;
  for (const NamedSetting& setting : AllSettings()) {
    if (std::string(setting.name) == "dualized, dual") dualized_dual = setting.parameters;
  }
  ASSERT_TRUE(dualized_dual.run_dual_simplex());
  const struct {
    int seed;
    TrelpParameters parameters;
  } kSolves[] = {{53, dualized_dual}, {77, TrelpParameters()}, {197, TrelpParameters()}};
  for (const auto& [seed, parameters] : kSolves) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnbounded, seed);
    LPSolver solver;
    solver.SetParameters(parameters);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(), "seed " + std::to_string(seed));
  }
}

// Infeasible programs whose combination of rows asks 1.5e-5 to 6.5e-4 more than their bounds
// allow, under the camera path's setting, whose tolerance is 1e-3: the simplex proves the doubles
// infeasible beyond rounding, but the program widened by the tolerance has points, and the answer
// is an optimum at one of them. Scaled by factors that round, the widened program of seed 295 ends
// IMPRECISE, which claims nothing.
TEST(DecimalPrograms, InfeasibleOnlyWithinTheToleranceIsAnsweredAtAPoint) {
  const double tolerance = CameraPathSetting().solution_check_tolerance();
  const struct {
    int seed;
    ProblemStatus status;
  } kCases[] = {{106, ProblemStatus::OPTIMAL},
                {136, ProblemStatus::OPTIMAL},
                {295, ProblemStatus::IMPRECISE}};
  for (const auto& [seed, expected] : kCases) {
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kInfeasible, seed);
    LPSolver solver;
    solver.SetParameters(CameraPathSetting());
    TimeLimit time_limit(kSeconds);
    EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)),
              ProblemStatusName(expected))
        << "seed " << seed;
    if (expected != ProblemStatus::OPTIMAL) continue;
    EXPECT_TRUE(MeetsRowsAndBounds(program.lp, solver.primal_values(), tolerance))
        << "seed " << seed;
  }
}

// Rows that are decimal multiples of each other (r1 three times r0) have no point as doubles, but
// have points within the tolerance; along x2 = x3 the costs fall by 1e-9 a unit over a range of
// 1e9, a gain of 1 that prices within the tolerance hide. An optimum claimed is at a point within
// the tolerance, at the 3.6666667 that the program widened by it has or the 4.6666667 of the
// vertex at x2 = 0, whose prices meet the costs within the tolerance.
TEST(DecimalPrograms, OptimumWithinTheToleranceIsAtAPointWithinIt) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## range_gain
min setting=0 offset=0
  x0: cost 1 in [0, inf]
  x1: cost 2 in [0, inf]
  x2: cost -1 in [0, 1e9]
  x3: cost 0.999999999 in [0, inf]
  x4: cost 0 in [0, inf]
  r0: 0.7 <= [0.1, 0.3, 1, -1, 0] <= 0.7
  r1: 2.1 <= [0.3, 0.9, 3, -3, 0] <= 2.1
  r2: 0 <= [0, 0, 1, -1, 1] <= 0
  r3: 0 <= [0, 0, 1, -1, -1] <= 0
)");
  const LinearProgram& lp = programs.at(0).lp;
  constexpr double kOptimumWithinTheTolerance = 3.66666669;
  constexpr double kOptimumAtTheVertex = 4.66666667;
  const std::vector<NamedSetting> settings = EverySetting();
  for (const NamedSetting& setting : settings) {
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
    if (status != ProblemStatus::OPTIMAL) continue;
    const double objective = solver.objective_value();
    EXPECT_TRUE(std::abs(objective - kOptimumWithinTheTolerance) <= 2 * kOptimumTolerance * 4 ||
                std::abs(objective - kOptimumAtTheVertex) <= 2 * kOptimumTolerance * 5)
        << setting.name << ": " << objective;
    EXPECT_TRUE(MeetsRowsAndBounds(lp, solver.primal_values())) << setting.name;
  }
}

// Rows x0 - x1 >= 0 and x0 - 0.99999999999999 x1 <= 0 leave x0 = x1 = 0 alone, and the program
// widened by the tolerance an optimum near -4e8; r2 and r3 miss each other by 1e-14. Along
// x0 = x1 the costs fall without end, but the slack of r1 moves toward its bound by 1e-14 a unit,
// a part within the rounding of the largest that r1 needs: the direction is no ray, and no
// setting may call the program unbounded, as settings of either simplex did.
TEST(DecimalPrograms, DirectionThatARowStopsIsNoRayWithinTheTolerance) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## stopped_by_1e-14
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost -1 in [0, inf]
  x2: cost 0 in [-inf, inf]
  r0: 0 <= [1, -1, 0] <= inf
  r1: -inf <= [1, -0.99999999999999, 0] <= 0
  r2: 1 <= [0, 0, 1] <= inf
  r3: -inf <= [0, 0, 1] <= 0.99999999999999
## stopped_by_1e-15
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost -1 in [0, inf]
  x2: cost 0 in [-inf, inf]
  r0: 0 <= [1, -1, 0] <= inf
  r1: -inf <= [1, -0.999999999999999, 0] <= 0
  r2: 1 <= [0, 0, 1] <= inf
  r3: -inf <= [0, 0, 1] <= 0.99999999999999
)");
  const std::vector<NamedSetting> settings = EverySetting();
  for (const SmallProgram& program : programs) {
    for (const NamedSetting& setting : settings) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      EXPECT_NE(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)),
                ProblemStatusName(ProblemStatus::PRIMAL_UNBOUNDED))
          << program.name << ", " << setting.name;
    }
  }
}

// Rows whose decimals cancel along (1, 3000), 0.3 - 3000 x 0.0001 and 3000 x 0.0007 - 2.1, but not
// as doubles, which stop the direction at an optimum near 1e16: it gains 1 a unit of x0, 3.3e-4 a
// unit of its largest part, less than the camera path's tolerance of 1e-3. Scaled, x1's part is
// near 0.37 and the gain that of a ray beyond the tolerance, which the camera path may not claim;
// under a tolerance of 1e-6 the ray gains beyond it, and is answered. The second program adds a row
// of entries of 1000 that the ray moves away from, by 3e6 a unit of x0: that slack's part is what
// the ray does to its row, not the ray's size, which is its columns', and the ray is answered as
// the first is. The third adds rows whose basic columns cost 1e12 and have no part in the ray:
// their costs say nothing of its rate, and it is answered as the first is.
TEST(DecimalPrograms, RayGainsItsToleranceAUnitOfItsLargestPartBeforeScaling) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## small_gain_a_unit_of_x1
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 0 in [0, inf]
  r0: -1 <= [0.3, -0.0001] <= inf
  r1: -1 <= [-2.1, 0.0007] <= inf
## with_a_row_of_large_entries
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 0 in [0, inf]
  r0: -1 <= [0.3, -0.0001] <= inf
  r1: -1 <= [-2.1, 0.0007] <= inf
  r2: -5 <= [1000, 1000] <= inf
## beside_rows_of_costly_basic_columns
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 0 in [0, inf]
  x2: cost 1e12 in [0, inf]
  x3: cost 1e12 in [0, inf]
  x4: cost 1e12 in [0, inf]
  r0: -1 <= [0.3, -0.0001, 0, 0, 0] <= inf
  r1: -1 <= [-2.1, 0.0007, 0, 0, 0] <= inf
  r2: 1.5 <= [0, 0, 1, 0, 0] <= inf
  r3: 1.5 <= [0, 0, 0, 1, 0] <= inf
  r4: 1.5 <= [0, 0, 0, 0, 1] <= inf
)");
  for (const SmallProgram& program : programs) {
    for (const NamedSetting& setting : EverySetting()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      const bool unbounded = status == ProblemStatus::PRIMAL_UNBOUNDED ||
                             status == ProblemStatus::DUAL_INFEASIBLE ||
                             status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
      EXPECT_EQ(unbounded, setting.parameters.solution_check_tolerance() < 1.0 / 3000.0)
          << program.name << ", " << setting.name;
    }
  }
}

// The same rows with x1's entries 1e5 times larger, its cost nearly cancelling x0's along
// (1, 0.03): the ray gains 1e-7 a unit of x0, its largest part, below every setting's tolerance,
// and the doubles stop it at an optimum near -4.8e9. Scaled, x1's part outgrows x0's, and the
// ray's gain a unit of it once passed the driver's defaults; x2, which an equality ties to x1,
// gives presolve a column to take out.
TEST(DecimalPrograms, RayGainingBelowTheToleranceBesideAColumnOfLargeEntriesIsNoClaim) {
  const std::vector<SmallProgram> programs = ReadSmallPrograms(R"(## gain_below_every_tolerance
min setting=0 offset=0
  x0: cost -1 in [0, inf]
  x1: cost 33.33333 in [0, inf]
  x2: cost 0 in [-inf, inf]
  r0: -1 <= [0.3, -10, 0] <= inf
  r1: -1 <= [-2.1, 70, 0] <= inf
  r2: 0 <= [0, -1, 1] <= 0
)");
  for (const NamedSetting& setting : EverySetting()) {
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    EXPECT_NE(solver.SolveWithTimeLimit(programs[0].lp, &time_limit),
              ProblemStatus::PRIMAL_UNBOUNDED)
        << setting.name;
  }
}

// Programs infeasible by a positive combination of rows that share columns, whose decimals the
// doubles round: the weights that the feasibility phase ends on cancel the combination's entries
// only to within their rounding, 1e-17 of the terms, which columns without a bound make endless,
// and at that basis such columns gain, exactly, at that rate. The exact simplex from the basis
// takes those steps and ends with misses left: the doubles are infeasible, as the exact truth of
// each says. Seeds 15 and 63 are infeasible as written in decimals, but their doubles have points
// far off, where the rounding of the combination's entries meets the excess (an optimum of
// -1.3e21, and an endless ray), and so do those of seeds 8 and 58 widened by the tolerance, which
// every setting once called infeasible on the proof of their doubles where its solves of the
// widened rows ended undecided, and of seed 148, whose widened rows have an optimum only far off
// (3.4e9, at values up to 1e24): no setting calls them infeasible.
TEST(DecimalPrograms, InfeasibleByAPositiveCombinationIsProvedWhereTheDoublesHaveNoPoint) {
  // Seed 143 (144 rows) is proved by the exact feasibility phase only along its steepest path.
  for (const int seed : {19, 67, 79, 143}) {
    const DecimalProgram program =
        MakeDecimalProgram(DecimalProgram::kInfeasibleByCombination, seed);
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)),
              ProblemStatusName(ProblemStatus::PRIMAL_INFEASIBLE))
        << "seed " << seed;
  }
  const std::vector<NamedSetting> settings = EverySetting();
  for (const int seed : {15, 63, 8, 58, 148}) {
    const DecimalProgram program =
        MakeDecimalProgram(DecimalProgram::kInfeasibleByCombination, seed);
    for (const NamedSetting& setting : settings) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      EXPECT_NE(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)),
                ProblemStatusName(ProblemStatus::PRIMAL_INFEASIBLE))
          << "seed " << seed << ", " << setting.name;
    }
  }
}

// An optimum of 72 rows of decimal data whose basis is in doubt is followed by the exact simplex:
// the vertex that the program was built round, 5,818 worse than its exact optimum of 776,624.78
// (of GLPK's exact simplex), is no optimum under any setting.
TEST(DecimalPrograms, VertexWorseThanTheExactOptimumIsNoOptimum) {
  const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kOptimal, 7030);
  constexpr double kExactOptimum = 776624.78007834358;
  for (const NamedSetting& setting : EverySetting()) {
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    if (status != ProblemStatus::OPTIMAL) continue;
    EXPECT_GE(solver.objective_value(), kExactOptimum - 2 * kOptimumTolerance * kExactOptimum)
        << setting.name;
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

// Rays of two or three columns whose entries cancel as decimals but not as doubles, which only
// that rounding stops: they are answered along the ray, at a point within the tolerance of every
// row and bound. Where the simplex's direction carries parts of the rounding of its solves (a basic
// column's part of 1e-18 toward its bound, a product of 4e-16 beside ones of 2), the ray without
// them stands; where its long step leaves values that miss their rows, the ray still says that the
// program has no optimum; and the dual simplex's prices that no dual step makes feasible stand on
// the same ray, for a program without an optimum.
TEST(DecimalPrograms, RaysThatCancelInDecimalAreAnsweredAlongThem) {
  const struct {
    int seed;
    const char* setting;
  } kCases[] = {
      {4, "default"},
      {9, "default"},
      {14, "default"},
      {19, "default"},
      {109, "no presolve"},       // A basic column's part of 1.9e-16 toward its bound.
      {24, "default"},            // A row's product of 4.4e-16 beside ones of 2.3.
      {19, "no presolve, dual"},  // The dual simplex's feasibility phase ends on the ray.
      {29, "never dualized, dual, eta"},
      {209, "default"},   // Costly basic columns that the ray leaves where they are.
      {209, "dualized"},  // The dual's optimum, which leaves a column a gain without end.
  };
  std::map<std::string, TrelpParameters> settings;
  for (const NamedSetting& setting : AllSettings()) settings[setting.name] = setting.parameters;
  for (const auto& [seed, setting] : kCases) {
    ASSERT_EQ(settings.count(setting), 1u) << setting;
    const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnboundedCancelling, seed);
    LPSolver solver;
    solver.SetParameters(settings[setting]);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    ExpectNoOptimum(program.lp, status, solver.primal_values(),
                    "seed " + std::to_string(seed) + ", " + setting);
  }
  // Scaled by factors that round, the ray of seed 369 leaves from a point that misses its rows,
  // and nothing is claimed.
  const DecimalProgram program = MakeDecimalProgram(DecimalProgram::kUnboundedCancelling, 369);
  LPSolver solver;
  TimeLimit time_limit(kSeconds);
  EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)), "IMPRECISE");
}

}  // namespace
}  // namespace optimization::trelp

#endif  // __SIZEOF_INT128__
