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
// caps and takes row 5; C's 0.5 on row 3 is over the cap. D, whose largest magnitude is not 1 and
// so was not scaled, never fills row 7, though nothing else can; nor does any column of A, B and C
// taken at other than its scale.
TEST(InitialBasis, BixbyTakesOnlyColumnsScaledToALargestMagnitudeOfOne) {
  for (const double d_largest : {0.5, 0.75, 1.0000001, 2.0}) {
    const IndexList basis = Complete(BixbyExample(1.0, d_largest));
    EXPECT_EQ(basis[3], 0) << d_largest;
    EXPECT_EQ(basis[5], 1) << d_largest;
    EXPECT_EQ(basis[7], kNone) << "D's largest " << d_largest;
  }
  EXPECT_EQ(Complete(BixbyExample(1.0, 1.0))[7], 3);
  const IndexList unscaled = Complete(BixbyExample(0.75, 0.5));
  for (const int row : {3, 5, 7}) EXPECT_EQ(unscaled[row], kNone) << row;
}

}  // namespace
}  // namespace optimization::trelp
