#include "pictor/lp/simplex/revised_simplex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/lp/log_lines.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

// The simplex takes programs with a slack column for every row.
LinearProgram InEquationsForm(LinearProgram lp) {
  lp.AddMissingSlacks(false);
  return lp;
}

Status Solve(RevisedSimplex& simplex, const LinearProgram& lp, const TrelpParameters& parameters) {
  simplex.ApplyParameters(parameters);
  TimeLimit time_limit;
  return simplex.Solve(lp, &time_limit);
}

TEST(RevisedSimplex, RefusesANullTimeLimitAndProgramsWithoutSlacks) {
  RevisedSimplex simplex;
  const PlantedProgram planted = MakePlantedProgram({10, 8}, 1);
  testing::internal::CaptureStderr();
  const Status no_time = simplex.Solve(InEquationsForm(planted.lp), nullptr);
  const std::vector<std::string> lines =
      LogLinesWith(testing::internal::GetCapturedStderr(), "time_limit must not be null.");
  EXPECT_EQ(no_time.error_code(), Status::ERROR_NULL);
  EXPECT_EQ(no_time.message(), "time_limit must not be null.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(LoggedUnder(lines[0], "revised_simplex")) << lines[0];
  const Status no_slacks = Solve(simplex, planted.lp, {});
  EXPECT_EQ(no_slacks.error_code(), Status::INVALID_PROBLEM);
  EXPECT_EQ(no_slacks.message(), "The problem is not in the equations form.");
}

TEST(RevisedSimplex, SolvesBothWaysToTheSameOptimum) {
  for (int seed = 0; seed < 5; ++seed) {
    const PlantedProgram planted = MakePlantedProgram({60, 50}, seed);
    const LinearProgram lp = InEquationsForm(planted.lp);
    for (const bool dual : {false, true}) {
      TrelpParameters parameters;
      parameters.set_run_dual_simplex(dual);
      RevisedSimplex simplex;
      ASSERT_TRUE(Solve(simplex, lp, parameters).ok());
      ASSERT_EQ(simplex.ResultStatus(), ProblemStatus::OPTIMAL) << seed << dual;
      EXPECT_NEAR(simplex.ObjectiveValue(), planted.optimum, 1e-7 * (1 + std::abs(planted.optimum)))
          << seed << dual;
    }
  }
}

// After a change of bounds alone, the last basis is still dual feasible, and the dual simplex
// goes on from there.
TEST(RevisedSimplex, StartsFromTheLastBasisWhenOnlyBoundsChange) {
  const PlantedProgram planted = MakePlantedProgram({200, 150}, 3);
  LinearProgram lp = InEquationsForm(planted.lp);
  TrelpParameters parameters;
  parameters.set_run_dual_simplex(true);
  RevisedSimplex simplex;
  ASSERT_TRUE(Solve(simplex, lp, parameters).ok());
  ASSERT_EQ(simplex.ResultStatus(), ProblemStatus::OPTIMAL);
  const int64_t cold_iterations = simplex.IterationCount();

  for (int col = lp.FirstSlackVariable(); col < lp.num_cols(); col += 7) {
    const Bounds bounds = lp.VariableBounds(col);
    if (bounds.HasLower() && bounds.HasUpper())
      lp.SetVariableBounds(col, {bounds.lower - 0.5, bounds.upper + 0.5});
  }
  ASSERT_TRUE(Solve(simplex, lp, parameters).ok());
  ASSERT_EQ(simplex.ResultStatus(), ProblemStatus::OPTIMAL);
  EXPECT_LT(simplex.IterationCount() * 4, cold_iterations);

  RevisedSimplex fresh;
  ASSERT_TRUE(Solve(fresh, lp, parameters).ok());
  EXPECT_NEAR(simplex.ObjectiveValue(), fresh.ObjectiveValue(), 1e-7);
}

TEST(RevisedSimplex, TheDualSimplexStopsAboveTheObjectiveLimit) {
  const PlantedProgram planted = MakePlantedProgram({100, 80}, 4);
  // The planted program may maximise; the limit is on the program's own objective.
  TrelpParameters parameters;
  parameters.set_run_dual_simplex(true);
  if (planted.lp.maximize()) {
    parameters.set_objective_lower_limit(planted.optimum + 1.0);
  } else {
    parameters.set_objective_upper_limit(planted.optimum - 1.0);
  }
  RevisedSimplex simplex;
  ASSERT_TRUE(Solve(simplex, InEquationsForm(planted.lp), parameters).ok());
  EXPECT_TRUE(simplex.ObjectiveLimitReached());
  EXPECT_EQ(simplex.ResultStatus(), ProblemStatus::DUAL_FEASIBLE);
}

// A tolerance of 1 or more moves no absent limit: each loop still runs to the optimum.
TEST(RevisedSimplex, ALargeCheckToleranceLeavesAbsentObjectiveLimitsAbsent) {
  const PlantedProgram planted = MakePlantedProgram({40, 30}, 2);
  const LinearProgram lp = InEquationsForm(planted.lp);
  for (const double tolerance : {1.0, 2.0}) {
    for (const bool dual : {false, true}) {
      TrelpParameters parameters;
      parameters.set_run_dual_simplex(dual);
      parameters.set_solution_check_tolerance(tolerance);
      RevisedSimplex simplex;
      ASSERT_TRUE(Solve(simplex, lp, parameters).ok());
      EXPECT_FALSE(simplex.ObjectiveLimitReached()) << tolerance << dual;
      EXPECT_EQ(simplex.ResultStatus(), ProblemStatus::OPTIMAL) << tolerance << dual;
    }
  }
}

TEST(RevisedSimplex, AnUnboundedMaximumIsInfinite) {
  // max x + y over x - y <= 1, x, y >= 0.
  const LinearProgram lp =
      MakeProgram({-1, -1}, {{0, kInfinity}, {0, kInfinity}}, {{{-kInfinity, 1}, {1, -1}}});
  LinearProgram maximizing = lp;
  maximizing.SetObjectiveCoefficient(0, 1);
  maximizing.SetObjectiveCoefficient(1, 1);
  maximizing.SetMaximization(true);
  RevisedSimplex simplex;
  ASSERT_TRUE(Solve(simplex, InEquationsForm(maximizing), {}).ok());
  ASSERT_EQ(simplex.ResultStatus(), ProblemStatus::PRIMAL_UNBOUNDED);
  EXPECT_EQ(simplex.ObjectiveValue(), kInfinity);
  // The ray improves the objective and keeps the row.
  const DenseVector& ray = simplex.primal_ray();
  EXPECT_GT(ray[0] + ray[1], 0.0);
  EXPECT_LE(ray[0] - ray[1], 1e-12);
}

}  // namespace
}  // namespace optimization::trelp
