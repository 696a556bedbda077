#include "pictor/lp/simplex/primal_edge_norms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/simplex/revised_simplex.h"
#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/log_lines.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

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

// A devex weight takes the length of the entering direction summed over the whole vector with
// compensation, zeros included, which may round otherwise than a sum over the listed entries.
TEST(PrimalEdgeNorms, DevexWeightOfTheLeavingColumnSumsTheWholeDirection) {
  const LinearProgram lp = InEquationsForm(MakePlantedProgram({12, 20, 6}, 4).lp);
  LoadedState loaded(lp, TrelpParameters(), 3, 4);
  SimplexState& state = loaded.state();
  const int rows = loaded.num_rows();
  ASSERT_GE(rows, 8);
  // A seeded direction whose two sums differ in the weight.
  base::MTRandom random("devex");
  IndexedVector direction;
  int leaving_row = kNone;
  double expected = 0.0;
  for (int trial = 0; trial < 10000 && leaving_row == kNone; ++trial) {
    direction.Reset(rows);
    int largest = kNone;
    for (int row = 0; row < rows; ++row) {
      if (random.Uniform(3) != 0) continue;
      direction[row] = random.RandDouble() * (random.Uniform(2) ? 1.0 : 1e-8);
      direction.non_zeros.push_back(row);
      if (largest == kNone || direction[row] > direction[largest]) largest = row;
    }
    if (largest == kNone) continue;
    const double pivot = direction[largest];
    const double whole = std::max(1.0, std::sqrt(PreciseSquaredNorm(direction.values)) / pivot);
    const double listed = std::max(1.0, std::sqrt(SquaredNorm(direction)) / pivot);
    if (whole != listed) {
      leaving_row = largest;
      expected = whole;
    }
  }
  ASSERT_NE(leaving_row, kNone);
  const int leaving_col = state.basis[leaving_row];
  const int entering_col = loaded.SomeNonBasicColumn();
  state.entering_variable.UsePricingMethod(TrelpParameters::DEVEX);
  state.primal_norms.ReferenceWeights();
  state.update_row.Invalidate();
  state.primal_norms.UpdateForPivot(entering_col, leaving_col, leaving_row, direction,
                                    state.update_row);
  EXPECT_EQ(state.primal_norms.ReferenceWeights()[leaving_col], expected);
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

  // Every line names the pricing's source, not the build's file.
  const std::vector<std::string> logged =
      LogLinesWith(log, "Unknown pricing rule: 3. Using steepest edge.");
  for (const std::string& line : logged)
    EXPECT_TRUE(LoggedUnder(line, "entering_variable")) << line;
  const int lines = static_cast<int>(logged.size());
  const int64_t optimization_iterations = known_simplex.effort().phase_two_iterations;
  EXPECT_GT(optimization_iterations, 1);
  EXPECT_GE(lines, optimization_iterations);
}

}  // namespace
}  // namespace optimization::trelp
