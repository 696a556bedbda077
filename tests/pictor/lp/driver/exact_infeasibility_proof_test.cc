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

// Weights that leave a column without a bound on the side that the proof needs an entry of their
// rounding alone prove nothing as they stand; repaired, so that the rows that meet such columns
// take those entries out exactly, they prove what the program is.
TEST(RepairedRowWeightsProveNoPoint, CancelColumnsWithoutABoundExactly) {
  const struct {
    const char* name;
    const char* program;
    DenseVector weights;
    bool proves;
  } cases[] = {
      // x0 + x1 >= 1 and (1 + 2^-52) x0 + x1 <= 0.5 over a free x0 and x1 in [0, 1]: weights of
      // 1 and -1 leave x0 an entry of 2^-52, weights of 1 + 2^-52 and -1 none.
      {"a free column's entry of 2^-52",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [0, 1]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1.0000000000000002, 1] <= 0.5\n",
       {1.0, -1.0},
       true},
      // The same rows with x1 free as well: x0 = -2^53, x1 = 2^53 + 1 meets both.
      {"two free columns that the rows leave a point",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [-inf, inf]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1.0000000000000002, 1] <= 0.5\n",
       {1.0, -1.0},
       false},
      // Rows 0 and 2 are the same; row 3 is -row 0 but for 5.3e-11 of x0's entry, row 1 a tenth of
      // row 0 but for 1.8e-14 of x1's. The combination that cancels both free columns needs row
      // 1, which the weights leave out: pivots on the rows they weight alone cancel it whole.
      {"free columns cancelled only through a row without weight",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [-inf, inf]\n"
       "  r0: 28.403643394061085 <= [-5.2956051447520416, 1.7651623310789724] <= "
       "33.403643394061085\n"
       "  r1: 1.8403643394032683 <= [-0.52956051447520414, 0.17651623310791487] <= "
       "2.8403643394032683\n"
       "  r2: 28.403643394061085 <= [-5.2956051447520416, 1.7651623310789724] <= "
       "33.403643394061085\n"
       "  r3: -28.403643391220722 <= [5.2956051448049974, -1.7651623310789724] <= "
       "-27.403643391220722\n",
       {0.25, 0.0, 0.25, 0.5},
       true},
      // A weight of the wrong sign on a row without that bound leaves the combination: here the
      // tiny weight on r2, a row without a lower bound, whose part the repair does without.
      {"a weight that points to a bound that is not there",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [0, 1]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1.0000000000000002, 1] <= 0.5\n"
       "  r2: -inf <= [0, 1] <= 5\n",
       {1.0, -1.0, 1e-20},
       true},
      {"a weight that is no number",
       "  x0: cost 0 in [-inf, inf]\n  x1: cost 0 in [0, 1]\n"
       "  r0: 1 <= [1, 1] <= inf\n  r1: -inf <= [1.0000000000000002, 1] <= 0.5\n",
       {1.0, std::nan("")},
       false},
  };
  for (const auto& c : cases) {
    const LinearProgram lp = ProgramOf(c.program);
    EXPECT_FALSE(RowWeightsProveNoPoint(lp, c.weights)) << c.name;
    EXPECT_EQ(RepairedRowWeightsProveNoPoint(lp, c.weights), c.proves) << c.name;
  }
}

// A row alone proves the program empty where its activity's range over the column bounds, summed
// exactly, misses its bounds.
TEST(RowAloneProvesNoPoint, RowsWhoseRangeMissesTheirBoundsExactly) {
  const struct {
    const char* name;
    const char* program;
    bool proves;
  } cases[] = {
      {"an empty row whose bound leaves out 0 by 1e-15",
       "  x0: cost 0 in [-1e+300, 1]\n  r0: -inf <= [0] <= -1e-15\n", true},
      {"an empty row that holds 0", "  x0: cost 0 in [-1, 1]\n  r0: -1e-15 <= [0] <= 0\n", false},
      {"the largest activity below the lower bound by its last bit",
       "  x0: cost 0 in [0, 1]\n  r0: 1.0000000000000002 <= [1] <= inf\n", true},
      {"the least activity above the upper bound by its last bit",
       "  x0: cost 0 in [2, 3]\n  r0: -inf <= [1] <= 1.9999999999999998\n", true},
      {"the row met at its bound", "  x0: cost 0 in [0, 1]\n  r0: 1 <= [1] <= inf\n", false},
      // 1e300 x0 - 1e300 x1 over x0 = x1 = 1 is 0 exactly, below the bound of 1e-300.
      {"terms of 1e300 that cancel beside a bound of 1e-300",
       "  x0: cost 0 in [1, 1]\n  x1: cost 0 in [1, 1]\n  r0: 1e-300 <= [1e+300, -1e+300] <= inf\n",
       true},
      {"a column without the bound that the row needs",
       "  x0: cost 0 in [0, inf]\n  r0: -inf <= [1] <= -1\n", true},
      {"a column without a bound the other way",
       "  x0: cost 0 in [-inf, 0]\n  r0: -inf <= [1] <= -1\n", false},
  };
  for (const auto& c : cases) {
    const LinearProgram lp = ProgramOf(c.program);
    EXPECT_EQ(RowAloneProvesNoPoint(lp, lp.TransposeMatrix(), 0), c.proves) << c.name;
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
    // Every third program also has a row three times row 0 but for 2^-36 of one entry, tight at
    // the point (every product and sum there is exact): weights of row 0 and it nearly cancel, as
    // the weights that the repair starts from do.
    const int num_weighted = num_rows + (trial % 3 == 0 ? 1 : 0);
    if (num_weighted > num_rows) {
      const int near = lp.CreateNewConstraint();
      double activity = 0.0;
      for (int col = 0; col < num_cols; ++col) {
        const double a = 3.0 * rows[0][col] + (col == 0 ? 0x1p-36 : 0.0);
        lp.SetCoefficient(near, col, a);
        activity += a * point[col];
      }
      lp.SetConstraintBounds(near, {activity, activity});
    }
    lp.CleanUp();
    for (int draw = 0; draw < 20; ++draw) {
      DenseVector weights(num_weighted);
      for (double& w : weights) w = draw % 3 == 0 ? std::round(weight(random)) : weight(random);
      if (num_weighted > num_rows && draw % 2 == 0) weights[num_rows] = -weights[0] / 3.0;
      ASSERT_FALSE(RowWeightsProveNoPoint(lp, weights)) << trial << ", " << draw;
      ASSERT_FALSE(RepairedRowWeightsProveNoPoint(lp, weights)) << trial << ", " << draw;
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
    DenseVector weights(num_weighted, 0.0);
    weights[0] = 0.5;
    EXPECT_TRUE(RowWeightsProveNoPoint(lp, weights)) << trial;
  }
}

}  // namespace
}  // namespace optimization::trelp
