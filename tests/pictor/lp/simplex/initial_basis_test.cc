#include "pictor/lp/simplex/initial_basis.h"

#include <gtest/gtest.h>

#include <vector>

namespace optimization::trelp {
namespace {

constexpr int kRows = 8;

// Columns A, B and C of Bixby's example, each multiplied by `factor`, after one more column D,
// whose largest entry is `d_largest`, alone on row 7. Their lower bounds 0, 1, 2 and 3 rank them A,
// B, C, then D. The program is in equations form.
LinearProgram BixbyExample(double factor, double d_largest) {
  LinearProgram lp;
  for (int row = 0; row < kRows; ++row) lp.SetConstraintBounds(lp.CreateNewConstraint(), {0, 0});
  const std::vector<std::vector<std::pair<int, double>>> columns = {
      {{3, 1.0}, {5, 0.5}}, {{5, 1.0}, {7, 0.9}}, {{7, 1.0}, {3, 0.5}}};
  for (int col = 0; col < 4; ++col) {
    lp.SetVariableBounds(lp.CreateNewVariable(), {static_cast<double>(col), kInfinity});
  }
  for (int col = 0; col < 3; ++col) {
    for (const auto& [row, a] : columns[col]) lp.SetCoefficient(row, col, factor * a);
  }
  lp.SetCoefficient(7, 3, d_largest);
  lp.CleanUp();
  lp.AddMissingSlacks(false);
  return lp;
}

// Rows 3, 5 and 7 are open; the others hold their slacks.
IndexList Complete(const LinearProgram& lp) {
  SimplexProblem problem;
  problem.Load(lp, false);
  const std::vector<VariableType> types(lp.num_cols(), VariableType::LOWER_BOUNDED);
  IndexList basis;
  for (int row = 0; row < kRows; ++row) basis.push_back(lp.SlackVariable(row));
  for (const int row : {3, 5, 7}) basis[row] = kNone;
  InitialBasis(problem, types).BixbyCompletion(4, basis);
  return basis;
}

// A takes row 3 and caps it at 0.01; B fails the 0.99 test on the only untouched row, 7, fits the
// caps and takes row 5; C's 0.5 on row 3 is over the cap. Scaling leaves a column's largest
// magnitude in ]0.5, 1] and Bixby's thresholds are relative to it, so a factor of 0.75 changes
// nothing. D, unscaled, never fills row 7, though nothing else can.
TEST(InitialBasis, BixbyJudgesEachColumnAgainstItsLargestEntry) {
  const struct {
    double factor;
    double d_largest;
  } kCases[] = {{1.0, 0.5}, {0.75, 0.5}, {1.0, 1.0000001}, {0.5000001, 2.0}};
  for (const auto& [factor, d_largest] : kCases) {
    const IndexList basis = Complete(BixbyExample(factor, d_largest));
    EXPECT_EQ(basis[3], 0) << factor;
    EXPECT_EQ(basis[5], 1) << factor;
    EXPECT_EQ(basis[7], kNone) << factor << ", D's largest " << d_largest;
  }
  // With a largest magnitude in ]0.5, 1], D is taken where the others leave row 7 open.
  EXPECT_EQ(Complete(BixbyExample(1.0, 0.75))[7], 3);
}

}  // namespace
}  // namespace optimization::trelp
