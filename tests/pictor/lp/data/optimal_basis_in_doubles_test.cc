#include "pictor/lp/data/optimal_basis_in_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/lp/data/exact_descent.h"

namespace optimization::trelp {
namespace {

constexpr double kInf = kInfinity;

struct Row {
  std::vector<double> entries;
  Bounds bounds;
};

LinearProgram Program(const std::vector<double>& costs, const std::vector<Bounds>& columns,
                      const std::vector<Row>& rows) {
  LinearProgram lp;
  for (size_t col = 0; col < costs.size(); ++col) {
    lp.CreateNewVariable();
    lp.SetObjectiveCoefficient(col, costs[col]);
    lp.SetVariableBounds(col, columns[col]);
  }
  for (const Row& row : rows) {
    const int index = lp.CreateNewConstraint();
    lp.SetConstraintBounds(index, row.bounds);
    for (size_t col = 0; col < row.entries.size(); ++col) {
      if (row.entries[col] != 0.0) lp.SetCoefficient(index, col, row.entries[col]);
    }
  }
  lp.CleanUp();
  return lp;
}

using VS = VariableStatus;
using CS = ConstraintStatus;

// min x0 + 2 x1 + 0.1 x2 on x0 + x1 >= 1, x1 - 0.7 x2 >= 0: at x0 = 1, x1 = x2 = 0 the second
// row's activity is basic on its bound of 0 by the pattern alone (no variable off the basis away
// from 0 meets that row), and every reduced cost lies far beyond its doubt.
TEST(ExactlyOptimalInDoubles, ShowsAnOptimumWhoseDegenerateValuesThePatternMakesZero) {
  const LinearProgram lp = Program({1, 2, 0.1}, {{0, kInf}, {0, kInf}, {0, kInf}},
                                   {{{1, 1, 0}, {1, kInf}}, {{0, 1, -0.7}, {0, kInf}}});
  const std::vector<VS> columns = {VS::BASIC, VS::AT_LOWER_BOUND, VS::AT_LOWER_BOUND};
  const std::vector<CS> rows = {CS::AT_LOWER_BOUND, CS::BASIC};
  EXPECT_TRUE(ExactlyOptimalInDoubles(lp, columns, rows, 1.0, 1e-9));
  EXPECT_FALSE(ExactlyOptimalInDoubles(lp, columns, rows, 1.0 + 2e-9, 1e-9));
  EXPECT_EQ(ExactOptimumBeside(lp, columns, rows, 1.0, 1e-9, 1e8, 100),
            ExactOptimumVerdict::kWithin);
  // Priced so that x1 gains (its cost below that of x0), the basis is not optimal.
  const LinearProgram cheaper = Program({1, 0.5, 0.1}, {{0, kInf}, {0, kInf}, {0, kInf}},
                                        {{{1, 1, 0}, {1, kInf}}, {{0, 1, -0.7}, {0, kInf}}});
  EXPECT_FALSE(ExactlyOptimalInDoubles(cheaper, columns, rows, 1.0, 1e-9));
}

// 0.1 x0 - x1 = 0 with x0 fixed at 3: x1 = 0.1 * 3 exactly, which is not the double 0.3, so an
// upper bound of 0.3 on x1 lies within the rounding of the solve: the exact vertex misses it
// by 2.8e-17, and only exact arithmetic can tell. An upper bound of 0.31 it clears.
TEST(ExactlyOptimalInDoubles, LeavesToExactArithmeticAValueWithinItsRoundingOfABound) {
  for (const double bound : {0.3, 0.31}) {
    const LinearProgram lp = Program({0, 1}, {{3, 3}, {0, bound}}, {{{0.1, -1}, {0, 0}}});
    const std::vector<VS> columns = {VS::FIXED_VALUE, VS::BASIC};
    const std::vector<CS> rows = {CS::FIXED_VALUE};
    const double claimed = 0.1 * 3;
    EXPECT_EQ(ExactlyOptimalInDoubles(lp, columns, rows, claimed, 1e-9), bound != 0.3) << bound;
    EXPECT_EQ(ExactOptimumBeside(lp, columns, rows, claimed, 1e-9, 1e8, 100),
              bound == 0.3 ? ExactOptimumVerdict::kInfeasible : ExactOptimumVerdict::kWithin)
        << bound;
  }
}

// x0 + x1 + x2 = 2 and x0 - x1 + 5 x2 = 0 at x2 = 0 put x0 and x1 at 1, x0 on its upper bound
// of 1, which only the arithmetic of both rows shows; the vertex is a point of doubles whose
// residual is exactly 0, so it is the basis's own. So are the prices (1, 0), which leave x2 of
// cost 1 a reduced cost of exactly 0, and of cost 1 - 2^-53 one of -1.1e-16, which gains.
TEST(ExactlyOptimalInDoubles, TakesTheValuesAndPricesOfDoublesThatMeetTheBasisExactly) {
  for (const double cost : {1.0, 1.0 - 0x1p-53}) {
    const LinearProgram lp = Program({1, 1, cost}, {{0, 1}, {0, kInf}, {0, kInf}},
                                     {{{1, 1, 1}, {2, 2}}, {{1, -1, 5}, {0, 0}}});
    const std::vector<VS> columns = {VS::BASIC, VS::BASIC, VS::AT_LOWER_BOUND};
    const std::vector<CS> rows = {CS::FIXED_VALUE, CS::FIXED_VALUE};
    EXPECT_EQ(ExactlyOptimalInDoubles(lp, columns, rows, 2.0, 1e-9), cost == 1.0) << cost;
  }
}

// min -x0 - x1 on 3 x0 + x1 <= 4, x0 + 3 x1 <= 4, x0 <= 1: at (1, 1) both rows and x0's bound
// hold, a degenerate vertex that no pattern shows, solved in doubles through pivots of thirds; the
// vertex snapped onto the grid meets the rows exactly, and so do the prices (-0.25, -0.25). Where
// x0's bound is 1 - 2^-52, the same vertex misses it.
TEST(ExactlyOptimalInDoubles, SnapsAVertexOfIntegersThatItsSolveLeftOffByRounding) {
  for (const double bound : {1.0, 1.0 - 0x1p-52}) {
    const LinearProgram lp =
        Program({-1, -1}, {{0, bound}, {0, kInf}}, {{{3, 1}, {-kInf, 4}}, {{1, 3}, {-kInf, 4}}});
    EXPECT_EQ(ExactlyOptimalInDoubles(lp, {VS::BASIC, VS::BASIC},
                                      {CS::AT_UPPER_BOUND, CS::AT_UPPER_BOUND}, -2.0, 1e-9),
              bound == 1.0)
        << bound;
  }
}

// A free column off the basis stays only where its reduced cost is exactly 0, which the pattern
// shows where its column and cost meet nothing priced; a singular basis is not shown.
TEST(ExactlyOptimalInDoubles, TakesAFreeColumnOffTheBasisOnlyWhereThePatternPricesItAtZero) {
  // min x0 on x0 >= 1; x1 free, of cost 0, in no priced row (its row is basic).
  const LinearProgram lp =
      Program({1, 0}, {{-kInf, kInf}, {-kInf, kInf}}, {{{1, 0}, {1, kInf}}, {{0, 1}, {-1, 1}}});
  EXPECT_TRUE(ExactlyOptimalInDoubles(lp, {VS::BASIC, VS::FREE}, {CS::AT_LOWER_BOUND, CS::BASIC},
                                      1.0, 1e-9));
  // Of cost 1e-300, it gains without end.
  const LinearProgram gains = Program({1, 1e-300}, {{-kInf, kInf}, {-kInf, kInf}},
                                      {{{1, 0}, {1, kInf}}, {{0, 1}, {-1, 1}}});
  EXPECT_FALSE(ExactlyOptimalInDoubles(gains, {VS::BASIC, VS::FREE},
                                       {CS::AT_LOWER_BOUND, CS::BASIC}, 1.0, 1e-9));
  // Two basic columns of the same entries make no basis.
  const LinearProgram twins =
      Program({1, 1}, {{0, kInf}, {0, kInf}}, {{{1, 1}, {1, kInf}}, {{1, 1}, {1, kInf}}});
  EXPECT_FALSE(ExactlyOptimalInDoubles(twins, {VS::BASIC, VS::BASIC},
                                       {CS::AT_LOWER_BOUND, CS::AT_LOWER_BOUND}, 1.0, 1e-9));
}

// Every basis of small random programs of decimal entries, with many rows of bound 0 so that most
// vertices are degenerate: wherever a basis is shown optimal within a range about its objective in
// doubles, the exact simplex from the rows' basis, whose last turns no shortcut takes, ends
// within that range too.
TEST(ExactlyOptimalInDoubles, AgreesWithTheExactSimplexOnEveryBasisOfRandomPrograms) {
  std::mt19937_64 random(93);
  const auto decimal = [&](int spread) {
    const int digits = static_cast<int>(random() % 2001) - 1000;
    return digits == 0 ? 0.0 : digits / std::pow(10.0, 1 + random() % spread);
  };
  int shown = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const int m = 2 + random() % 3;
    const int n = 2 + random() % 3;
    std::vector<double> costs(n);
    for (double& cost : costs) cost = random() % 3 == 0 ? 0.0 : std::abs(decimal(2)) + 0.5;
    std::vector<Bounds> columns(n, Bounds{0, kInf});
    for (Bounds& bounds : columns) {
      if (random() % 3 == 0) bounds.upper = 1 + random() % 4;
    }
    std::vector<Row> rows(m);
    for (Row& row : rows) {
      row.entries.resize(n);
      for (double& entry : row.entries) entry = random() % 3 == 0 ? 0.0 : decimal(2);
      row.bounds = random() % 2 == 0 ? Bounds{0, kInf} : Bounds{std::abs(decimal(1)), kInf};
    }
    const LinearProgram lp = Program(costs, columns, rows);
    if (lp.num_rows() != m) continue;
    // Every choice of m basic variables among the n + m, the others at their lower bounds.
    for (uint32_t mask = 0; mask < (1u << (n + m)); ++mask) {
      if (__builtin_popcount(mask) != m) continue;
      std::vector<VS> column_statuses(n, VS::AT_LOWER_BOUND);
      std::vector<CS> row_statuses(m, CS::AT_LOWER_BOUND);
      for (int v = 0; v < n + m; ++v) {
        if ((mask >> v & 1) == 0) continue;
        if (v < n) {
          column_statuses[v] = VS::BASIC;
        } else {
          row_statuses[v - n] = CS::BASIC;
        }
      }
      // The vertex's objective in doubles, from a wide range that any basis nearly optimal meets.
      for (const double allowance : {1e-9, 1e3}) {
        for (const double claimed : {0.0, 1.0, 3.0}) {
          if (!ExactlyOptimalInDoubles(lp, column_statuses, row_statuses, claimed, allowance)) {
            continue;
          }
          ++shown;
          // From the rows' basis, the columns at their lower bounds.
          const std::vector<VS> at_lower(n, VS::AT_LOWER_BOUND);
          const std::vector<CS> row_basis(m, CS::BASIC);
          EXPECT_EQ(ExactOptimumBeside(lp, at_lower, row_basis, claimed, allowance, 1e8, 1000),
                    ExactOptimumVerdict::kWithin)
              << "trial " << trial << " mask " << mask << " claimed " << claimed;
        }
      }
    }
  }
  EXPECT_GT(shown, 50);
}

}  // namespace
}  // namespace optimization::trelp
