#include "pictor/lp/driver/exact_infeasibility_proof.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/lp/program_text.h"

namespace optimization::trelp {
namespace {

LinearProgram ProgramOf(const std::string& body) {
  return ReadSmallPrograms("## program\nmin setting=0 offset=0\n" + body)[0].lp;
}

TEST(RowWeightsProveNoPoint, ProofsHoldOnlyWhereTheExactCombinationHasNoPoint) {
  const struct {
    const char* name;
    const char* program;
    DenseVector weights;
    bool proves;
  } cases[] = {
      // x0 <= 1 and x0 >= 1 + 2^-52.
      {"a bound missed by its last bit",
       "  x0: cost 0 in [0, 1]\n  r0: 1.0000000000000002 <= [1] <= inf\n",
       {1.0},
       true},
      {"its weight of the other sign",
       "  x0: cost 0 in [0, 1]\n  r0: 1.0000000000000002 <= [1] <= inf\n",
       {-1.0},
       true},
      {"no weight at all",
       "  x0: cost 0 in [0, 1]\n  r0: 1.0000000000000002 <= [1] <= inf\n",
       {0.0},
       false},
      {"the row met at the bound", "  x0: cost 0 in [0, 1]\n  r0: 1 <= [1] <= inf\n", {1.0}, false},
      // x0 + x1 >= 1 and x0 + x1 <= 1 - 2^-53, both free: the entries cancel exactly.
      {"free columns whose entries cancel exactly",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [-inf, inf]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1, 1] <= 0.99999999999999989\n",
       {1.0, -1.0},
       true},
      // The same but for 2^-53 of x1's second entry: x1 >= 1 meets both rows.
      {"a free column left an entry of 2^-53",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [-inf, inf]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1, 0.99999999999999989] <= 0.99999999999999989\n",
       {1.0, -1.0},
       false},
      // 1e300 x0 >= 1e-300 where x0 <= 0: the combination's largest value, -1e-600, lies far
      // below the doubles, and counts all the same.
      {"terms of 1e300 against a bound of 1e-300",
       "  x0: cost 0 in [-1, 0]\n  r0: 1e-300 <= [1e+300] <= inf\n",
       {1e-300},
       true},
      {"an empty row whose bounds leave out 0",
       "  x0: cost 0 in [0, 1]\n  r0: 1e-30 <= [0] <= 1\n",
       {3.0},
       true},
      {"a weight that is no number",
       "  x0: cost 0 in [0, 1]\n  r0: 2 <= [1] <= inf\n",
       {std::nan("")},
       false},
      {"weights of the wrong size",
       "  x0: cost 0 in [0, 1]\n  r0: 2 <= [1] <= inf\n",
       {1.0, 1.0},
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowWeightsProveNoPoint(ProgramOf(c.program), c.weights), c.proves) << c.name;
  }
}

// Programs of small integers around a point within the column bounds, with every row's bounds
// holding its activity there: no weights at all may prove them infeasible. Moving one row's lower
// bound past the most that its columns reach leaves the program empty, and that row's weight
// alone proves it.
TEST(RowWeightsProveNoPoint, NoWeightsProveAProgramThatHasAPoint) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> small(-4, 4);
  std::uniform_real_distribution<double> weight(-2.0, 2.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int num_cols = 1 + trial % 4, num_rows = 1 + trial % 3;
    LinearProgram lp;
    std::vector<double> point(num_cols);
    for (int col = 0; col < num_cols; ++col) {
      lp.CreateNewVariable();
      point[col] = small(random);
      // Some columns free, some fixed at the point, some within a range around it.
      const int kind = small(random);
      Bounds bounds{point[col] - 2, point[col] + 1};
      if (kind < -2) bounds = {-kInfinity, kInfinity};
      if (kind > 2) bounds = {point[col], point[col]};
      lp.SetVariableBounds(col, bounds);
    }
    std::vector<std::vector<double>> rows(num_rows, std::vector<double>(num_cols));
    for (int row = 0; row < num_rows; ++row) {
      lp.CreateNewConstraint();
      double activity = 0.0;
      for (int col = 0; col < num_cols; ++col) {
        rows[row][col] = small(random);
        activity += rows[row][col] * point[col];
        lp.SetCoefficient(row, col, rows[row][col]);
      }
      lp.SetConstraintBounds(row, {activity - (trial % 2), activity});
    }
    lp.CleanUp();
    for (int draw = 0; draw < 20; ++draw) {
      DenseVector weights(num_rows);
      for (double& w : weights) w = draw % 3 == 0 ? std::round(weight(random)) : weight(random);
      ASSERT_FALSE(RowWeightsProveNoPoint(lp, weights)) << trial << ", " << draw;
    }
    // Row 0's most over the column bounds, where every column with an entry there is bounded.
    double most = 0.0;
    bool bounded = true;
    for (int col = 0; col < num_cols; ++col) {
      const Bounds bounds = lp.VariableBounds(col);
      const double a = rows[0][col];
      if (a == 0.0) continue;
      bounded &= bounds.HasLower() && bounds.HasUpper();
      most += a > 0.0 ? a * bounds.upper : a * bounds.lower;
    }
    if (!bounded) continue;
    lp.SetConstraintBounds(0, {most + 1, kInfinity});
    DenseVector weights(num_rows, 0.0);
    weights[0] = 0.5;
    EXPECT_TRUE(RowWeightsProveNoPoint(lp, weights)) << trial;
  }
}

}  // namespace
}  // namespace optimization::trelp
