#include "pictor/lp/driver/lp_solver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/lp/claims.h"
#include "tests/support/lp/oracles.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"
#ifdef HAVE_GLPK
#include "tests/support/lp_glpk/glpk_program.h"
#endif

namespace optimization::trelp {
namespace {

ProblemStatus Solve(const LinearProgram& lp, const TrelpParameters& parameters, LPSolver& solver,
                    const std::atomic<bool>* interrupt = nullptr) {
  solver.SetParameters(parameters);
  TimeLimit time_limit(parameters.time_limit_seconds(), parameters.work_limit(), interrupt);
  return solver.SolveWithTimeLimit(lp, &time_limit);
}

// A program without solutions may also have no dual solutions, and the dual simplex may find that
// first.
bool AgreesWith(const LinearProgram& lp, const Verdict& verdict, ProblemStatus status) {
  using S = ProblemStatus;
  switch (verdict.kind) {
    case Verdict::kOptimal:
      return status == S::OPTIMAL;
    case Verdict::kInfeasible:
      return status == S::PRIMAL_INFEASIBLE || status == S::INFEASIBLE_OR_UNBOUNDED ||
             status == S::DUAL_UNBOUNDED || (status == S::DUAL_INFEASIBLE && HasImprovingRay(lp));
    case Verdict::kUnbounded:
      return status == S::PRIMAL_UNBOUNDED || status == S::INFEASIBLE_OR_UNBOUNDED ||
             status == S::DUAL_INFEASIBLE;
  }
  return false;
}

TEST(LPSolver, SmallProgramsAgreeWithVertexEnumerationUnderEverySetting) {
  for (const auto& [name, parameters] : AllSettings()) {
    for (int seed = 0; seed < 400; ++seed) {
      const LinearProgram lp = SmallRandomProgram(seed);
      const Verdict verdict = EnumerateVertices(lp);
      LPSolver solver;
      const ProblemStatus status = Solve(lp, parameters, solver);
      ASSERT_TRUE(AgreesWith(lp, verdict, status))
          << name << ", seed " << seed << ": " << ProblemStatusName(status) << " against verdict "
          << verdict.kind;
      if (status != ProblemStatus::OPTIMAL) continue;
      EXPECT_NEAR(solver.objective_value(), verdict.optimum, 1e-6) << name << ", seed " << seed;
      EXPECT_EQ(OptimalityFault(lp, solver.primal_values(), solver.dual_values()), "")
          << name << ", seed " << seed;
    }
  }
}

// Beale's program, on which the textbook simplex cycles for ever.
TEST(LPSolver, SolvesBealesCyclingProgramUnderEverySetting) {
  const LinearProgram lp = MakeProgram(
      {-0.75, 20, -0.5, 6}, {{0, kInfinity}, {0, kInfinity}, {0, kInfinity}, {0, kInfinity}},
      {{{-kInfinity, 0}, {0.25, -8, -1, 9}},
       {{-kInfinity, 0}, {0.5, -12, -0.5, 3}},
       {{-kInfinity, 1}, {0, 0, 1, 0}}});
  for (const auto& [name, parameters] : AllSettings()) {
    LPSolver solver;
    ASSERT_EQ(Solve(lp, parameters, solver), ProblemStatus::OPTIMAL) << name;
    EXPECT_NEAR(solver.objective_value(), -1.25, 1e-9) << name;
    EXPECT_EQ(OptimalityFault(lp, solver.primal_values(), solver.dual_values()), "") << name;
  }
}

constexpr PlantedShape kPlantedShapes[] = {
    {40, 30}, {60, 100, 5}, {200, 150, 4, true}, {120, 120, 4, false, 3.0}, {300, 80, 6}};
constexpr int kPlantedSeeds = 6;

// The planted programs, by shape and seed, whose numbers, rounded as doubles, leave a direction
// that no bound stops gaining at a rate of about 1e-18: the planted prices meet their columns only
// within rounding. Such a program has no optimum, nor one at any point within a tolerance of its
// rows where it is infeasible by rounding.
struct ShapeAndSeed {
  int shape;
  int seed;
};
constexpr ShapeAndSeed kPlantedWithRoundedRays[] = {{1, 1}, {1, 3}, {1, 4}, {1, 5},
                                                    {3, 0}, {3, 1}, {3, 4}};

// The planted programs whose numbers, rounded as doubles, leave no feasible point, and whose
// answer within the tolerance lies on an edge along which rounding leaves a gain: on seed 2 the
// planted prices meet the edge's column only to 7e-15 a unit, and a basic column that moves by
// 2e-12 a unit alone ends the edge, 1e14 units on, 0.76 past the planted optimum. Within the
// tolerance there is no optimum to claim, nor exactly.
constexpr ShapeAndSeed kPlantedInfeasibleWithRoundedEdges[] = {{3, 2}, {3, 3}, {3, 5}};

bool Listed(const ShapeAndSeed* first, const ShapeAndSeed* last, int shape, int seed) {
  return std::any_of(first, last, [&](ShapeAndSeed listed) {
    return listed.shape == shape && listed.seed == seed;
  });
}

bool HasRoundedRay(int shape, int seed) {
  return Listed(std::begin(kPlantedWithRoundedRays), std::end(kPlantedWithRoundedRays), shape,
                seed);
}

bool HasRoundedEdge(int shape, int seed) {
  return Listed(std::begin(kPlantedInfeasibleWithRoundedEdges),
                std::end(kPlantedInfeasibleWithRoundedEdges), shape, seed);
}

// Of those, the ones whose doubles leave no point at all, by GLPK's exact simplex: a combination
// of their rows that the doubles hold may prove it exactly.
constexpr ShapeAndSeed kPlantedInfeasibleExactly[] = {{1, 4}, {1, 5}, {3, 0}, {3, 1},
                                                      {3, 2}, {3, 3}, {3, 4}, {3, 5}};

bool IsInfeasibleExactly(int shape, int seed) {
  return Listed(std::begin(kPlantedInfeasibleExactly), std::end(kPlantedInfeasibleExactly), shape,
                seed);
}

// A wrong postsolve or unscaling shows as ABNORMAL or IMPRECISE, so nothing less than OPTIMAL
// passes, but on a program whose rounded numbers gain along a ray, or along an edge of a program
// that they leave infeasible, where giving up is the honest answer, and so is an exact proof that
// the rounded numbers leave no point.
TEST(LPSolver, PlantedProgramsAreSolvedUnderEverySetting) {
  for (const auto& [name, parameters] : AllSettings()) {
    for (int shape_index = 0; shape_index < static_cast<int>(std::size(kPlantedShapes));
         ++shape_index) {
      const PlantedShape& shape = kPlantedShapes[shape_index];
      for (int seed = 0; seed < kPlantedSeeds; ++seed) {
        const std::string label = std::string(name) + ", " + std::to_string(shape.num_rows) +
                                  " x " + std::to_string(shape.num_cols) + ", seed " +
                                  std::to_string(seed);
        const PlantedProgram planted = MakePlantedProgram(shape, seed);
        LPSolver solver;
        const ProblemStatus status = Solve(planted.lp, parameters, solver);
        if ((HasRoundedRay(shape_index, seed) || HasRoundedEdge(shape_index, seed)) &&
            (status == ProblemStatus::IMPRECISE || status == ProblemStatus::ABNORMAL ||
             (status == ProblemStatus::PRIMAL_INFEASIBLE &&
              IsInfeasibleExactly(shape_index, seed)))) {
          continue;
        }
        ASSERT_EQ(ProblemStatusName(status), "OPTIMAL") << label;
        EXPECT_NEAR(solver.objective_value(), planted.optimum,
                    1e-6 * (1 + std::abs(planted.optimum)))
            << label;
        EXPECT_EQ(OptimalityFault(planted.lp, solver.primal_values(), solver.dual_values()), "")
            << label;
      }
    }
  }
}

#ifdef HAVE_GLPK
TEST(LPSolver, PlantedProgramsGainAlongARayExactlyWhereListed) {
  for (int shape_index = 0; shape_index < static_cast<int>(std::size(kPlantedShapes));
       ++shape_index) {
    for (int seed = 0; seed < kPlantedSeeds; ++seed) {
      const PlantedProgram planted = MakePlantedProgram(kPlantedShapes[shape_index], seed);
      if (HasRoundedRay(shape_index, seed)) {
        EXPECT_TRUE(GainsAlongARay(planted.lp)) << "shape " << shape_index << ", seed " << seed;
      }
    }
  }
}

TEST(LPSolver, PlantedProgramsListedAsInfeasibleAreInfeasibleExactly) {
  for (const auto [shape_index, seed] : kPlantedInfeasibleWithRoundedEdges) {
    EXPECT_TRUE(IsInfeasibleExactly(shape_index, seed))
        << "shape " << shape_index << ", seed " << seed;
  }
  for (const auto [shape_index, seed] : kPlantedInfeasibleExactly) {
    const PlantedProgram planted = MakePlantedProgram(kPlantedShapes[shape_index], seed);
    EXPECT_EQ(SolveExactlyWithGlpk(planted.lp).kind, ExactAnswer::kInfeasible)
        << "shape " << shape_index << ", seed " << seed;
  }
}
#endif

// Short paths make small, ill-conditioned and highly degenerate programs. Each setting is a test
// of its own, so that the program's shards spread them over several cores.
class CameraPaths : public testing::TestWithParam<NamedSetting> {};

// With presolve, the defaults stop on the path of 10 frames of seed 1 at a vertex whose basic rows
// miss their bounds by 1e-7, within the tolerance, where meeting them through its basis costs
// 1.4e-6 at the least, more than the optimum may be off by: its objective, 3.6417e-4, lies 1.9e-6
// below the exact optimum. On the paths of 30 and 100 frames of seed 3 they stop 1.15e-4 and
// 2.1e-4 below it, five and 1.2 times what the optimum may be off by, where the misses carry each
// other on along a hundred steps of the dual simplex and more. On the path of 100 frames of seed 2
// the values put back within their bounds move the objective by 1.2e-5, more than twice what it
// may be off by, and on the path of 30 frames of seed 1 by 2.2e-5 with presolve and 3.5e-6
// without. They may give such answers up, or find the optimum.
struct CostlyVertex {
  int frames;
  int seed;
  double exact_optimum;  // NaN where the exact simplex takes too long to tell.
};
constexpr CostlyVertex kCostlyVertices[] = {{10, 1, 0.00036604855937129874},
                                            {30, 1, std::numeric_limits<double>::quiet_NaN()},
                                            {30, 3, std::numeric_limits<double>::quiet_NaN()},
                                            {100, 3, std::numeric_limits<double>::quiet_NaN()},
                                            {100, 2, std::numeric_limits<double>::quiet_NaN()}};
const CostlyVertex* CostlyVertexOf(const std::string& setting, int frames, int seed) {
  if (setting == "stabiliser's") return nullptr;
  for (const CostlyVertex& vertex : kCostlyVertices) {
    if (vertex.frames == frames && vertex.seed == seed) return &vertex;
  }
  return nullptr;
}

// The two passes of the optimisation phase may leave a short path's answer short of one kind of
// feasibility by the simplex's own tolerances: such a status says which kind it still claims. Empty
// when the answer holds what its status claims, within `tolerance`.
std::string ClaimFault(const LinearProgram& lp, ProblemStatus status, const LPSolver& solver,
                       double tolerance) {
  switch (status) {
    case ProblemStatus::OPTIMAL:
      return OptimalityFault(lp, solver.primal_values(), solver.dual_values(), tolerance);
    case ProblemStatus::DUAL_FEASIBLE:
      return PricesFault(lp, solver.dual_values(), tolerance);
    case ProblemStatus::PRIMAL_FEASIBLE:
      return MeetsRowsAndBounds(lp, solver.primal_values(), tolerance) ? "" : "a point that misses";
    default:
      return "the solve ended " + std::string(ProblemStatusName(status));
  }
}

TEST_P(CameraPaths, AreSolved) {
  const auto& [name, parameters] = GetParam();
  for (const int frames : {5, 10, 30, 100}) {
    for (int seed = 0; seed < 4; ++seed) {
      const LinearProgram lp = CameraPathProgram(frames, seed);
      LPSolver solver;
      const ProblemStatus status = Solve(lp, parameters, solver);
      const CostlyVertex* vertex = CostlyVertexOf(name, frames, seed);
      if (vertex != nullptr && status == ProblemStatus::IMPRECISE) continue;
      EXPECT_EQ(ClaimFault(lp, status, solver, 1e-5), "")
          << name << ", " << frames << " frames, seed " << seed;
      if (vertex == nullptr || std::isnan(vertex->exact_optimum)) continue;
      const Claim claim = {status, solver.objective_value(), &solver.primal_values()};
      EXPECT_EQ(WrongClaim(lp, claim, {Truth::kOptimal, vertex->exact_optimum}), "")
          << name << ", " << frames << " frames, seed " << seed;
    }
  }
}

// Each optimisation pass ends by putting the columns back on their bounds and the costs back as
// they were, which on the path of 5 frames of seed 0 costs each loop's optimum the other kind of
// feasibility, pass after pass. The second pass ends the solve: its prices still meet the costs,
// which is what the status says; of its point the status claims nothing.
TEST(LPSolver, TheSecondOptimisationPassEndsTheSolve) {
  const LinearProgram lp = CameraPathProgram(5, 0);
  LPSolver solver;
  ASSERT_EQ(ProblemStatusName(Solve(lp, {}, solver)), "DUAL_FEASIBLE");
  EXPECT_EQ(PricesFault(lp, solver.dual_values(), 1e-9), "");
}

// Camera paths of 10 and 11 frames, whose L1 terms weigh up to 1e4 a unit: the simplex's tolerance
// lets basic values miss their bounds where meeting them costs more than the optimum of about 1e-3
// may be off by, and so it may stop a little below the exact optimum (by the exact simplex), at a
// vertex that misses a dozen rows by about 1e-9 each. Such an optimum holds within the tolerance;
// none may lie above the exact one beyond the allowance, or at a point that misses the rows. On the
// path of 30 frames of seed 1 (its exact optimum found to within 1e-8) the values that the
// defaults without presolve put back within their bounds end 1.7e-5 above it, eight times that
// allowance.
TEST(LPSolver, CameraPathsAreOptimalWithinTheTolerance) {
  TrelpParameters without_presolve;
  without_presolve.set_enable_presolve(false);
  std::vector<NamedSetting> settings = AllSettings();
  settings.push_back({"camera path", CameraPathSetting()});
  const struct {
    int frames;
    int seed;
    double exact_optimum;
  } kPaths[] = {{10, 0, 0.00091854122908698889}, {10, 1, 0.00036604855937129874},
                {10, 2, 0.0013333939412590442},  {11, 28, 0.0013628107815517466},
                {11, 18, 0.0026486399909926},    {30, 1, 0.00806032}};
  for (const auto& [frames, seed, exact_optimum] : kPaths) {
    const LinearProgram lp = CameraPathProgram(frames, seed);
    for (const auto& [name, parameters] : settings) {
      LPSolver solver;
      const ProblemStatus status = Solve(lp, parameters, solver);
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                           parameters.solution_check_tolerance()};
      EXPECT_EQ(PlainlyWrongClaim(lp, claim, {Truth::kOptimal, exact_optimum}), "")
          << frames << " frames, seed " << seed << ", " << name;
    }
  }
}

// Under the camera's own setting the path of 10 frames of seed 0 is solved through its dual, whose
// optimum leaves a column of endless range a gain within the rounding of its prices. The program
// solved as it is ends at a feasible point 1.3e-6 lower, within the tolerance of 1e-3 of that
// optimum, which contradicts nothing: the optimum stands.
TEST(LPSolver, ADualOptimumThatTheProgramDoesNotContradictStands) {
  const LinearProgram lp = CameraPathProgram(10, 0);
  const TrelpParameters camera = CameraPathSetting();
  LPSolver solver;
  const ProblemStatus status = Solve(lp, camera, solver);
  ASSERT_EQ(ProblemStatusName(status), "OPTIMAL");
  const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                       camera.solution_check_tolerance()};
  EXPECT_EQ(PlainlyWrongClaim(lp, claim, {Truth::kOptimal, 0.00091854122908698889}), "");
  EXPECT_EQ(OptimalityFault(lp, solver.primal_values(), solver.dual_values(), 1e-3), "");
}

// The scaling factor changes only the units of the objective: the feasible point 1.3e-6 lower
// that the program solved as it is ends at contradicts the optimum in none of them, and a
// negative factor turns the published objective round but not the program.
TEST(LPSolver, ADualOptimumStandsInAnyUnitsOfTheObjective) {
  const TrelpParameters camera = CameraPathSetting();
  LPSolver unscaled;
  ASSERT_EQ(ProblemStatusName(Solve(CameraPathProgram(10, 0), camera, unscaled)), "OPTIMAL");
  for (const double factor : {1e6, -1e6, -1.0, 1e-6}) {
    LinearProgram lp;
    lp.CopyFrom(CameraPathProgram(10, 0));
    lp.SetObjectiveScalingFactor(factor);
    LPSolver solver;
    EXPECT_EQ(ProblemStatusName(Solve(lp, camera, solver)), "OPTIMAL") << factor;
    EXPECT_NEAR(solver.objective_value(), factor * unscaled.objective_value(),
                1e-9 * std::abs(factor))
        << factor;
  }
}

NamedSetting Dualized() {
  TrelpParameters dualized;
  dualized.set_dualize(TrelpParameters::ALWAYS);
  return {"dualized", dualized};
}

INSTANTIATE_TEST_SUITE_P(LPSolver, CameraPaths,
                         testing::Values(NamedSetting{"stabiliser's", CameraPathSetting()},
                                         NamedSetting{"default", {}}, Dualized()),
                         [](const testing::TestParamInfo<NamedSetting>& info) {
                           std::string name = info.param.name;
                           name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
                           return name;
                         });

// The mean of the integers 1 to n as a program: free columns m and e_1 to e_n, the row
// e_1 + ... + e_n = 0 and the rows m + e_z = z. Its only solution is m = (n + 1) / 2 and
// e_z = z - m, integers all. With the costs z on e_z its duals are integers too: (n + 1) / 2 on
// the first row and z - (n + 1) / 2 on row z. Presolve leaves a row across all the columns, from
// which it later recovers values as long sums; each scaling factor that rounds adds an error that
// all their terms share.
LinearProgram MeanOfIntegersProgram(int n, bool with_costs) {
  LinearProgram lp;
  const int mean = lp.CreateNewVariable();
  lp.SetVariableBounds(mean, {-kInfinity, kInfinity});
  const int sum = lp.CreateNewConstraint();
  for (int z = 1; z <= n; ++z) {
    const int deviation = lp.CreateNewVariable();
    lp.SetVariableBounds(deviation, {-kInfinity, kInfinity});
    if (with_costs) lp.SetObjectiveCoefficient(deviation, z);
    lp.SetCoefficient(sum, deviation, 1.0);
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {static_cast<double>(z), static_cast<double>(z)});
    lp.SetCoefficient(row, mean, 1.0);
    lp.SetCoefficient(row, deviation, 1.0);
  }
  lp.CleanUp();
  return lp;
}

// The settings whose start already holds every free column, so that one iteration does. Without
// costs every scaling factor is 1 and the answer is exact. With them the costs are divided by the
// largest, 16383, which rounds them: the values and prices found are still the exact ones to within
// 1e-9, but the reduced cost of m, of cost 0, sums 16,383 of those prices and misses 0 by 1.6e-6,
// beyond its allowance of 1e-6, and a scaled setting calls the optimum IMPRECISE.
TEST(LPSolver, FindsTheExactMeanOfManyIntegers) {
  // 16384 rows.
  constexpr int kCount = (1 << 14) - 1;
  constexpr double kMean = (kCount + 1) / 2.0;
  TrelpParameters no_presolve;
  no_presolve.set_enable_presolve(false);
  TrelpParameters no_scaling;
  no_scaling.set_enable_scaling(false);
  TrelpParameters dualized;
  dualized.set_dualize(TrelpParameters::ALWAYS);
  const NamedSetting settings[] = {{"default", {}},
                                   {"no presolve", no_presolve},
                                   {"no scaling", no_scaling},
                                   {"dualized", dualized}};
  for (const bool with_costs : {false, true}) {
    const LinearProgram lp = MeanOfIntegersProgram(kCount, with_costs);
    for (const auto& [name, parameters] : settings) {
      const std::string label = std::string(name) + (with_costs ? ", with costs" : "");
      LPSolver solver;
      const bool costs_rounded = with_costs && parameters.enable_scaling();
      ASSERT_EQ(ProblemStatusName(Solve(lp, parameters, solver)),
                costs_rounded ? "IMPRECISE" : "OPTIMAL")
          << label;
      const DenseVector& x = solver.primal_values();
      double error = std::abs(x[0] - kMean);
      double residual = 0.0;
      double sum = 0.0;
      for (int z = 1; z <= kCount; ++z) {
        error = std::max(error, std::abs(x[z] - (z - kMean)));
        residual = std::max(residual, std::abs(x[0] + x[z] - z));
        sum += x[z];
      }
      EXPECT_LE(error, 1e-9) << label;
      EXPECT_LE(residual, 1e-9) << label;
      EXPECT_LE(std::abs(sum), 1e-6) << label;
      if (!with_costs) continue;

      const DenseVector& y = solver.dual_values();
      double dual_error = std::abs(y[0] - kMean);
      double objective = 0.0;  // The sum of z (z - mean), exact in doubles.
      for (int z = 1; z <= kCount; ++z) {
        dual_error = std::max(dual_error, std::abs(y[z] - (z - kMean)));
        objective += z * (z - kMean);
      }
      EXPECT_LE(dual_error, 1e-9) << label;
      EXPECT_EQ(solver.objective_value(), objective) << label;
    }
  }
}

// On this program the dual simplex once went round the same dozen bases for ever.
TEST(LPSolver, EndsWhereTheDualSimplexWouldCycle) {
  TrelpParameters parameters;
  parameters.set_dualize(TrelpParameters::NEVER);
  parameters.set_run_dual_simplex(true);
  parameters.set_rank_one_updates(false);
  const LinearProgram lp = CameraPathProgram(5, 3);
  LPSolver solver;
  const ProblemStatus status = Solve(lp, parameters, solver);
  EXPECT_LT(solver.iteration_count(), 100000);
  // Whether it got there, gave up or found its answer short of the default tolerance, it claims
  // no more than it has.
  if (status == ProblemStatus::OPTIMAL) {
    EXPECT_EQ(OptimalityFault(lp, solver.primal_values(), solver.dual_values(), 1e-5), "");
  } else {
    EXPECT_THAT(ProblemStatusName(status), testing::AnyOf("DUAL_FEASIBLE", "IMPRECISE"));
  }
}

// A column without entries whose cost falls without end leaves the program infeasible or
// unbounded: presolve says so, INFEASIBLE_OR_UNBOUNDED, whether its rows have a point or not, and
// a setting without presolve says which, or that the program has no optimum, each claim true.
TEST(LPSolver, CallsAProgramWithAColumnThatRunsAwayInfeasibleOrUnbounded) {
  const Bounds free = {-kInfinity, kInfinity};
  for (const double row_lower : {1.0, 3.0}) {
    // x0 + x1 >= row_lower over x0, x1 in [0, 1]: a point for 1, none for 3.
    const LinearProgram lp = MakeProgram({1.0, 0.0, 0.0}, {free, {0.0, 1.0}, {0.0, 1.0}},
                                         {{{row_lower, kInfinity}, {0.0, 1.0, 1.0}}});
    const Truth truth = {row_lower == 1.0 ? Truth::kUnbounded : Truth::kInfeasible};
    for (const auto& [name, parameters] : AllSettings()) {
      LPSolver solver;
      const ProblemStatus status = Solve(lp, parameters, solver);
      if (parameters.enable_presolve()) {
        EXPECT_EQ(ProblemStatusName(status), "INFEASIBLE_OR_UNBOUNDED") << name;
        continue;
      }
      EXPECT_THAT(ProblemStatusName(status), testing::AnyOf("PRIMAL_UNBOUNDED", "PRIMAL_INFEASIBLE",
                                                            "DUAL_INFEASIBLE", "DUAL_UNBOUNDED"))
          << name;
      const Claim claim = {status, solver.objective_value(), &solver.primal_values()};
      EXPECT_EQ(WrongClaim(lp, claim, truth), "") << name;
    }
  }
}

TEST(LPSolver, StopsAtTheIterationLimitWithoutAVerdict) {
  const PlantedProgram planted = MakePlantedProgram({200, 150}, 1);
  for (const bool dual : {false, true}) {
    TrelpParameters parameters;
    parameters.set_run_dual_simplex(dual);
    parameters.set_iteration_limit(5);
    LPSolver solver;
    const ProblemStatus status = Solve(planted.lp, parameters, solver);
    EXPECT_NE(status, ProblemStatus::OPTIMAL) << dual;
    EXPECT_LE(solver.iteration_count(), 5) << dual;
    EXPECT_EQ(Size(solver.primal_values()), planted.lp.num_cols());
  }
}

// The dual that presolve takes of this program proves it infeasible on costs that the dual's own
// steps rounded, and the program is then solved again as it is: each attempt counts against the
// one limit.
TEST(LPSolver, TheIterationLimitHoldsForAllTheAttemptsOfASolve) {
  const LinearProgram lp = ReadSmallPrograms(R"(## checked_again
max setting=0 offset=0
  x0: cost -8 in [-3, -2]
  x1: cost -3 in [0, inf]
  x2: cost -4 in [-inf, inf]
  x3: cost 4 in [-inf, 9]
  x4: cost -9 in [-3, 5]
  x5: cost 5 in [-inf, 4]
  r0: -9 <= [-6, 1, 0, 8, -6, -2] <= 4
  r1: 1 <= [8, 0, 3, 2, 2, 4] <= inf
  r2: -9 <= [-5, 9, -7, 0, 0, -9] <= -1
  r3: 1 <= [0, -4, -8, 1, 2, -4] <= inf
  r4: -7 <= [-6, 3, 1, 3, 0, 0] <= inf
  r5: -9 <= [0, 0, 0, -8, -8, -6] <= 3
)")[0]
                               .lp;
  for (const NamedSetting& setting : AllSettings()) {
    for (int limit = 1; limit <= 12; ++limit) {
      TrelpParameters parameters = setting.parameters;
      parameters.set_iteration_limit(limit);
      LPSolver solver;
      Solve(lp, parameters, solver);
      EXPECT_LE(solver.iteration_count(), limit) << setting.name;
    }
  }
}

TEST(LPSolver, AnOverTimeLimitSkipsTheSimplex) {
  const PlantedProgram planted = MakePlantedProgram({200, 150}, 2);
  TrelpParameters no_time;
  no_time.set_time_limit_seconds(0.0);
  TrelpParameters no_work;
  no_work.set_work_limit(0.0);
  for (const TrelpParameters& parameters : {no_time, no_work}) {
    LPSolver solver;
    EXPECT_EQ(Solve(planted.lp, parameters, solver), ProblemStatus::INIT);
    EXPECT_EQ(solver.iteration_count(), 0);
  }

  const std::atomic<bool> interrupted{true};
  LPSolver solver;
  EXPECT_EQ(Solve(planted.lp, TrelpParameters(), solver, &interrupted), ProblemStatus::INIT);
}

TEST(LPSolver, RefusesProgramsThatAreNotCleanOrNotValid) {
  LinearProgram unclean = MakeProgram({1, 1}, {{0, 1}, {0, 1}}, {{{1, 2}, {1, 1}}});
  unclean.SetCoefficient(0, 1, 0.0);
  LinearProgram nan_cost = MakeProgram({1, NAN}, {{0, 1}, {0, 1}}, {{{1, 2}, {1, 1}}});
  for (const LinearProgram* lp : {&unclean, &nan_cost}) {
    LPSolver solver;
    EXPECT_EQ(Solve(*lp, TrelpParameters(), solver), ProblemStatus::INVALID_PROBLEM);
    EXPECT_EQ(solver.primal_values(), DenseVector(2, 0.0));
    EXPECT_EQ(solver.dual_values(), DenseVector(1, 0.0));
  }
  LPSolver solver;
  EXPECT_EQ(solver.SolveWithTimeLimit(unclean, nullptr), ProblemStatus::ABNORMAL);
}

// With the values kept as the simplex left them, the checks are all that stands between an answer
// and OPTIMAL.
TEST(LPSolver, ReportsWhetherTheOptimumIsUnique) {
  // min x + y over x + y >= 1 has a whole edge of optima; min x + 2y has one vertex.
  const LinearProgram edge = MakeProgram({1, 1}, {{0, 5}, {0, 5}}, {{{1, kInfinity}, {1, 1}}});
  const LinearProgram vertex = MakeProgram({1, 2}, {{0, 5}, {0, 5}}, {{{1, kInfinity}, {1, 1}}});
  LPSolver solver;
  ASSERT_EQ(Solve(edge, TrelpParameters(), solver), ProblemStatus::OPTIMAL);
  EXPECT_TRUE(solver.may_have_multiple_solutions());
  ASSERT_EQ(Solve(vertex, TrelpParameters(), solver), ProblemStatus::OPTIMAL);
  EXPECT_FALSE(solver.may_have_multiple_solutions());
  EXPECT_EQ(solver.num_solves(), 2);
}

}  // namespace
}  // namespace optimization::trelp
