#include "pictor/lp/simplex/primal_edge_norms.h"

#include <gtest/gtest.h>

#include "pictor/lp/simplex/revised_simplex.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

LinearProgram InEquationsForm(LinearProgram lp) {
  lp.AddMissingSlacks(false);
  return lp;
}

// The column norms depend on the matrix alone: a new basis leaves them, and their cost is counted
// in the work once.
TEST(PrimalEdgeNorms, ComputesTheColumnNormsOnceWhateverTheBasis) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({30, 20}, 1).lp);
  SimplexProblem problem;
  problem.Load(lp, false);  // Views the program's matrix.
  const IndexList basis;
  BasisFactorization factorization(problem.matrix_view, basis);
  VariableStatusSets statuses(problem);
  PrimalEdgeNorms norms(problem, statuses, factorization);

  const DenseVector first = norms.ColumnL2Norms();
  const int64_t work = norms.work_entries();
  EXPECT_EQ(work, problem.packed_matrix.num_entries());
  norms.Invalidate();
  EXPECT_EQ(norms.ColumnL2Norms(), first);
  EXPECT_EQ(norms.work_entries(), work);
}

// An unknown rule is priced as steepest edge, and said at each choice that it spoils.
TEST(PrimalEdgeNorms, UnknownPricingRuleIsLoggedAtEachChoice) {
#ifndef NDEBUG
  GTEST_SKIP() << "The messages of a debug build refuse a value outside the enumeration.";
#endif
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({60, 50}, 3).lp);
  TrelpParameters steepest;
  TrelpParameters unknown;
  unknown.set_optimization_phase_pricing(static_cast<TrelpParameters::PricingMethod>(3));
  RevisedSimplex known_simplex;
  RevisedSimplex unknown_simplex;
  known_simplex.ApplyParameters(steepest);
  unknown_simplex.ApplyParameters(unknown);
  TimeLimit time_limit;
  ASSERT_TRUE(known_simplex.Solve(lp, &time_limit).ok());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(unknown_simplex.Solve(lp, &time_limit).ok());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(unknown_simplex.IterationCount(), known_simplex.IterationCount());
  EXPECT_EQ(unknown_simplex.ObjectiveValue(), known_simplex.ObjectiveValue());

  const std::string line = "Unknown pricing rule: 3. Using steepest edge.";
  // The line names the pricing's source, not the build's file.
  EXPECT_NE(log.find("entering_variable:"), std::string::npos);
  int lines = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  const int64_t optimization_iterations = known_simplex.effort().phase_two_iterations;
  EXPECT_GT(optimization_iterations, 1);
  EXPECT_GE(lines, optimization_iterations);
}

}  // namespace
}  // namespace optimization::trelp
