// Each step on a program made for it: the step must fire, and its postsolve must turn an optimum
// of what it leaves into an optimum of what it was given, duals included.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "pictor/lp/data/norms.h"
#include "pictor/lp/driver/lp_solver.h"
#include "pictor/lp/driver/solution_checks.h"
#include "pictor/lp/presolve/doubleton_equality_row.h"
#include "pictor/lp/presolve/doubleton_free_column.h"
#include "pictor/lp/presolve/dualizer.h"
#include "pictor/lp/presolve/forcing_constraint.h"
#include "pictor/lp/presolve/implied_free.h"
#include "pictor/lp/presolve/main_lp_preprocessor.h"
#include "pictor/lp/presolve/normal_form.h"
#include "pictor/lp/presolve/proportional_column.h"
#include "pictor/lp/presolve/proportional_row.h"
#include "pictor/lp/presolve/singleton.h"
#include "pictor/lp/presolve/singleton_record.h"
#include "pictor/lp/presolve/substitution.h"
#include "pictor/lp/presolve/trivial_parts.h"
#include "pictor/lp/presolve/unconstrained_variable.h"
#include "tests/support/lp/claims.h"
#include "tests/support/lp/oracles.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"

namespace optimization::trelp {
namespace {

constexpr double kInf = kInfinity;

LinearProgram Maximizing(LinearProgram lp) {
  lp.SetMaximization(true);
  return lp;
}

struct StepCase {
  const char* name;
  std::function<std::unique_ptr<Preprocessor>()> make;
  LinearProgram lp;
};

template <typename Step>
std::function<std::unique_ptr<Preprocessor>()> Make() {
  return [] { return std::make_unique<Step>(); };
}

std::vector<StepCase> Cases() {
  return {
      {"shift bounds", Make<ShiftVariableBoundsPreprocessor>(),
       MakeProgram({1, -1, 1}, {{5, kInf}, {-kInf, -3}, {2, 7}}, {{{3, 10}, {1, 1, 1}}})},
      {"fixed column", Make<FixedVariablePreprocessor>(),
       Maximizing(MakeProgram({0, 1}, {{2, 2}, {0, 4}}, {{{-kInf, 5}, {1, 1}}}))},
      {"empty column", Make<EmptyColumnPreprocessor>(),
       MakeProgram({1, 1}, {{1, 4}, {0, kInf}}, {{{1, kInf}, {0, 1}}})},
      {"empty row", Make<EmptyConstraintPreprocessor>(),
       MakeProgram({1, 1}, {{0, 4}, {0, 4}}, {{{-1, 1}, {0, 0}}, {{1, kInf}, {1, 1}}})},
      {"free row", Make<FreeConstraintPreprocessor>(),
       MakeProgram({1, 2}, {{0, 4}, {0, 4}}, {{{-kInf, kInf}, {1, -1}}, {{1, kInf}, {1, 1}}})},
      {"unconstrained column", Make<UnconstrainedVariablePreprocessor>(),
       MakeProgram({-1, 1}, {{0, 3}, {0, 4}}, {{{1, kInf}, {1, 1}}})},
      {"forcing row", Make<ForcingAndImpliedFreeConstraintPreprocessor>(),
       MakeProgram({-1, -1, 1}, {{0, 1}, {0, 1}, {0, 5}},
                   {{{-kInf, 0}, {1, 1, 0}}, {{2, kInf}, {1, 0, 1}}})},
      {"proportional rows", Make<ProportionalRowPreprocessor>(),
       Maximizing(MakeProgram({1, 1}, {{0, 5}, {0, 5}},
                              {{{-kInf, 4}, {1, 2}}, {{2, 6}, {2, 4}}, {{-3, kInf}, {-1, -2}}}))},
      {"proportional columns", Make<ProportionalColumnPreprocessor>(),
       MakeProgram({1, 1, 3}, {{0, 5}, {0, 5}, {0, 5}}, {{{7, kInf}, {1, 1, 1}}})},
      {"negative singleton column", Make<SingletonColumnSignPreprocessor>(),
       MakeProgram({1, 1}, {{1, 3}, {0, 5}}, {{{-kInf, -3}, {-2, 1}}})},
      {"scaling", Make<ScalingPreprocessor>(),
       MakeProgram({1000, 0.001}, {{0, kInf}, {0, kInf}},
                   {{{1, kInf}, {1000, 0.001}}, {{-kInf, 5}, {0.002, 3000}}})},
      {"singleton row and column", Make<SingletonPreprocessor>(),
       Maximizing(MakeProgram({1, 0, 1}, {{0, 10}, {0, 1}, {0, 2}},
                              {{{-kInf, 6}, {2, 0, 0}}, {{-kInf, 4}, {1, 1, 1}}}))},
      {"doubleton equality", Make<DoubletonEqualityRowPreprocessor>(),
       MakeProgram({1, 1, 1}, {{0, 10}, {0, 10}, {0, 10}},
                   {{{4, 4}, {1, 2, 0}}, {{3, kInf}, {1, 0, 1}}, {{1, kInf}, {0, 1, 1}}})},
      {"implied free column", Make<ImpliedFreePreprocessor>(),
       MakeProgram({1, 1, -1}, {{0, 10}, {2, 3}, {0, 4}},
                   {{{0, 0}, {1, -1, 0}}, {{-kInf, 6}, {1, 1, 1}}})},
      {"doubleton free column", Make<DoubletonFreeColumnPreprocessor>(),
       MakeProgram({0, 1, 2}, {{-kInf, kInf}, {0, 5}, {0, 5}},
                   {{{2, 2}, {1, 1, 0}}, {{-kInf, 1}, {1, 0, -1}}})},
      {"dual", Make<DualizerPreprocessor>(),
       MakeProgram({1, 2}, {{0, 5}, {-1, kInf}},
                   {{{1, 3}, {1, 1}}, {{-kInf, 4}, {1, -1}}, {{0, 0}, {1, -2}}, {{0, 8}, {2, 1}}})},
  };
}

SolutionRecord SolveWithoutPresolve(const LinearProgram& lp) {
  TrelpParameters parameters;
  parameters.set_enable_presolve(false);
  LPSolver solver;
  solver.SetParameters(parameters);
  TimeLimit time_limit;
  SolutionRecord solution(lp.num_rows(), lp.num_cols());
  solution.status = solver.SolveWithTimeLimit(lp, &time_limit);
  solution.primal_values = solver.primal_values();
  solution.dual_values = solver.dual_values();
  solution.variable_statuses = solver.variable_statuses();
  solution.constraint_statuses = solver.constraint_statuses();
  return solution;
}

// The objective takes the shift of the shifted columns as one compensated sum over them alone: the
// zero terms of the other columns would fold the compensation in, and round otherwise.
TEST(PresolveSteps, ShiftedBoundsMoveTheObjectiveByTheShiftedColumnsAlone) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  int differing = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    LinearProgram lp;
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {-kInf, kInf});
    CompensatedSum shifted_only;
    CompensatedSum all_columns;
    for (int col = 0; col < 8; ++col) {
      lp.CreateNewVariable();
      const bool shifted = uniform(random) < 0.5;
      const double bound = shifted ? 1.0 + uniform(random) * 1e3 : 0.0;
      const double cost = uniform(random) * (uniform(random) < 0.5 ? 1.0 : 1e-9);
      lp.SetVariableBounds(col, {bound, kInf});
      lp.SetObjectiveCoefficient(col, cost);
      lp.SetCoefficient(row, col, 1.0);
      if (shifted) shifted_only.Add(cost * bound);
      all_columns.Add(cost * bound);
    }
    if (shifted_only.value() == all_columns.value()) continue;
    ++differing;
    ShiftVariableBoundsPreprocessor step;
    TimeLimit time_limit;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(lp.objective_offset(), shifted_only.value()) << "trial " << trial;
  }
  EXPECT_GT(differing, 0);
}

TEST(PresolveSteps, EachStepFiresAndItsPostsolveRecoversAnOptimum) {
  for (const StepCase& step_case : Cases()) {
    const Verdict verdict = EnumerateVertices(step_case.lp);
    ASSERT_EQ(verdict.kind, Verdict::kOptimal) << step_case.name;
    TrelpParameters parameters;
    parameters.set_dualize(TrelpParameters::ALWAYS);

    LinearProgram reduced;
    reduced.CopyFrom(step_case.lp);
    const std::unique_ptr<Preprocessor> step = step_case.make();
    step->SetParameters(parameters);
    TimeLimit time_limit;
    ASSERT_TRUE(step->Run(&reduced, &time_limit)) << step_case.name;
    ASSERT_EQ(step->status(), ProblemStatus::INIT) << step_case.name;

    SolutionRecord solution = SolveWithoutPresolve(reduced);
    ASSERT_EQ(solution.status, ProblemStatus::OPTIMAL) << step_case.name;
    step->Postsolve(&solution);

    const LinearProgram& lp = step_case.lp;
    ASSERT_EQ(Size(solution.primal_values), lp.num_cols()) << step_case.name;
    double objective = lp.objective_offset();
    for (int col = 0; col < lp.num_cols(); ++col)
      objective += lp.Cost(col) * solution.primal_values[col];
    EXPECT_NEAR(objective, verdict.optimum, 1e-9) << step_case.name;
    EXPECT_EQ(OptimalityFault(lp, solution.primal_values, solution.dual_values, 1e-9), "")
        << step_case.name;
  }
}

// The chain of steps together, on every case.
TEST(PresolveSteps, TheWholeChainRecoversAnOptimum) {
  for (const StepCase& step_case : Cases()) {
    for (const auto dualize : {TrelpParameters::NEVER, TrelpParameters::ALWAYS}) {
      TrelpParameters parameters;
      parameters.set_dualize(dualize);
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      ASSERT_EQ(solver.SolveWithTimeLimit(step_case.lp, &time_limit), ProblemStatus::OPTIMAL)
          << step_case.name;
      EXPECT_NEAR(solver.objective_value(), EnumerateVertices(step_case.lp).optimum, 1e-9)
          << step_case.name;
      EXPECT_EQ(OptimalityFault(step_case.lp, solver.primal_values(), solver.dual_values(), 1e-9),
                "")
          << step_case.name;
    }
  }
}

struct Decided {
  const char* name;
  std::function<std::unique_ptr<Preprocessor>()> make;
  LinearProgram lp;
  ProblemStatus status;
};

TEST(PresolveSteps, StepsThatProveThereIsNoOptimumSaySo) {
  const Decided cases[] = {
      {"empty row out of reach", Make<EmptyConstraintPreprocessor>(),
       MakeProgram({1}, {{0, 1}}, {{{0.1, 5}, {0}}}), ProblemStatus::PRIMAL_INFEASIBLE},
      {"empty column that falls for ever", Make<EmptyColumnPreprocessor>(),
       MakeProgram({1, 1}, {{-kInf, 1}, {0, 1}}, {{{0, 1}, {0, 1}}}),
       ProblemStatus::INFEASIBLE_OR_UNBOUNDED},
      {"singleton row out of reach", Make<SingletonPreprocessor>(),
       MakeProgram({1, 1}, {{0, 10}, {0, 1}}, {{{30, kInf}, {2, 0}}, {{-kInf, 100}, {1, 1}}}),
       ProblemStatus::PRIMAL_INFEASIBLE},
      {"row beyond its columns' reach", Make<ForcingAndImpliedFreeConstraintPreprocessor>(),
       MakeProgram({1, 1}, {{0, 1}, {0, 1}}, {{{3, kInf}, {1, 1}}}),
       ProblemStatus::PRIMAL_INFEASIBLE},
  };
  for (const Decided& decided : cases) {
    LinearProgram lp;
    lp.CopyFrom(decided.lp);
    const std::unique_ptr<Preprocessor> step = decided.make();
    TimeLimit time_limit;
    step->Run(&lp, &time_limit);
    EXPECT_EQ(step->status(), decided.status) << decided.name;
  }
}

// Steps whose arithmetic goes past the doubles: a bound carried past them would be lost, and a sum
// past them could be on either side of a row's bound. The step decides nothing, and presolve gives
// up rather than solve a program that lost a bound.
TEST(PresolveSteps, NumbersPastTheDoublesDecideNothing) {
  constexpr double kHuge = 1.5e308;
  const struct {
    StepCase step_case;
    Truth truth;
  } cases[] = {
      // x1 <= 2.5e8 through a row whose lower bound of -1e308 the shift takes to -2e308.
      {{"shift", Make<ShiftVariableBoundsPreprocessor>(),
        Maximizing(MakeProgram({0, 1}, {{1e300, 1.5e300}, {-kInf, kInf}},
                               {{{-1e308, kInf}, {1e8, -1e300}}}))},
       {Truth::kOptimal, 2.5e8}},
      // The singleton column x1 takes 1e600 out of the row's lower bound; x0 then seems endless.
      {{"singleton column", Make<SingletonPreprocessor>(),
        Maximizing(MakeProgram({3e38, 4}, {{-1e300, kInf}, {-1e300, kInf}},
                               {{{-1e18, 0.25}, {-1, -1e300}}}))},
       {Truth::kOptimal, kInf}},
      // The upper end of the row's activity is -1.5e308, which -1.5e308 - 1.5e308 + 1.5e308 in
      // doubles takes below its lower bound.
      {{"forcing row", Make<ForcingAndImpliedFreeConstraintPreprocessor>(),
        MakeProgram({1, 1, 1}, {{-1.7e308, -kHuge}, {-1.7e308, -kHuge}, {0, kHuge}},
                    {{{-1.6e308, kInf}, {1, 1, 1}}})},
       {Truth::kOptimal, -1.6e308}},
  };
  for (const auto& [step_case, truth] : cases) {
    LinearProgram lp;
    lp.CopyFrom(step_case.lp);
    const std::unique_ptr<Preprocessor> step = step_case.make();
    TimeLimit time_limit;
    step->Run(&lp, &time_limit);
    EXPECT_TRUE(step->status() == ProblemStatus::INIT || step->status() == ProblemStatus::ABNORMAL)
        << step_case.name << ": " << ProblemStatusName(step->status());

    LPSolver solver;
    const ProblemStatus status = solver.SolveWithTimeLimit(step_case.lp, &time_limit);
    EXPECT_EQ(WrongClaim(step_case.lp, {status, solver.objective_value(), &solver.primal_values()},
                         truth),
              "")
        << step_case.name;
  }
}

// Beside the largest double, the tolerance of a comparison overflows: an endless end of a row's
// room must still not pass for one at most that bound. Here the singleton x1 frees r0, which then
// leaves x0 to rise to its own bound.
TEST(PresolveSteps, ABoundAtTheLargestDoubleIsNoEndlessOne) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  EXPECT_FALSE(LessOrEqualWithinTolerance(kInf, kLargest, 1e-9));
  EXPECT_TRUE(LessOrEqualWithinTolerance(-kInf, kLargest, 1e-9));
  EXPECT_TRUE(LessOrEqualWithinTolerance(kLargest, kLargest, 1e-9));
  EXPECT_TRUE(LessOrEqualWithinTolerance(std::nextafter(kLargest, 0.0), kLargest, 1e-9));

  const LinearProgram given =
      Maximizing(MakeProgram({1, 0}, {{0, kLargest}, {-kInf, kInf}}, {{{0, 0}, {1, -1}}}));
  LinearProgram lp;
  lp.CopyFrom(given);
  SingletonPreprocessor step;
  TimeLimit time_limit;
  EXPECT_TRUE(step.Run(&lp, &time_limit));
  EXPECT_EQ(ProblemStatusName(step.status()), "INIT");

  LPSolver solver;
  const ProblemStatus status = solver.SolveWithTimeLimit(given, &time_limit);
  EXPECT_EQ(WrongClaim(given, {status, solver.objective_value(), &solver.primal_values()},
                       {Truth::kOptimal, kLargest}),
            "");
}

// Cancelling costs in earlier steps leaves residues of the order of a rounding error beside the
// program's largest cost, which tell nothing of the way a column would go. Such a cost on a column
// of endless range proves no unboundedness; nor, taken for exact, does the program have an optimum:
// the step decides nothing.
TEST(PresolveSteps, ACostWithinRoundingOfZeroDecidesNothing) {
  constexpr double kResidue = 3e-14;
  const StepCase cases[] = {
      {"empty column", Make<EmptyColumnPreprocessor>(),
       MakeProgram({kResidue, 1}, {{-kInf, 1}, {0, 1}}, {{{0, 1}, {0, 1}}})},
      {"singleton column", Make<SingletonPreprocessor>(),
       MakeProgram({kResidue, 1}, {{-kInf, kInf}, {0, 1}}, {{{-kInf, 2}, {1, 1}}})},
      {"unconstrained column", Make<UnconstrainedVariablePreprocessor>(),
       MakeProgram({kResidue, 1}, {{-kInf, kInf}, {0, 1}},
                   {{{-kInf, 2}, {1, 1}}, {{-kInf, 3}, {1, -1}}})},
  };
  for (const StepCase& step_case : cases) {
    LinearProgram lp;
    lp.CopyFrom(step_case.lp);
    const std::unique_ptr<Preprocessor> step = step_case.make();
    TimeLimit time_limit;
    step->Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step->status()), "ABNORMAL") << step_case.name;

    // Once other steps have removed the larger cost, the tiny one is all there is, and shows the
    // program unbounded, as it exactly is: the whole of presolve, or the program as given solved
    // again without it, says so.
    LPSolver solver;
    const ProblemStatus status = solver.SolveWithTimeLimit(step_case.lp, &time_limit);
    EXPECT_EQ(WrongClaim(step_case.lp, {status, solver.objective_value(), &solver.primal_values()},
                         {Truth::kUnbounded}),
              "")
        << step_case.name;
    EXPECT_TRUE(status == ProblemStatus::PRIMAL_UNBOUNDED ||
                status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED)
        << step_case.name << ": " << ProblemStatusName(status);
  }
}

// Columns with large factors have small unit costs: 1e-10 apart is then a cost of 1 against one of
// 0, and merging them would give the bounded column's gain to the unbounded one.
TEST(PresolveSteps, ProportionalColumnsOfDifferentCostsStayApart) {
  const LinearProgram given = MakeProgram(
      {-1, 0}, {{0, 1}, {0, kInf}}, {{{1, kInf}, {1e10, 1e10}}, {{-kInf, 1e12}, {2e10, 2e10}}});
  LinearProgram lp;
  lp.CopyFrom(given);
  ProportionalColumnPreprocessor step;
  TimeLimit time_limit;
  step.Run(&lp, &time_limit);
  EXPECT_EQ(lp.num_cols(), 2);

  LPSolver solver;
  EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(given, &time_limit)), "OPTIMAL");
  EXPECT_NEAR(solver.objective_value(), -1.0, 1e-9);
}

// Small programs, each made for one step, and what the step leaves of them.
TEST(PresolveSteps, SmallCasesOfTheSimpleSteps) {
  TimeLimit time_limit;
  // Shifting: [5, inf] by 5, [-inf, -3] by -3, [2, 7] by 2, [-1, 4] not at all.
  {
    LinearProgram lp = MakeProgram({0, 0, 0, 0}, {{5, kInf}, {-kInf, -3}, {2, 7}, {-1, 4}},
                                   {{{-kInf, 100}, {1, 1, 1, 1}}});
    ShiftVariableBoundsPreprocessor step;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    const Bounds expected[] = {{0, kInf}, {-kInf, 0}, {0, 5}, {-1, 4}};
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(lp.VariableBounds(col).lower, expected[col].lower) << col;
      EXPECT_EQ(lp.VariableBounds(col).upper, expected[col].upper) << col;
    }
    EXPECT_EQ(lp.ConstraintBounds(0).upper, 100 - (5 - 3 + 2));
  }
  // An empty column driven to an endless bound.
  {
    LinearProgram lp = MakeProgram({1, 0}, {{-kInf, 0}, {0, 1}}, {{{-kInf, 1}, {0, 1}}});
    EmptyColumnPreprocessor step;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), "INFEASIBLE_OR_UNBOUNDED");
  }
  // Empty rows: [1e-7, 5] holds 0 within the tolerance, [0.1, 5] does not.
  for (const auto& [lower, status] : {std::pair{1e-7, "INIT"}, {0.1, "PRIMAL_INFEASIBLE"}}) {
    LinearProgram lp = MakeProgram({1}, {{0, 1}}, {{{lower, 5}, {0}}, {{-kInf, 1}, {1}}});
    EmptyConstraintPreprocessor step;
    const bool changed = step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), status) << lower;
    if (step.status() == ProblemStatus::INIT) {
      EXPECT_TRUE(changed);
      EXPECT_EQ(lp.num_rows(), 1);
    }
  }
  // x + y <= 0 over [0, 1] forces both to 0; x + y <= 5 over the same is free.
  {
    LinearProgram lp = MakeProgram({1, 1}, {{0, 1}, {0, 1}}, {{{-kInf, 0}, {1, 1}}});
    ForcingAndImpliedFreeConstraintPreprocessor step;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(lp.num_cols(), 0);
    EXPECT_EQ(lp.num_rows(), 0);
    LinearProgram loose = MakeProgram({1, 1}, {{0, 1}, {0, 1}}, {{{-kInf, 5}, {1, 1}}});
    ForcingAndImpliedFreeConstraintPreprocessor loose_step;
    loose_step.Run(&loose, &time_limit);
    EXPECT_TRUE(loose.ConstraintBounds(0).IsFree());
  }
  // -2 x over [1, 3] becomes 2 x' over [-3, -1]; x' = -2 gives back x = 2.
  {
    LinearProgram lp = MakeProgram({1}, {{1, 3}}, {{{-kInf, 10}, {-2}}});
    SingletonColumnSignPreprocessor step;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(lp.Column(0)[0].coefficient, 2.0);
    EXPECT_EQ(lp.VariableBounds(0).lower, -3.0);
    EXPECT_EQ(lp.VariableBounds(0).upper, -1.0);
    SolutionRecord solution(1, 1);
    solution.SetColumn(0, -2.0, VariableStatus::BASIC);
    step.Postsolve(&solution);
    EXPECT_EQ(solution.primal_values[0], 2.0);
  }
}

// An empty column without a cost rests on its upper bound, else on its lower one, else at 0. Only
// an upper bound so large that its rounding passes the feasibility tolerance gives way to a lower
// bound nearer to zero.
TEST(PresolveSteps, AnEmptyColumnWithoutCostRestsOnItsUpperBound) {
  const struct {
    Bounds bounds;
    double value;
    VariableStatus status;
  } cases[] = {
      {{0, 10}, 10, VariableStatus::AT_UPPER_BOUND},
      {{-3, 10}, 10, VariableStatus::AT_UPPER_BOUND},
      {{-10, 3}, 3, VariableStatus::AT_UPPER_BOUND},
      {{0, 1e9}, 1e9, VariableStatus::AT_UPPER_BOUND},
      {{2, kInf}, 2, VariableStatus::AT_LOWER_BOUND},
      {{-kInf, -4}, -4, VariableStatus::AT_UPPER_BOUND},
      {{-kInf, 1e18}, 1e18, VariableStatus::AT_UPPER_BOUND},
      {{-kInf, kInf}, 0, VariableStatus::FREE},
      {{-1e8, 1e18}, -1e8, VariableStatus::AT_LOWER_BOUND},
      {{0, 1e10}, 0, VariableStatus::AT_LOWER_BOUND},
  };
  for (const auto& [bounds, value, status] : cases) {
    const std::string name = std::to_string(bounds.lower) + ", " + std::to_string(bounds.upper);
    LinearProgram lp = MakeProgram({0, 1}, {bounds, {0, 1}}, {{{-kInf, 1}, {0, 1}}});
    EmptyColumnPreprocessor step;
    TimeLimit time_limit;
    ASSERT_TRUE(step.Run(&lp, &time_limit)) << name;
    ASSERT_EQ(lp.num_cols(), 1) << name;
    SolutionRecord solution(1, 1);
    solution.SetColumn(0, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetRow(0, 0.0, ConstraintStatus::BASIC);
    step.Postsolve(&solution);
    ASSERT_EQ(Size(solution.primal_values), 2) << name;
    EXPECT_EQ(solution.primal_values[0], value) << name;
    EXPECT_EQ(VariableStatusName(solution.variable_statuses[0]), VariableStatusName(status))
        << name;
  }
}

// x0 + x1 <= 1 at the optimum, x0 free, x1 in [-1e8, u]. Presolve moves x0's cost onto x1 along
// the row, which leaves x1 empty and without a cost, and works out x0 from the row's bound less
// x1's term in postsolve. Beside x1 = 1e15 that loses 0.125 of the row, beside 1e18 all of it,
// and the postsolved point is no optimum; from x1 = -1e8 it is exact. A bound of 1e6 is kept.
TEST(PresolveSteps, AColumnWorkedOutBesideAHugeBoundOfAnEmptyOneMeetsItsRow) {
  for (const auto& [setting, parameters] :
       {std::pair{"default", TrelpParameters()}, {"camera path", CameraPathSetting()}}) {
    for (const double upper : {1e6, 1e15, 1e18}) {
      LinearProgram lp =
          MakeProgram({-1e8, -1e8}, {{-kInf, kInf}, {-1e8, upper}}, {{{-1e8, 3}, {-1e8, -1e8}}});
      lp.SetObjectiveOffset(-1);
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
      EXPECT_EQ(ProblemStatusName(status), "OPTIMAL") << setting << ", " << upper;
      EXPECT_NEAR(solver.objective_value(), -100000001.0, 1e-6) << setting << ", " << upper;
    }
  }
}

// The same program with x0 + a x1 <= 0.3 and x1 in [-1, u]: x0 is worked out beside a x1, whose
// rounding is that of the term, not of u alone. An entry of 1e4 beside u = 1e9 misses the row
// by 8e-4 at both settings' tolerances, so x1 rests at -1; where every term of the program stays
// well within the tolerance, x1 rests on its upper bound.
TEST(PresolveSteps, AColumnWorkedOutBesideALargeTermOfAnEmptyOneMeetsItsRow) {
  const struct {
    double entry;
    double upper;
    double x1;
  } cases[] = {
      {1e4, 1e9, -1}, {1e6, 1e9, -1}, {1e7, 1e9, -1}, {1, 1e9, 1e9}, {1e3, 10, 10},
  };
  for (const auto& [setting, parameters] :
       {std::pair{"default", TrelpParameters()}, {"camera path", CameraPathSetting()}}) {
    for (const auto& [entry, upper, x1] : cases) {
      const std::string name =
          std::string(setting) + ", " + std::to_string(entry) + ", " + std::to_string(upper);
      LinearProgram lp =
          MakeProgram({-1, -entry}, {{-kInf, kInf}, {-1, upper}}, {{{-kInf, 0.3}, {1, entry}}});
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit;
      const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
      EXPECT_EQ(ProblemStatusName(status), "OPTIMAL") << name;
      EXPECT_NEAR(solver.objective_value(), -0.3, 1e-6) << name;
      ASSERT_EQ(Size(solver.primal_values()), 2) << name;
      EXPECT_EQ(solver.primal_values()[1], x1) << name;
    }
  }
}

// Two equal columns on [0, 5] merge into the first on [0, 10]. A merged value is handed back from
// the bound it lies nearer, the first column taking what it can: 7 lies 3 below 10, so the first
// comes down 3 from its upper bound and the second stays at its own; 3 lies 3 above 0, which the
// first column takes from its lower bound, and the second stays at its lower bound.
TEST(PresolveSteps, MergedEqualColumnsShareTheirValueFromTheNearerBound) {
  const LinearProgram given = MakeProgram({1, 1}, {{0, 5}, {0, 5}}, {{{-kInf, 100}, {1, 1}}});
  LinearProgram lp;
  lp.CopyFrom(given);
  ProportionalColumnPreprocessor step;
  TimeLimit time_limit;
  ASSERT_TRUE(step.Run(&lp, &time_limit));
  ASSERT_EQ(lp.num_cols(), 1);
  EXPECT_EQ(lp.VariableBounds(0).lower, 0.0);
  EXPECT_EQ(lp.VariableBounds(0).upper, 10.0);
  struct Case {
    double merged;
    double first;
    double second;
    VariableStatus second_status;
  };
  for (const Case& share : {Case{7.0, 2.0, 5.0, VariableStatus::AT_UPPER_BOUND},
                            Case{3.0, 3.0, 0.0, VariableStatus::AT_LOWER_BOUND}}) {
    SolutionRecord solution(1, 1);
    solution.SetColumn(0, share.merged, VariableStatus::BASIC);
    solution.SetRow(0, 0.0, ConstraintStatus::BASIC);
    step.Postsolve(&solution);
    ASSERT_EQ(solution.primal_values.size(), 2u);
    EXPECT_EQ(solution.primal_values[0], share.first) << share.merged;
    EXPECT_EQ(solution.variable_statuses[0], VariableStatus::BASIC) << share.merged;
    EXPECT_EQ(solution.primal_values[1], share.second) << share.merged;
    EXPECT_EQ(solution.variable_statuses[1], share.second_status) << share.merged;
  }
}

// Two free columns a multiple of each other at different costs make a ray along which the
// objective falls for ever: x0 less t and x1 more t / 2. Where the second column is that multiple
// only to within the tolerance, the ray moves r1 by 5e-13 t, and r1 stops it if it has an upper
// bound: the program then has an optimum, far out.
// Merged columns widen the target's bounds from its own, and the target is shifted after: x0 in
// [1, 2] takes in x1 in [0, 2e-16] as 2 + 2e-16, which is 2, and comes to [0, 1] once shifted by
// 1; shifting first would give 1 + 2e-16, a bound one unit in the last place above 1.
TEST(PresolveSteps, MergedColumnsWidenTheTargetBeforeItIsShifted) {
  LinearProgram lp = MakeProgram({1, 1}, {{1, 2}, {0, 2e-16}}, {{{-kInf, 10}, {1, 1}}});
  ProportionalColumnPreprocessor step;
  TimeLimit time_limit;
  ASSERT_TRUE(step.Run(&lp, &time_limit));
  ASSERT_EQ(lp.num_cols(), 1);
  EXPECT_EQ(lp.VariableBounds(0).lower, 0.0);
  EXPECT_EQ(lp.VariableBounds(0).upper, 1.0);
  EXPECT_EQ(lp.ConstraintBounds(0).upper, 9.0);
}

// Two equal columns, x0 in [0, inf] and x1 free, merge into a free column. Its value goes whole to
// the first that can move that way, basic or not as the merged column was; 0 needs no direction.
TEST(PresolveSteps, AMergedFreeColumnHandsItsWholeValueToOneMember) {
  const LinearProgram given =
      MakeProgram({1, 1}, {{0, kInf}, {-kInf, kInf}}, {{{-10, 10}, {1, 1}}});
  LinearProgram lp;
  lp.CopyFrom(given);
  ProportionalColumnPreprocessor step;
  TimeLimit time_limit;
  ASSERT_TRUE(step.Run(&lp, &time_limit));
  ASSERT_EQ(lp.num_cols(), 1);
  ASSERT_TRUE(lp.VariableBounds(0).IsFree());
  constexpr auto B = VariableStatus::BASIC;
  constexpr auto F = VariableStatus::FREE;
  constexpr auto L = VariableStatus::AT_LOWER_BOUND;
  const struct {
    double merged;
    VariableStatus status;
    double values[2];
    VariableStatus statuses[2];
  } cases[] = {
      {3, B, {3, 0}, {B, F}},   {-3, B, {0, -3}, {L, B}}, {3, F, {3, 0}, {F, F}},
      {-3, F, {0, -3}, {L, F}}, {0, B, {0, 0}, {B, F}},   {0, F, {0, 0}, {L, F}},
  };
  for (const auto& share : cases) {
    SolutionRecord solution(1, 1);
    solution.SetColumn(0, share.merged, share.status);
    solution.SetRow(0, 0.0, ConstraintStatus::BASIC);
    step.Postsolve(&solution);
    ASSERT_EQ(solution.primal_values.size(), 2u);
    for (int col = 0; col < 2; ++col) {
      EXPECT_EQ(solution.primal_values[col], share.values[col]) << share.merged << ", " << col;
      EXPECT_EQ(solution.variable_statuses[col], share.statuses[col])
          << share.merged << ", " << col;
    }
  }
}

TEST(PresolveSteps, ProportionalFreeColumnsOfDifferentCostsAreUnboundedOnlyAlongAFreeRay) {
  const struct {
    double entry;
    Bounds r1;
    const char* status;
  } kCases[] = {
      {4, {-kInf, 10}, "INFEASIBLE_OR_UNBOUNDED"},
      {4.000000000001, {-kInf, 10}, "ABNORMAL"},
      {4.000000000001, {-10, kInf}, "INFEASIBLE_OR_UNBOUNDED"},
      {3.999999999999, {-kInf, 10}, "INFEASIBLE_OR_UNBOUNDED"},
  };
  for (const auto& [entry, r1, status] : kCases) {
    LinearProgram lp =
        MakeProgram({1, 1}, {{-kInf, kInf}, {-kInf, kInf}}, {{{-5, 5}, {1, 2}}, {r1, {2, entry}}});
    ProportionalColumnPreprocessor step;
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), status) << entry << " " << r1.lower;
  }
}

// Columns merged at unit costs, or entries, that are a multiple of each other only to within the
// tolerance leave the merged column the target's: over a member's endless range the difference
// adds up without end. A ray of the program left (2 a unit where the member's own cost is
// 2 + 2e-10) is then no proof, nor is any claim of rows moved by 3e-15 a unit of the member.
// Exactly the same multiple, or a member's finite range, keeps them.
TEST(PresolveSteps, ColumnsMergedAtInexactMultiplesOverAnEndlessRangeLeaveNoProof) {
  const struct {
    double cost;
    double entry;
    double upper;
    bool doubtful_ray;
    bool endless_change;
  } kCases[] = {{2.0, 3.0, kInf, false, false},
                {2.0 + 2e-10, 3.0, kInf, true, false},
                {2.0, 3.0 + 3e-15, kInf, false, true},
                {2.0 + 2e-10, 3.0 + 3e-15, 5.0, false, false}};
  for (const auto [cost, entry, upper, doubtful_ray, endless_change] : kCases) {
    LinearProgram lp = MakeProgram({2, cost}, {{0, 3}, {0, upper}},
                                   {{{1, kInf}, {1, 1}}, {{-kInf, 20}, {3, entry}}});
    ProportionalColumnPreprocessor step;
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit)) << cost << " " << entry << " " << upper;
    EXPECT_EQ(lp.num_cols(), 1) << cost << " " << entry << " " << upper;
    const BoundErrors errors = step.TakeBoundErrors();
    EXPECT_EQ(errors.HasDoubtfulRay(), doubtful_ray) << cost << " " << entry << " " << upper;
    EXPECT_EQ(errors.HasEndlessChange(), endless_change) << cost << " " << entry << " " << upper;
  }
}

// A member of a finite range whose entries are a multiple of the target's only to within the
// tolerance moves each row where they differ by that difference times how far it goes, and an
// entry that earlier steps rewrote by its rounding times that: the rows of the program left give
// way by that much on each finite side, so that a proof that it has no point holds of the given
// program too. An exact multiple charges nothing, and a range that overflows the doubles is an
// endless change.
TEST(PresolveSteps, ColumnsMergedAtInexactMultiplesOverAFiniteRangeMoveTheirRows) {
  const struct {
    double entry;
    double entry_error;  // Of the member's entry in r1.
    Bounds member;
    double least_charge;  // On r1's upper bound, of what the member's move truly changes.
    bool endless_change;
  } kCases[] = {{3.0, 0.0, {0, 5}, 0.0, false},
                {3.0, 1e-12, {0, 5}, 5e-12, false},
                {3.0 + 3e-15, 0.0, {0, 5}, 5 * (3.0 + 3e-15 - 3.0), false},
                {3.0 - 2e-9, 0.0, {-7e9, 9e8}, 7.9e9 * (3.0 - (3.0 - 2e-9)), false},
                {3.0 + 3e-15, 0.0, {-1e308, 1e308}, 0.0, true}};
  for (const auto& [entry, entry_error, member, least_charge, endless_change] : kCases) {
    LinearProgram lp = MakeProgram({2, 2}, {{-kInf, kInf}, member},
                                   {{{1, kInf}, {1, 1}}, {{-kInf, 20}, {3, entry}}});
    ProportionalColumnPreprocessor step;
    BoundErrors errors;
    errors.SetEntry(1, 1, entry_error);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit)) << entry;
    EXPECT_EQ(lp.num_cols(), 1) << entry;
    const BoundErrors left = step.TakeBoundErrors();
    EXPECT_EQ(left.HasEndlessChange(), endless_change) << entry;
    if (endless_change) continue;
    EXPECT_EQ(left.OfRow(0).lower, 0.0) << entry;
    EXPECT_EQ(left.OfRow(1).lower, 0.0) << entry;
    EXPECT_GE(left.OfRow(1).upper, least_charge) << entry;
    EXPECT_LE(left.OfRow(1).upper, 2.0 * least_charge) << entry;
  }
}

// A singleton column's cost moved into the costs of its row's columns over its entry: a third of
// it is rounded, a half is not. A ray of what presolve leaves may gain by that rounding alone.
TEST(PresolveSteps, CostsMovedWithRoundingLeaveRaysResting) {
  for (const double entry : {2.0, 3.0}) {
    LinearProgram lp = MakeProgram(
        {1, 1, 2, 1}, {{-kInf, kInf}, {0, 10}, {0, 10}, {0, 10}},
        {{{1, 1}, {entry, 1, 1, 0}}, {{1, kInf}, {0, 1, 1, 1}}, {{-kInf, 3}, {0, 1, -1, 1}}});
    MainLpPreprocessor preprocessor;
    preprocessor.SetParameters(TrelpParameters());
    TimeLimit time_limit;
    preprocessor.Run(&lp, &time_limit);
    EXPECT_EQ(preprocessor.status(), ProblemStatus::INIT) << entry;
    EXPECT_EQ(preprocessor.rays_rest_on_rounding(), entry == 3.0) << entry;
  }
}

// Free columns that are exact multiples of each other in doubles, at different costs, are a ray,
// unless earlier steps rewrote their entries: then the exact entries may lose the multiple to the
// rounding of the sums that made them, and move the rows into their bounds. The class stays for
// the simplex, whose claim of a ray along it would hold of the program left alone.
// Rounding of an entry elsewhere in the program says nothing of these two.
TEST(PresolveSteps, ColumnsThatRewritingMayHaveMadeMultiplesAreNoRay) {
  const struct {
    int row;
    int col;
    bool is_ray;
  } kRoundedEntries[] = {{kNone, kNone, true}, {1, 1, false}, {0, 0, false}, {2, 2, true}};
  for (const auto [row, col, is_ray] : kRoundedEntries) {
    LinearProgram lp =
        MakeProgram({1, 3, 0}, {{-kInf, kInf}, {-kInf, kInf}, {0, 1}},
                    {{{-5, 5}, {1, 2, 0}}, {{-5, 5}, {2, 4, 0}}, {{0, 1}, {0, 0, 1}}});
    ProportionalColumnPreprocessor step;
    BoundErrors errors;
    if (row != kNone) errors.SetEntry(row, col, 1e-16);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), is_ray ? "INFEASIBLE_OR_UNBOUNDED" : "INIT")
        << row << " " << col;
    EXPECT_EQ(step.TakeBoundErrors().HasDoubtfulRay(), !is_ray) << row << " " << col;
  }
}

// Free columns a multiple of each other but for a drift of 2^-50 a unit of their ray in a row are
// a ray where the row has no bound on the side of the drift, and stopped where it has one there.
// Where an earlier step rewrote the entries, known to within more than that drift, the exact drift
// may be either way: the class stays for the simplex, and a ray of the program left is no proof.
TEST(PresolveSteps, ColumnsWhoseRewrittenEntriesDriftWithinTheirRoundingMayMeetEitherBound) {
  const struct {
    Bounds r1;
    double entry_error;
    const char* status;
    bool doubtful_ray;
  } kCases[] = {
      {{-5, kInf}, 0.0, "ABNORMAL", false},
      {{-kInf, 5}, 0.0, "INFEASIBLE_OR_UNBOUNDED", false},
      {{-5, kInf}, 1e-14, "INIT", false},
      {{-kInf, 5}, 1e-14, "INIT", true},
  };
  for (const auto& [r1, entry_error, status, doubtful_ray] : kCases) {
    LinearProgram lp = MakeProgram({1, 3}, {{-kInf, kInf}, {-kInf, kInf}},
                                   {{{-5, 5}, {1, 2}}, {r1, {2, 4 * (1 + std::ldexp(1.0, -50))}}});
    ProportionalColumnPreprocessor step;
    BoundErrors errors;
    if (entry_error != 0.0) errors.SetEntry(1, 1, entry_error);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), status) << r1.lower << " " << entry_error;
    EXPECT_EQ(step.TakeBoundErrors().HasDoubtfulRay(), doubtful_ray)
        << r1.lower << " " << entry_error;
  }
}

// A free column of cost 0 takes its rows with it, which only holds where its cost is 0 indeed:
// where earlier steps moved costs into it that cancelled, what is left may be a cost of either
// sign below their rounding, and the rows it takes may be all that bound the others. The step
// goes ahead, but a ray of the program it leaves is no proof.
TEST(PresolveSteps, AFreeColumnWhoseMovedCostsCancelledLeavesNoProofOfARay) {
  for (const double moved : {0.0, 1e47}) {
    LinearProgram lp = MakeProgram({0, -1}, {{-kInf, kInf}, {0, kInf}}, {{{-kInf, 4}, {1, 1}}});
    UnconstrainedVariablePreprocessor step;
    if (moved != 0.0) step.SetMovedCostMagnitudes({moved, 0.0});
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(step.TakeBoundErrors().HasDoubtfulRay(), moved != 0.0) << moved;
  }
}

// Eliminating a free column sums a multiple of one row into the other, and a remainder of terms
// that nearly cancel keeps the rounding of those terms: 1 less (3 + 2^-30) / 3 is -2^-30 / 3, which
// the rewritten entry, summed of a rounded third, misses by up to its error.
TEST(PresolveSteps, ARowSummedIntoAnotherKeepsTheRoundingOfEachEntry) {
  const double near_three = 3.0 + 0x1p-30;
  LinearProgram lp = MakeProgram({0, 1, 1}, {{-kInf, kInf}, {0, 1}, {0, 1}},
                                 {{{-kInf, 1}, {1, 1, 1}}, {{-kInf, 3}, {3, near_three, 3}}});
  DoubletonFreeColumnPreprocessor step;
  TimeLimit time_limit;
  EXPECT_TRUE(step.Run(&lp, &time_limit));
  ASSERT_EQ(lp.num_rows(), 1);
  ASSERT_EQ(lp.Column(1).size(), 1);
  const BoundErrors errors = step.TakeBoundErrors();
  const double exact = -0x1p-30 / 3.0;
  EXPECT_LE(std::abs(lp.Column(1)[0].coefficient - exact), errors.OfEntry(0, 1));
  EXPECT_LT(errors.OfEntry(0, 1), 1e-15);
  // 1 less 3 / 3: exact, and left out.
  EXPECT_EQ(errors.OfEntry(0, 2), 0.0);
}

// A cost moved through an entry known only to within its error may leave another column a cost of
// no known sign: a column that goes without end the way that cost drives it proves nothing then,
// and is left to the simplex.
TEST(PresolveSteps, AColumnWhoseCostHasNoKnownSignIsNoEndlessOne) {
  for (const double entry_error : {0.0, 1e-3}) {
    LinearProgram lp = MakeProgram({1 + 1e-12, 1}, {{-kInf, 0}, {-kInf, kInf}}, {{{1, 1}, {1, 1}}});
    SingletonPreprocessor step;
    BoundErrors errors;
    errors.SetEntry(0, 0, entry_error);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()),
              entry_error == 0.0 ? "INFEASIBLE_OR_UNBOUNDED" : "INIT")
        << entry_error;
  }
}

// A bound over an entry that is a remainder of cancellation, known only to a part in a hundred,
// may pass the column's own by less than that: no proof that the program has no point.
TEST(PresolveSteps, BoundsThatCrossWithinTheErrorOfAnEntryProveNoInfeasibility) {
  for (const double entry_error : {0.0, 1e-18}) {
    LinearProgram lp = MakeProgram({1}, {{0, 1}}, {{{1.005e-16, 1.005e-16}, {1e-16}}});
    ImpliedFreePreprocessor step;
    BoundErrors errors;
    errors.SetEntry(0, 0, entry_error);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), entry_error == 0.0 ? "PRIMAL_INFEASIBLE" : "INIT")
        << entry_error;
  }
}

// Rows that are multiples of each other only to within the tolerance still merge, but the bound
// that one takes from the other holds of its activity only to within their deviation: over
// bounded columns that is a rounding error of the merged row's bounds, and over a column without
// a bound it has no limit, which no claim of infeasibility or of a ray survives.
TEST(PresolveSteps, RowsMultiplesOfEachOtherOnlyWithinTheToleranceMergeWithTheirDeviation) {
  const struct {
    double entry;
    Bounds y;
    bool rounded;
    bool endless;
  } kCases[] = {
      {4, {-kInf, kInf}, false, false},
      {4.000000000001, {-10, 10}, true, false},
      {4.000000000001, {-10, kInf}, false, true},
  };
  for (const auto& [entry, y, rounded, endless] : kCases) {
    LinearProgram lp =
        MakeProgram({1, 1}, {{0, 1}, y}, {{{-kInf, 5}, {1, 2}}, {{1, kInf}, {2, entry}}});
    ProportionalRowPreprocessor step;
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(lp.num_rows(), 1);
    const BoundErrors errors = step.TakeBoundErrors();
    EXPECT_EQ(!errors.AreAllExact(), rounded) << entry << " " << y.upper;
    EXPECT_EQ(errors.HasEndlessChange(), endless) << entry << " " << y.upper;
  }
}

// Of rows that are multiples of each other, the one that stays gives way by what another's rounded
// entries move that row only where it takes that row's bound: a fixed row keeps its own, which the
// other's bound crosses only within the tolerance, and a row that takes a bound from one whose
// entries are exact takes no move with it.
TEST(PresolveSteps, RowsMergedGiveWayOnlyByTheMovesOfTheRowsWhoseBoundsTheyTake) {
  const struct {
    const char* name;
    Bounds other;
    Bounds kept;
    int rounded_row;
    bool gives_way;
  } kCases[] = {
      {"fixed row beside a rounded one", {-kInf, 2 - 1e-9}, {4, 4}, 0, false},
      {"bound taken from a rounded row", {-kInf, 5}, {4, kInf}, 0, true},
      {"bound taken from an exact row", {-kInf, 5}, {4, kInf}, 1, false},
  };
  for (const auto& [name, other, kept, rounded_row, gives_way] : kCases) {
    // r1 is 2 r0; r1 has the larger entries, and so stays where neither is fixed.
    LinearProgram lp = MakeProgram({1, 1}, {{0, 1}, {-10, 10}}, {{other, {1, 2}}, {kept, {2, 4}}});
    ProportionalRowPreprocessor step;
    BoundErrors errors;
    errors.SetEntry(rounded_row, 1, 1e-16);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit)) << name;
    ASSERT_EQ(lp.num_rows(), 1) << name;
    EXPECT_EQ(ProblemStatusName(step.status()), "INIT") << name;
    EXPECT_EQ(lp.ConstraintBounds(0).lower, 4) << name;
    EXPECT_EQ(!step.TakeBoundErrors().AreAllExact(), gives_way) << name;
  }
}

// Undoing a singleton column solved for in its equality: the row takes the column's price, and only
// a row left basic hands its place to the column and becomes fixed; any other keeps its status.
TEST(PresolveSteps, AColumnInAnEqualityMakesOnlyABasicRowFixed) {
  // x0 + 2 x1 = 3, x1 in [0, 5] at a cost of 4; x0 = 3 leaves x1 at its lower bound.
  const SingletonRecord record = {
      SingletonRecord::COLUMN_IN_EQUALITY, 0, 1, 2.0, 1.0, 4.0, Bounds{0, 5}, Bounds{3, 3}};
  SparseVector row;
  row.AppendEntry(0, 1.0);
  row.AppendEntry(1, 2.0);
  for (const ConstraintStatus status : {ConstraintStatus::BASIC, ConstraintStatus::FREE}) {
    SCOPED_TRACE(static_cast<int>(status));
    SolutionRecord solution(1, 2);
    solution.SetColumn(0, 3.0, VariableStatus::BASIC);
    solution.SetRow(0, 0.5, status);
    record.Undo(row, 1e-9, solution);
    EXPECT_EQ(solution.primal_values[1], 0.0);
    EXPECT_EQ(solution.dual_values[0], 2.5);
    const bool was_basic = status == ConstraintStatus::BASIC;
    EXPECT_EQ(solution.variable_statuses[1],
              was_basic ? VariableStatus::BASIC : VariableStatus::AT_LOWER_BOUND);
    EXPECT_EQ(solution.constraint_statuses[0], was_basic ? ConstraintStatus::FIXED_VALUE : status);
  }
}

// A free doubleton column of cost 0 moves no cost into the columns of the row it takes: their
// costs keep their sign bits, whether or not the entries carry rounding.
TEST(PresolveSteps, AFreeDoubletonColumnOfCostZeroLeavesTheRowsCostsAsTheyAre) {
  for (const double entry_error : {0.0, 1e-3}) {
    SCOPED_TRACE(entry_error);
    LinearProgram lp = MakeProgram({0, -0.0, 1}, {{-kInf, kInf}, {0, 5}, {0, 5}},
                                   {{{2, 2}, {1, 1, 0}}, {{-kInf, 1}, {1, 0, -1}}});
    DoubletonFreeColumnPreprocessor step;
    BoundErrors errors;
    errors.SetEntry(0, 1, entry_error);
    step.SetBoundErrors(std::move(errors));
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit));
    ASSERT_EQ(lp.num_rows(), 1);
    EXPECT_EQ(lp.Cost(1), 0.0);
    EXPECT_TRUE(std::signbit(lp.Cost(1)));
    EXPECT_EQ(lp.Cost(2), 1.0);
  }
}

// Eliminating r0 through the free x moves y's entry of -1e-270 onto r1 times -1 / 1e200: 1e-470,
// which no double holds. r1 still holds y in exact arithmetic, so far out that the objective
// passes the largest double: the program that presolve leaves, where y has no row, proves nothing
// of the program.
TEST(PresolveSteps, AnEntryThatUnderflowsOverAColumnWithoutABoundDecidesNothing) {
  LinearProgram lp = MakeProgram({0, -1}, {{-kInf, kInf}, {0, kInf}},
                                 {{{0, 0}, {1e200, -1e-270}}, {{-1, 1}, {1, 0}}});
  DoubletonFreeColumnPreprocessor step;
  TimeLimit time_limit;
  EXPECT_TRUE(step.Run(&lp, &time_limit));
  EXPECT_TRUE(lp.Column(1).empty());
  EXPECT_TRUE(step.TakeBoundErrors().HasEndlessChange());
}

// Eliminating r0 through the free x0 moves x0's cost onto x1 times -a / pivot. Worked out in
// either order, the product a * cost may fall below the normal doubles (and lose its digits) or
// the ratio a / pivot pass the largest double, where the move itself lies well among the doubles.
TEST(PresolveSteps, AFreeColumnsCostMovesWholeWhereItsProductOrRatioLeavesTheDoubles) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double pivot, kept, entry, cost, moved;
  };
  for (const Case& c : {
           // 1e-250 * 2.1e-237 lies below the normal doubles.
           Case{3e-250, -1e-250, 1e-250, 2.1e-237, -7e-238},
           // 1e15 / 1e-295 passes the largest double.
           Case{1e-295, 1e-296, 1e15, tiny, -4.9406564584124654e-14},
           // Both: 0.1 * 5e-324 rounds to 0, and 0.1 / 1e-310 passes the largest double.
           Case{1e-310, 1e-311, 0.1, tiny, -0.1 * (tiny / 1e-310)},
       }) {
    LinearProgram lp = MakeProgram({c.cost, 0, 0}, {{-kInf, kInf}, {0, 1}, {0, 10}},
                                   {{{0, 0}, {c.pivot, c.entry, 0}}, {{0, 10}, {c.kept, 0, 1}}});
    DoubletonFreeColumnPreprocessor step;
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit)) << c.pivot;
    EXPECT_EQ(ProblemStatusName(step.status()), "INIT") << c.pivot;
    EXPECT_NEAR(lp.Cost(1), c.moved, 1e-12 * std::abs(c.moved)) << c.pivot;
  }
}

// A row that lost all its terms keeps bounds with the rounding errors of the terms, which are
// in proportion to the largest term of the program as given: they prove nothing.
TEST(PresolveSteps, AnEmptyRowMissesZeroOnlyByRoundingOfLargeTerms) {
  for (const auto& [magnitude, status] :
       {std::pair{0.0, "PRIMAL_INFEASIBLE"}, std::pair{1e14, "INIT"}}) {
    LinearProgram lp;
    lp.CopyFrom(MakeProgram({1, 1}, {{0, 4}, {0, 4}}, {{{0.01, 2}, {0, 0}}, {{1, kInf}, {1, 1}}}));
    EmptyConstraintPreprocessor step;
    step.SetMagnitudeOfTerms(magnitude);
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), status) << magnitude;
  }
}

TEST(PresolveSteps, TheDualIsTakenWhenRowsOutnumberColumnsEnough) {
  for (const auto& [rows, dualized] : {std::pair{10, false}, std::pair{11, true}}) {
    const PlantedProgram planted = MakePlantedProgram({rows, 7}, rows);
    LinearProgram lp;
    lp.CopyFrom(planted.lp);
    DualizerPreprocessor step;
    TimeLimit time_limit;
    EXPECT_EQ(step.Run(&lp, &time_limit), dualized) << rows;
  }
}

// x in [0.1, 0.7] shifted to [0, 0.6] rounds its upper bound, and the row's bound of 1.3 less
// 3 x 0.1 too. The dual's costs are those bounds: widened, each rounded one moves outwards and the
// exact one, the shifted lower bound of 0, stays.
TEST(PresolveSteps, TheDualOfWidenedBoundsMovesEachRoundedCostOutwards) {
  const LinearProgram given = MakeProgram({1}, {{0.1, 0.7}}, {{{1.3, kInf}, {3}}});
  TrelpParameters parameters;
  parameters.set_dualize(TrelpParameters::ALWAYS);
  const auto dual_of = [&](bool widened) {
    LinearProgram lp;
    lp.CopyFrom(given);
    DualizerPreprocessor step;
    step.SetParameters(parameters);
    if (widened) step.WidenRoundedBounds();
    TimeLimit time_limit;
    EXPECT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(step.costs_rounded(), !widened);
    return lp;
  };
  const LinearProgram plain = dual_of(false);
  const LinearProgram widened = dual_of(true);
  // Columns: the row's price, the lower bound's, the upper bound's.
  ASSERT_EQ(plain.num_cols(), 3);
  ASSERT_EQ(widened.num_cols(), 3);
  EXPECT_LT(widened.Cost(0), plain.Cost(0));
  EXPECT_EQ(widened.Cost(1), 0.0);
  EXPECT_EQ(plain.Cost(1), 0.0);
  EXPECT_GT(widened.Cost(2), plain.Cost(2));
  EXPECT_NEAR(widened.Cost(0), 1.0, 1e-15);
  EXPECT_NEAR(widened.Cost(2), 0.6, 1e-15);
}

// Each rounded entry moves its row by its error times its column's reach. Over a column fixed at 0
// the term is 0 whatever the entry, even one known to within no bound: that must leave the row's
// move to its other entries, not turn it into NaN, which no widening and no check takes in.
TEST(PresolveSteps, RoundedEntriesMoveTheirRowsByTheirErrorOverTheirColumnsReach) {
  // x0 fixed at 0, x1 in [-2, 1], x2 free.
  const LinearProgram lp = MakeProgram({0, 0, 0}, {{0, 0}, {-2, 1}, {-kInf, kInf}},
                                       {{{-kInf, 1}, {1, 1, 0}},
                                        {{-kInf, 1}, {0, 1, 1}},
                                        {{-kInf, 1}, {1, 0, 0}},
                                        {{-kInf, 1}, {0, 1, 0}}});
  BoundErrors errors;
  errors.SetEntry(0, 0, kInf);
  errors.SetEntry(0, 1, 0.5);
  errors.SetEntry(1, 2, 1e-20);
  errors.SetEntry(2, 0, kInf);
  const DenseVector moves = RowMovesOfRoundedEntries(lp, errors);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[0], 1.0);   // 0.5 over a reach of 2; the fixed column adds nothing.
  EXPECT_EQ(moves[1], kInf);  // Over a free column.
  EXPECT_EQ(moves[2], 0.0);
  EXPECT_EQ(moves[3], 0.0);  // Its entry is exact.
  EXPECT_TRUE(RowMovesOfRoundedEntries(lp, BoundErrors()).empty());
}

// The costs are divided by their largest magnitude, and the objective's scaling factor takes it up;
// costs of 0 leave it at 1, and so do costs over which the constant of 12 leaves the doubles.
TEST(PresolveSteps, ScalingDividesTheCostsByTheLargestMagnitude) {
  const struct {
    DenseVector costs;
    DenseVector scaled;
    double factor;
  } kCases[] = {{{3, -6}, {0.5, -1}, 6},
                {{0, 0}, {0, 0}, 1},
                {{-0.3, 0.1}, {-1, 0.1 / 0.3}, 0.3},
                {{3e-308, -6e-308}, {3e-308, -6e-308}, 1}};
  for (const auto& [costs, scaled, factor] : kCases) {
    LinearProgram lp =
        MakeProgram(costs, {{0, 4}, {0, 4}}, {{{1, kInf}, {1, 1}}, {{-kInf, 5}, {1, -1}}});
    lp.SetObjectiveOffset(12);
    ScalingPreprocessor step;
    TimeLimit time_limit;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    EXPECT_EQ(lp.objective_coefficients(), scaled) << factor;
    EXPECT_EQ(lp.objective_scaling_factor(), factor);
    EXPECT_EQ(lp.objective_offset(), 12 / factor);
  }
}

// A row bound divided by its row's factor that rounds goes on; one lost to 0, or carried from the
// normal doubles below them, leaves the program undecided.
TEST(PresolveSteps, ScalingRefusesOnlyABoundThatItLoses) {
  constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  const struct {
    double bound;
    double entry;
    bool refused;
  } kCases[] = {{0.1, 3, false},
                {3 * kSmallest, 2, false},  // 1.5 units of the smallest double round to 2.
                {kSmallest, 4, true},       // 5e-324 over 4 is 0.
                {1e-300, 1e10, true}};      // 1e-310 keeps some 13 of its digits.
  for (const auto& [bound, entry, refused] : kCases) {
    LinearProgram lp = MakeProgram({1}, {{0, 10}}, {{{bound, kInf}, {entry}}});
    ScalingPreprocessor step;
    TimeLimit time_limit;
    step.Run(&lp, &time_limit);
    EXPECT_EQ(ProblemStatusName(step.status()), refused ? "ABNORMAL" : "INIT") << bound;
  }
}

TEST(PresolveSteps, WithoutPresolveOnlyTheNormalFormIsMade) {
  // A fixed column would be removed by presolve.
  const LinearProgram given = MakeProgram({1, 1}, {{2, 2}, {0, 4}}, {{{3, 5}, {1, 1}}});
  TrelpParameters parameters;
  parameters.set_enable_presolve(false);
  LinearProgram lp;
  lp.CopyFrom(given);
  MainLpPreprocessor preprocessor;
  preprocessor.SetParameters(parameters);
  TimeLimit time_limit;
  EXPECT_TRUE(preprocessor.Run(&lp, &time_limit));
  EXPECT_TRUE(lp.IsInEquationsForm());
  EXPECT_EQ(lp.num_cols(), 3);

  LinearProgram empty;
  MainLpPreprocessor on_empty;
  EXPECT_FALSE(on_empty.Run(&empty, &time_limit));
  EXPECT_EQ(on_empty.status(), ProblemStatus::OPTIMAL);

  // Without a time limit each of the three steps is skipped, and says so.
  LinearProgram untouched;
  untouched.CopyFrom(given);
  MainLpPreprocessor without_limit;
  without_limit.SetParameters(parameters);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(without_limit.Run(&untouched, nullptr));
  const std::string log = testing::internal::GetCapturedStderr();
  int null_lines = 0;
  for (size_t at = log.find("time_limit == NULL"); at != std::string::npos;
       at = log.find("time_limit == NULL", at + 1)) {
    ++null_lines;
  }
  EXPECT_EQ(null_lines, 3) << log;
  EXPECT_EQ(untouched.num_cols(), 2);
  EXPECT_EQ(without_limit.status(), ProblemStatus::INIT);
}

// Where no entry is rounded, the doubleton steps note the errors of a merged line, and the costs
// that a free column of cost 0 moves, without the lookups of errors that are all 0. A program with
// one rounded entry more, in a block of its own that neither step touches, takes the full path:
// outside that block both must leave the same program, errors and moved costs.
// A doubleton equality whose other column's range leaves the kept one no room is skipped before
// the row is solved for the column it would delete: 1e-300 x0 + 1e10 x1 = 1 pins x1 at 1e-10,
// and x0 = 1e300 - 1e310 x1 has a slope past the doubles, which decides nothing of a row that
// stays.
TEST(PresolveSteps, ADoubletonRowThatPinsItsColumnIsSkippedBeforeItsOtherColumnIsSolvedFor) {
  const LinearProgram given = MakeProgram({1, 1}, {{0, 1}, {0, 1}}, {{{1, 1}, {1e-300, 1e10}}});
  LinearProgram lp;
  lp.CopyFrom(given);
  DoubletonEqualityRowPreprocessor step;
  TimeLimit time_limit;
  EXPECT_FALSE(step.Run(&lp, &time_limit));
  EXPECT_EQ(ProblemStatusName(step.status()), "INIT");
  EXPECT_EQ(lp.num_rows(), 1);
  EXPECT_EQ(lp.num_cols(), 2);
}

// A singleton row that fixes its column gives its price back when the column rests on a bound that
// came from the row. Where both bounds came from an equality the row is fixed too; where one of
// them was the column's own (the row pins the column at its bound) the row is at the end that its
// price presses against. An inequality whose two bounds divide to one value (1.75 and the next
// double, over 0.75) is fixed as far as the column can tell, but the row keeps its two bounds, and
// fixed is no status for it (a solution that called it fixed would be refused as inconsistent):
// it is at the end that its price presses against too. A negative entry turns the row's ends
// around.
TEST(PresolveSteps, ASingletonRowThatFixesItsColumnGivesItsPriceFromTheBoundsItGave) {
  const double just_above = std::nextafter(1.75, 2.0);
  ASSERT_EQ(1.75 / 0.75, just_above / 0.75);
  struct Case {
    const char* name;
    double cost;
    Bounds column;
    Bounds row;
    ConstraintStatus status;
    double entry = 0.75;
  };
  const Case cases[] = {
      {"equality within the column", 1, {0, 10}, {1.5, 1.5}, ConstraintStatus::FIXED_VALUE},
      {"equality at the column's lower bound",
       -1,
       {2, 10},
       {1.5, 1.5},
       ConstraintStatus::AT_UPPER_BOUND},
      {"equality at the column's upper bound",
       1,
       {0, 2},
       {1.5, 1.5},
       ConstraintStatus::AT_LOWER_BOUND},
      {"bounds that divide to one value, priced up",
       1,
       {0, 10},
       {1.75, just_above},
       ConstraintStatus::AT_LOWER_BOUND},
      {"bounds that divide to one value, priced down",
       -1,
       {0, 10},
       {1.75, just_above},
       ConstraintStatus::AT_UPPER_BOUND},
      {"negative equality at the column's lower bound",
       -1,
       {2, 10},
       {-1.5, -1.5},
       ConstraintStatus::AT_LOWER_BOUND,
       -0.75},
      {"negative equality at the column's upper bound",
       1,
       {0, 2},
       {-1.5, -1.5},
       ConstraintStatus::AT_UPPER_BOUND,
       -0.75},
      {"negative bounds that divide to one value, priced up",
       1,
       {0, 10},
       {-just_above, -1.75},
       ConstraintStatus::AT_UPPER_BOUND,
       -0.75},
  };
  for (const Case& c : cases) {
    // A second, loose row keeps the column from being a singleton column itself.
    const LinearProgram given =
        MakeProgram({c.cost}, {c.column}, {{c.row, {c.entry}}, {{-100, 100}, {1}}});
    LinearProgram lp;
    lp.CopyFrom(given);
    SingletonPreprocessor step;
    TimeLimit time_limit;
    ASSERT_TRUE(step.Run(&lp, &time_limit)) << c.name;
    SolutionRecord solution = SolveWithoutPresolve(lp);
    ASSERT_EQ(solution.status, ProblemStatus::OPTIMAL) << c.name;
    ASSERT_EQ(solution.variable_statuses[0], VariableStatus::FIXED_VALUE) << c.name;
    step.Postsolve(&solution);
    EXPECT_EQ(ConstraintStatusName(solution.constraint_statuses[0]), ConstraintStatusName(c.status))
        << c.name;
    EXPECT_EQ(solution.variable_statuses[0], VariableStatus::BASIC) << c.name;
    EXPECT_EQ(solution.dual_values[0], c.cost / c.entry) << c.name;
    EXPECT_TRUE(SolutionIsConsistent(given, solution)) << c.name;

    LPSolver solver;
    EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(given, &time_limit)), "OPTIMAL")
        << c.name;
  }
}

// A free doubleton column's cost moves into the costs of its deleted row's other columns; what is
// left of one is noise only when it is within two units in the last place of that column's own
// cost. 2 - 2^-51 less 2 + 2^-51 leaves -2^-50, more than that beside 2 - 2^-51 (though not beside
// the larger 2 + 2^-51), and it stays; 2 less 2 + 2^-51 leaves -2^-51, which goes.
TEST(PresolveSteps, AFreeDoubletonColumnsMovedCostIsNoiseOnlyBesideTheCostItMovesInto) {
  const double cost = 2 - 0x1p-51;
  const double entry = 2 + 0x1p-51;
  for (const auto& [other_cost, left] : {std::pair{cost, -0x1p-50}, {2.0, 0.0}}) {
    LinearProgram lp = MakeProgram({1, other_cost}, {{-kInf, kInf}, {0, 1}},
                                   {{{0, 10}, {1, entry}}, {{-5, 5}, {0.5, 0}}});
    DoubletonFreeColumnPreprocessor step;
    TimeLimit time_limit;
    ASSERT_TRUE(step.Run(&lp, &time_limit));
    ASSERT_EQ(lp.num_rows(), 1);
    EXPECT_EQ(lp.Cost(1), left) << other_cost;
  }
}

TEST(PresolveSteps, DoubletonStepsOnExactEntriesAgreeWithTheirFullBookkeeping) {
  constexpr int kColumns = 5;
  constexpr int kRows = 4;
  const double kEntries[] = {1, -1, 2, -3, 0.5, 7, -0.25, 1.0 / 3.0, 0.1};
  const double kCosts[] = {0, 0, -0.0, 1, -2, 0.1};
  const Bounds kColumnBounds[] = {{-kInf, kInf}, {-kInf, kInf}, {0, kInf}, {-2, 3}, {-kInf, 5}};
  const double kRightHandSides[] = {0, 1, -3, 0.7};
  std::mt19937 random(41);
  const auto pick = [&](const auto& table) {
    return table[std::uniform_int_distribution<int>(0, std::size(table) - 1)(random)];
  };
  for (int trial = 0; trial < 300; ++trial) {
    // The block of its own: two columns of [0, 1] on a row of at most 1, after the rest.
    DenseVector costs(kColumns + 2, 0.0);
    std::vector<Bounds> bounds(kColumns + 2, Bounds{0, 1});
    for (int col = 0; col < kColumns; ++col) {
      costs[col] = pick(kCosts);
      bounds[col] = pick(kColumnBounds);
    }
    std::vector<DenseRow> rows;
    for (int row = 0; row < kRows; ++row) {
      DenseVector entries(kColumns + 2, 0.0);
      const int first = std::uniform_int_distribution<int>(0, kColumns - 1)(random);
      const int second = (first + 1 + random() % (kColumns - 1)) % kColumns;
      entries[first] = pick(kEntries);
      entries[second] = pick(kEntries);
      const bool doubleton = random() % 3 != 0;
      if (!doubleton) entries[(second + 1) % kColumns] += pick(kEntries);
      const double rhs = pick(kRightHandSides);
      rows.push_back({doubleton ? Bounds{rhs, rhs} : Bounds{-kInf, rhs}, entries});
    }
    DenseVector own_block(kColumns + 2, 0.0);
    own_block[kColumns] = 1;
    own_block[kColumns + 1] = 1;
    rows.push_back({{-kInf, 1}, own_block});
    const LinearProgram given = MakeProgram(costs, bounds, rows);

    for (const bool by_rows : {true, false}) {
      struct Outcome {
        LinearProgram lp;
        bool changed;
        ProblemStatus status;
        BoundErrors errors;
        DenseVector moved;
      };
      const auto run = [&](bool rounded_block) {
        Outcome outcome;
        outcome.lp.CopyFrom(given);
        std::unique_ptr<Preprocessor> step;
        if (by_rows) {
          step = std::make_unique<DoubletonEqualityRowPreprocessor>();
        } else {
          step = std::make_unique<DoubletonFreeColumnPreprocessor>();
        }
        BoundErrors errors;
        if (rounded_block) errors.SetEntry(kRows, kColumns, 1e-30);
        step->SetBoundErrors(std::move(errors));
        TimeLimit time_limit;
        outcome.changed = step->Run(&outcome.lp, &time_limit);
        outcome.status = step->status();
        outcome.errors = step->TakeBoundErrors();
        outcome.moved = step->TakeMovedCostMagnitudes();
        return outcome;
      };
      const Outcome exact = run(false);
      const Outcome full = run(true);
      const std::string name =
          (by_rows ? "rows, trial " : "columns, trial ") + std::to_string(trial);
      ASSERT_EQ(exact.changed, full.changed) << name;
      ASSERT_EQ(exact.status, full.status) << name;
      const LinearProgram& a = exact.lp;
      const LinearProgram& b = full.lp;
      ASSERT_EQ(a.num_rows(), b.num_rows()) << name;
      ASSERT_EQ(a.num_cols(), b.num_cols()) << name;
      // The block of its own is the last row and the last two columns.
      const int rows_left = a.num_rows() - 1;
      const int columns_left = a.num_cols() - 2;
      const auto moved = [](const DenseVector& magnitudes, int col) {
        return col < Size(magnitudes) ? magnitudes[col] : 0.0;
      };
      for (int col = 0; col < columns_left; ++col) {
        EXPECT_EQ(a.Cost(col), b.Cost(col)) << name << " col " << col;
        EXPECT_EQ(std::signbit(a.Cost(col)), std::signbit(b.Cost(col))) << name << " col " << col;
        EXPECT_EQ(a.VariableBounds(col).lower, b.VariableBounds(col).lower) << name;
        EXPECT_EQ(a.VariableBounds(col).upper, b.VariableBounds(col).upper) << name;
        EXPECT_EQ(exact.errors.OfColumn(col).lower, full.errors.OfColumn(col).lower) << name;
        EXPECT_EQ(exact.errors.OfColumn(col).upper, full.errors.OfColumn(col).upper) << name;
        EXPECT_EQ(exact.errors.OfCost(col), full.errors.OfCost(col)) << name;
        EXPECT_EQ(moved(exact.moved, col), moved(full.moved, col)) << name << " col " << col;
        ASSERT_EQ(a.Column(col).size(), b.Column(col).size()) << name << " col " << col;
        for (int k = 0; k < a.Column(col).size(); ++k) {
          const SparseEntry entry = a.Column(col)[k];
          EXPECT_EQ(entry.index, b.Column(col)[k].index) << name;
          EXPECT_EQ(entry.coefficient, b.Column(col)[k].coefficient) << name;
          EXPECT_EQ(exact.errors.OfEntry(entry.index, col), full.errors.OfEntry(entry.index, col))
              << name << " row " << entry.index << " col " << col;
        }
      }
      for (int row = 0; row < rows_left; ++row) {
        EXPECT_EQ(a.ConstraintBounds(row).lower, b.ConstraintBounds(row).lower) << name;
        EXPECT_EQ(a.ConstraintBounds(row).upper, b.ConstraintBounds(row).upper) << name;
        EXPECT_EQ(exact.errors.OfRow(row).lower, full.errors.OfRow(row).lower) << name;
        EXPECT_EQ(exact.errors.OfRow(row).upper, full.errors.OfRow(row).upper) << name;
      }
      EXPECT_EQ(a.objective_offset(), b.objective_offset()) << name;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
