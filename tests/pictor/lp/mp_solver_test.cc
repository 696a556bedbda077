#include "pictor/lp/mp_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pictor/lp/trelp_interface.h"

namespace optimization {
namespace {

constexpr double kInf = MPSolver::kInfinity;

template <typename Work>
std::string Logged(Work work) {
  ::testing::internal::CaptureStderr();
  work();
  return ::testing::internal::GetCapturedStderr();
}

TRELPInterface& BackEnd(MPSolver& solver) {
  return static_cast<TRELPInterface&>(solver.interface());
}

// min or max x + y over x, y >= 0, 3 <= 2x + y <= 5, x - y = 0: the ends of the segment are
// x = y = 1 and x = y = 5/3.
struct Segment {
  explicit Segment(bool maximize) {
    x = solver.NewContinuousVariable(0, kInf, "x");
    y = solver.NewContinuousVariable(0, kInf, "y");
    MPSolverConstraint* sum = solver.NewRowConstraint(3, 5, "sum");
    sum->SetVariableCoefficient(x, 2);
    sum->SetVariableCoefficient(y, 1);
    MPSolverConstraint* equal = solver.NewUnnamedRowConstraint(0, 0);
    equal->SetVariableCoefficient(x, 1);
    equal->SetVariableCoefficient(y, -1);
    solver.Objective().SetVariableCoefficient(x, 1);
    solver.Objective().SetVariableCoefficient(y, 1);
    solver.Objective().SetDirection(maximize);
  }

  MPSolver solver{"Segment", MPSolver::TRELP_LP};
  MPSolverVariable* x;
  MPSolverVariable* y;
};

TEST(MPSolver, SolvesInEitherDirection) {
  for (const bool maximize : {false, true}) {
    Segment segment(maximize);
    ASSERT_EQ(segment.solver.Solve(), MPResultStatus::OPTIMAL);
    const double end = maximize ? 5.0 / 3.0 : 1.0;
    EXPECT_NEAR(segment.x->SolutionValue(), end, 1e-9);
    EXPECT_NEAR(segment.y->SolutionValue(), end, 1e-9);
    EXPECT_NEAR(segment.solver.Objective().Value(), 2 * end, 1e-9);
    // The price of the sum row is d(objective) / d(bound), 2/3 either way.
    EXPECT_NEAR(segment.solver.constraints()[0]->dual_value(), 2.0 / 3.0, 1e-9);
    EXPECT_TRUE(segment.solver.CheckSolution(1e-9, true));
  }
}

TEST(MPSolver, NamesWhatIsNotNamedAndRefusesANameTwice) {
  MPSolver solver("Names", MPSolver::TRELP_LP);
  EXPECT_EQ(solver.NewContinuousVariable(0, 1, "")->name(), "auto_v_000000000");
  for (int i = 0; i < 3; ++i) solver.NewUnnamedRowConstraint(0, 1);
  EXPECT_EQ(solver.NewUnnamedRowConstraint(0, 1)->name(), "auto_c_000000003");
  solver.NewContinuousVariable(0, 1, "x");
  EXPECT_DEATH(solver.NewContinuousVariable(0, 1, "x"), "duplicate key: x");
}

TEST(MPSolver, KeepsCoefficientsThatWereSetBackToZero) {
  MPSolver solver("Coefficients", MPSolver::TRELP_LP);
  MPSolverVariable* x = solver.NewContinuousVariable(0, 1, "x");
  MPSolverVariable* y = solver.NewContinuousVariable(0, 1, "y");
  MPSolverConstraint* row = solver.NewUnnamedRowConstraint(0, 1);
  row->SetVariableCoefficient(x, 0.0);
  row->SetVariableCoefficient(nullptr, 1.0);
  EXPECT_TRUE(row->coefficients().empty());
  row->SetVariableCoefficient(y, 2.0);
  row->SetVariableCoefficient(y, 0.0);
  ASSERT_EQ(row->coefficients().size(), 1u);
  EXPECT_EQ(row->coefficients().at(y), 0.0);
  EXPECT_EQ(solver.Solve(), MPResultStatus::OPTIMAL);
}

TEST(MPSolver, ContradictoryBoundsAreInfeasibleWithoutASolve) {
  Segment segment(false);
  segment.solver.NewRowConstraint(2, 1, "backwards");
  std::string log = Logged([&] { EXPECT_EQ(segment.solver.Solve(), MPResultStatus::INFEASIBLE); });
  EXPECT_NE(log.find("Constraint backwards (2) has contradictory bounds: lower bound = 2 upper "
                     "bound = 1"),
            std::string::npos)
      << log;
  log = Logged([&] { EXPECT_EQ(segment.x->SolutionValue(), 0.0); });
  EXPECT_NE(log.find("The model has been changed"), std::string::npos) << log;
}

TEST(MPSolver, ValuesAreGoneOnceTheModelChanges) {
  Segment segment(false);
  ASSERT_EQ(segment.solver.Solve(), MPResultStatus::OPTIMAL);
  segment.x->SetBounds(0, kInf);  // No change.
  EXPECT_NEAR(segment.x->SolutionValue(), 1.0, 1e-9);
  segment.x->SetBounds(2, kInf);
  EXPECT_EQ(segment.x->SolutionValue(), 0.0);
  ASSERT_EQ(segment.solver.Solve(), MPResultStatus::INFEASIBLE);
  const std::string log = Logged([&] { EXPECT_EQ(segment.x->SolutionValue(), 0.0); });
  EXPECT_NE(log.find("No solution exists. MPSolverInterface::result_status_ = 2"),
            std::string::npos)
      << log;
}

// What each kind of outcome of the solver core becomes.
TEST(MPSolver, ReportsEachKindOfOutcome) {
  struct Case {
    const char* name;
    void (*change)(Segment&, MPSolveParameters&);
    MPResultStatus expected;
  };
  const Case cases[] = {
      {"optimal", [](Segment&, MPSolveParameters&) {}, MPResultStatus::OPTIMAL},
      {"unbounded",
       [](Segment& s, MPSolveParameters&) {
         s.solver.constraints()[0]->SetBounds(3, kInf);
         s.solver.Objective().SetDirection(true);
       },
       MPResultStatus::UNBOUNDED},
      {"infeasible", [](Segment& s, MPSolveParameters&) { s.y->SetBounds(-kInf, 0.5); },
       MPResultStatus::INFEASIBLE},
      {"out of time",
       [](Segment&, MPSolveParameters& p) { p.trelp_parameters.set_time_limit_seconds(0); },
       MPResultStatus::NOT_SOLVED},
      {"invalid",
       [](Segment& s, MPSolveParameters&) {
         s.solver.Objective().SetVariableCoefficient(s.x, NAN);
       },
       MPResultStatus::ABNORMAL},
  };
  for (const auto& [name, change, expected] : cases) {
    for (const bool presolve : {false, true}) {
      Segment segment(false);
      MPSolveParameters parameters;
      parameters.trelp_parameters.set_enable_presolve(presolve);
      change(segment, parameters);
      const MPResultStatus status = segment.solver.Solve(parameters);
      // Presolve may find an infeasible or unbounded program without telling which.
      const bool undecided =
          presolve && status == MPResultStatus::ABNORMAL &&
          (expected == MPResultStatus::INFEASIBLE || expected == MPResultStatus::UNBOUNDED);
      EXPECT_TRUE(status == expected || undecided) << name << ", presolve " << presolve;
    }
  }
}

// max x0 + 2 x1 over x1 in [1, 4], x2 in [-4, -3], x0 free and on a free row alone, with x1 = -2:
// presolve finds x0 free to run away at a cost, which leaves the program infeasible or unbounded,
// a claim that the facade cannot give: the solve is abnormal.
TEST(MPSolver, AProgramThatPresolveKnowsOnlyToBeInfeasibleOrUnboundedIsAbnormal) {
  MPSolver solver("Endless column beside rows without a point", MPSolver::TRELP_LP);
  MPSolverVariable* x0 = solver.NewContinuousVariable(-kInf, kInf, "x0");
  MPSolverVariable* x1 = solver.NewContinuousVariable(1, 4, "x1");
  MPSolverVariable* x2 = solver.NewContinuousVariable(-4, -3, "x2");
  MPSolverConstraint* pinned = solver.NewUnnamedRowConstraint(-2, -2);
  pinned->SetVariableCoefficient(x1, 1);
  MPSolverConstraint* tied = solver.NewUnnamedRowConstraint(1, 1);
  tied->SetVariableCoefficient(x1, 2);
  tied->SetVariableCoefficient(x2, -2);
  MPSolverConstraint* free_row = solver.NewUnnamedRowConstraint(-kInf, kInf);
  free_row->SetVariableCoefficient(x0, -1);
  free_row->SetVariableCoefficient(x1, 3);
  free_row->SetVariableCoefficient(x2, 2);
  solver.Objective().SetVariableCoefficient(x0, 1);
  solver.Objective().SetVariableCoefficient(x1, 2);
  solver.Objective().SetDirection(/*maximize=*/true);
  EXPECT_EQ(solver.Solve(), MPResultStatus::ABNORMAL);
}

TEST(MPSolver, MapsTheGenericParametersAndLetsTheirOwnWin) {
  Segment segment(false);
  ASSERT_EQ(segment.solver.Solve(), MPResultStatus::OPTIMAL);
  trelp::TrelpParameters expected;
  expected.set_enable_presolve(true);
  EXPECT_EQ(BackEnd(segment.solver).parameters().SerializeAsString(), expected.SerializeAsString());

  MPSolveParameters parameters;
  parameters.trelp_parameters.set_enable_presolve(false);
  parameters.trelp_parameters.set_run_dual_simplex(true);
  ASSERT_EQ(segment.solver.Solve(parameters), MPResultStatus::OPTIMAL);
  EXPECT_FALSE(BackEnd(segment.solver).parameters().enable_presolve());
  EXPECT_TRUE(BackEnd(segment.solver).parameters().run_dual_simplex());

  TRELPInterface& back_end = BackEnd(segment.solver);
  const std::string log = Logged([&] { back_end.SetLpAlgorithm(12); });
  EXPECT_NE(log.find("Trying to set a supported parameter: 1001 to an unsupported value: 12"),
            std::string::npos)
      << log;
  EXPECT_TRUE(back_end.parameters().run_dual_simplex());
  back_end.SetLpAlgorithm(MPSolveParameters::PRIMAL_SIMPLEX_ALGORITHM);
  EXPECT_FALSE(back_end.parameters().run_dual_simplex());

  EXPECT_EQ(parameters.IntegerValue(MPSolveParameters::LP_ALGORITHM), -1);
  EXPECT_EQ(parameters.IntegerValue(MPSolveParameters::PRESOLVE), 1);
  EXPECT_EQ(parameters.DoubleValue(MPSolveParameters::PRIMAL_TOLERANCE), 1e-7);
  EXPECT_EQ(parameters.IntegerValue(static_cast<MPSolveParameters::IntegerParam>(7)), -2);
}

TEST(MPSolver, AnswersWhatOnlyDiscreteProblemsHave) {
  Segment segment(false);
  MPSolveParameters parameters;
  parameters.trelp_parameters.set_enable_presolve(false);  // Which would leave nothing to iterate.
  ASSERT_EQ(segment.solver.Solve(parameters), MPResultStatus::OPTIMAL);
  MPSolverInterface& back_end = segment.solver.interface();
  EXPECT_EQ(back_end.VersionText(), "Trelp-0.0");
  EXPECT_EQ(back_end.BestObjectiveBound(), kInf);
  EXPECT_EQ(back_end.NodeCount(), -1);
  EXPECT_GT(back_end.IterationCount(), 0);
  EXPECT_EQ(back_end.ColumnStatus(0), MPBasisStatus::BASIC);
}

TEST(MPSolver, AnInterruptBeforeTheSolveIsForgotten) {
  Segment segment(false);
  EXPECT_TRUE(segment.solver.interface().RequestInterrupt());
  EXPECT_EQ(segment.solver.Solve(), MPResultStatus::OPTIMAL);
}

TEST(MPSolver, DescribesVariablesAndConstraints) {
  MPSolver solver("Text", MPSolver::TRELP_LP);
  MPSolverVariable* x = solver.NewContinuousVariable(0, kInf, "x");
  EXPECT_EQ(x->DebugText(), "Variable 'x': domain = Real in [0.000000, +∞[");
  x->SetBounds(2, 2);
  EXPECT_EQ(x->DebugText(), "Variable 'x': domain = { 2.000000 }");
  EXPECT_EQ(solver.NewRowConstraint(-kInf, 5, "c")->DebugText(),
            "Constraint 'c': <linear expr> ≤ 5.000000");
  EXPECT_EQ(solver.NewRowConstraint(1, 5, "d")->DebugText(),
            "Constraint 'd': <linear expr> ∈ [1.000000, 5.000000]");
  EXPECT_EQ(solver.NewRowConstraint(-kInf, kInf, "e")->DebugText(), "Constraint 'e': ALWAYS TRUE");
}

TEST(MPSolver, AnOptimumPassesTheCheckAfterTheSolve) {
  check_solution_after_solve = true;
  Segment segment(true);
  EXPECT_EQ(segment.solver.Solve(), MPResultStatus::OPTIMAL);
  check_solution_after_solve = false;
}

// A value or activity misses a bound when it lies beyond the bound moved out by the tolerance, to
// the last bit of that sum; an infinite bound is never missed.
TEST(MPSolver, TheCheckMeasuresEachMissAgainstTheBoundMovedByTheTolerance) {
  // The integer x is solved at 2.4 and read as 2: the row 2.4 <= x misses by the distance
  // 0.39999999999999991, but 2 lies above 2.4 - 0.3999999999999998, which rounds to 2.
  MPSolver rounded("Rounded", MPSolver::TRELP_LP);
  MPSolverVariable* x = rounded.NewVariable(0, 10, /*integer=*/true, "x");
  rounded.NewRowConstraint(2.4, 2.4, "r")->SetVariableCoefficient(x, 1);
  rounded.Objective().SetVariableCoefficient(x, 1);
  ASSERT_EQ(rounded.Solve(), MPResultStatus::OPTIMAL);
  ASSERT_EQ(x->SolutionValue(), 2.0);
  EXPECT_TRUE(rounded.CheckSolution(0.3999999999999998, true));
  const std::string logged = Logged([&] { EXPECT_FALSE(rounded.CheckSolution(0.39, true)); });
  EXPECT_NE(logged.find("Activity 2 too low for Constraint 'r'"), std::string::npos) << logged;

  // Unsolved, every value reads 0, beside bounds of +inf or -inf alone.
  MPSolver endless("Endless", MPSolver::TRELP_LP);
  endless.NewContinuousVariable(kInf, kInf, "v");
  endless.NewContinuousVariable(-kInf, -kInf, "w");
  endless.NewRowConstraint(kInf, kInf, "c");
  endless.NewRowConstraint(-kInf, -kInf, "d");
  Logged([&] { EXPECT_TRUE(endless.CheckSolution(1e-9, true)); });
}

}  // namespace
}  // namespace optimization
