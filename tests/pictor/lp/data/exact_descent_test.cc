#include "pictor/lp/data/exact_descent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

constexpr double kWork = 1e8;
constexpr int kTurns = 100;

struct Row {
  std::vector<double> entries;
  Bounds bounds;
};

LinearProgram Program(bool maximize, const std::vector<double>& costs,
                      const std::vector<Bounds>& columns, const std::vector<Row>& rows) {
  LinearProgram lp;
  lp.SetMaximization(maximize);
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

// Every row's activity basic, every column at its lower bound (or free at 0).
ExactOptimumVerdict FromRowBasis(const LinearProgram& lp, double claimed, double allowance,
                                 double work = kWork) {
  std::vector<VariableStatus> columns;
  for (int col = 0; col < lp.num_cols(); ++col) {
    columns.push_back(std::isfinite(lp.VariableBounds(col).lower) ? VariableStatus::AT_LOWER_BOUND
                                                                  : VariableStatus::FREE);
  }
  const std::vector<ConstraintStatus> rows(lp.num_rows(), ConstraintStatus::BASIC);
  return ExactOptimumBeside(lp, columns, rows, claimed, allowance, work, kTurns);
}

constexpr double kInf = kInfinity;

// max 3 x0 + 2 x1 on x0 + x1 <= 4, x0 + 3 x1 <= 6, x0 <= 3: the optimum 11 at (3, 1), two turns
// from the origin; and its minimising twin, whose optimum -11 lies at the same vertex.
TEST(ExactOptimumBeside, FollowsTurnsFromABasisToTheOptimum) {
  const std::vector<Row> rows = {{{1, 1}, {-kInf, 4}}, {{1, 3}, {-kInf, 6}}};
  const LinearProgram max = Program(true, {3, 2}, {{0, 3}, {0, kInf}}, rows);
  const LinearProgram min = Program(false, {-3, -2}, {{0, 3}, {0, kInf}}, rows);
  EXPECT_EQ(FromRowBasis(max, 11, 0), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(FromRowBasis(max, 10.5, 0.25), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(max, 11.5, 0.25), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(max, 11.5, 0.5), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(FromRowBasis(min, -11, 0), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(FromRowBasis(min, -11.75, 0.25), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(min, -5, 5), ExactOptimumVerdict::kOutside);
}

// min x0 on 0.1 x0 >= 0.3: the optimum is the ratio of the two doubles, 3 less 2.7756e-16, which
// lies strictly between the double below 3, 3 - 4.4e-16, and 3; each end of the range is summed
// exactly, and so is the offset, even where it cancels an objective of 1e250.
TEST(ExactOptimumBeside, ComparesTheOptimumExactlyWithTheRange) {
  const LinearProgram lp = Program(false, {1}, {{-kInf, kInf}}, {{{0.1}, {0.3, kInf}}});
  const double below = std::nextafter(3.0, 0.0);
  EXPECT_EQ(FromRowBasis(lp, 3, 3 - below), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(FromRowBasis(lp, 3, 0), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(lp, below, 0), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(lp, 3, 2.775e-16), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(FromRowBasis(lp, 3, 2.776e-16), ExactOptimumVerdict::kWithin);
  // min 1e250 x0 + 1e-12 x1 - 1e250 for x0 = 1, x1 in [-1e8, 0]: the optimum is near -1e-4.
  LinearProgram cancelled =
      Program(false, {1e250, 1e-12}, {{1, 1}, {-1e8, 0}}, {{{1, 1}, {-kInf, 2}}});
  cancelled.SetObjectiveOffset(-1e250);
  EXPECT_EQ(FromRowBasis(cancelled, 0, 1e-3), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(FromRowBasis(cancelled, 0, 1e-5), ExactOptimumVerdict::kOutside);
  // Entries far apart: 1e-300 x0 >= 3e-300 beside 1e300 x1 <= 1e300.
  const LinearProgram spread =
      Program(false, {1, -1}, {{-kInf, kInf}, {0, kInf}},
              {{{1e-300, 0}, {3e-300, kInf}}, {{0, 1e300}, {-kInf, 1e300}}});
  EXPECT_EQ(FromRowBasis(spread, 2, 1e-9), ExactOptimumVerdict::kWithin);
}

// The heaviest set of a path's vertices of which no two are neighbours, by dynamic programming:
// the linear program over the path's edges has it for its optimum, as the path is bipartite.
double HeaviestIndependentSet(const std::vector<double>& weights) {
  double with_last = 0.0;
  double without_last = 0.0;
  for (const double weight : weights) {
    const double with = without_last + weight;
    without_last = std::max(without_last, with_last);
    with_last = with;
  }
  return std::max(with_last, without_last);
}

// max w.x on x_j + x_(j+1) <= 1 along a path of 40 vertices, each row scaled by 0.1 (j + 1), which
// doubles hold only to 53 bits: from the rows' basis, each vertex that the optimum takes enters in
// a turn of its own, and the basis changes far more often than it is factorised anew.
TEST(ExactOptimumBeside, FollowsLongPathsAcrossFreshFactorisations) {
  constexpr int kVertices = 30;
  std::mt19937 random(5);
  for (int trial = 0; trial < 3; ++trial) {
    std::vector<double> weights(kVertices);
    for (double& weight : weights) weight = 1 + random() % 9;
    std::vector<Row> rows;
    for (int j = 0; j + 1 < kVertices; ++j) {
      const double scale = 0.1 * (j + 1);
      Row row{std::vector<double>(kVertices, 0.0), {-kInf, scale}};
      row.entries[j] = scale;
      row.entries[j + 1] = scale;
      rows.push_back(row);
    }
    const LinearProgram lp =
        Program(true, weights, std::vector<Bounds>(kVertices, Bounds{0, kInf}), rows);
    const double optimum = HeaviestIndependentSet(weights);
    EXPECT_EQ(FromRowBasis(lp, optimum, 0), ExactOptimumVerdict::kWithin) << trial;
    EXPECT_EQ(FromRowBasis(lp, optimum - 0.5, 0.25), ExactOptimumVerdict::kOutside) << trial;
    EXPECT_EQ(FromRowBasis(lp, optimum + 0.5, 0.25), ExactOptimumVerdict::kOutside) << trial;
  }
}

TEST(ExactOptimumBeside, TellsUnboundedAndInfeasiblePrograms) {
  // max x0 on x0 - x1 <= 1: x1 carries x0 without end.
  const LinearProgram unbounded =
      Program(true, {1, 0}, {{0, kInf}, {0, kInf}}, {{{1, -1}, {-kInf, 1}}});
  EXPECT_EQ(FromRowBasis(unbounded, 1, 1), ExactOptimumVerdict::kUnbounded);
  // x0 + x1 <= -1 for x0, x1 >= 0; and a row that misses its bound by the least double.
  const LinearProgram infeasible =
      Program(false, {1, 1}, {{0, kInf}, {0, kInf}}, {{{1, 1}, {-kInf, -1}}});
  EXPECT_EQ(FromRowBasis(infeasible, 0, 1), ExactOptimumVerdict::kInfeasible);
  const LinearProgram barely =
      Program(false, {1}, {{0, 1}}, {{{1}, {1 + 2.220446049250313e-16, kInf}}});
  EXPECT_EQ(FromRowBasis(barely, 1, 1), ExactOptimumVerdict::kInfeasible);
}

// min -x0 - 2 x1 - ... - 12 x11 on x0 + ... + x11 <= 1 from the origin: the first column that
// gains, entered turn after turn, passes every vertex on the way to x11 = 1; the steepest one is
// x11 itself, and its turn and the one that finds nothing to gain settle the optimum -12.
TEST(ExactOptimumBeside, EnteringTheSteepestGainSettlesInFewerTurns) {
  constexpr int kColumns = 12;
  std::vector<double> costs;
  for (int col = 0; col < kColumns; ++col) costs.push_back(-(col + 1.0));
  const LinearProgram lp = Program(false, costs, std::vector<Bounds>(kColumns, Bounds{0, kInf}),
                                   {{std::vector<double>(kColumns, 1.0), {-kInf, 1}}});
  const std::vector<VariableStatus> columns(kColumns, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  const auto verdict = [&](ExactEntering entering, int turns) {
    return ExactOptimumBeside(lp, columns, rows, -kColumns, 1e-9, kWork, turns, 0.0, nullptr,
                              entering);
  };
  EXPECT_EQ(verdict(ExactEntering::kFirstGaining, 2), ExactOptimumVerdict::kUndecided);
  EXPECT_EQ(verdict(ExactEntering::kFirstGaining, kColumns + 1), ExactOptimumVerdict::kWithin);
  EXPECT_EQ(verdict(ExactEntering::kSteepest, 2), ExactOptimumVerdict::kWithin);
}

// Random programs of a few rows of two-place decimals, from the rows' basis, which misses some of
// their bounds: first to a point, then down the objective, or to no point or a ray. Entering the
// steepest gain proves every verdict that Bland's rule proves, beside each range of a ladder of
// claims (but for a vertex below the range that one passes on its way to a ray).
TEST(ExactOptimumBeside, EnteringTheSteepestGainReachesTheVerdictsOfBlandsRule) {
  std::mt19937 random(17);
  const auto decimal = [&random] { return static_cast<double>(random() % 1999) / 100.0 - 9.99; };
  const std::vector<Bounds> kinds = {{0, kInf}, {-kInf, kInf}, {-1, 2}, {-kInf, 0.5}, {0.5, 0.5}};
  std::vector<int> counts(5, 0);
  for (int trial = 0; trial < 300; ++trial) {
    const int num_cols = 2 + trial % 6;
    const int num_rows = 1 + trial % 5;
    std::vector<Bounds> columns;
    std::vector<double> costs;
    for (int col = 0; col < num_cols; ++col) {
      columns.push_back(kinds[random() % kinds.size()]);
      costs.push_back(decimal());
    }
    std::vector<Row> rows;
    for (int row = 0; row < num_rows; ++row) {
      Row next{std::vector<double>(num_cols), {-kInf, decimal()}};
      for (double& entry : next.entries) entry = random() % 3 == 0 ? 0.0 : decimal();
      if (row % 3 == 1) next.bounds = {next.bounds.upper - 5, next.bounds.upper};
      if (row % 3 == 2) next.bounds = {next.bounds.upper, kInf};
      rows.push_back(next);
    }
    const LinearProgram lp = Program(trial % 2 == 0, costs, columns, rows);
    std::vector<VariableStatus> column_statuses;
    for (const Bounds& bounds : columns) {
      column_statuses.push_back(bounds.lower == bounds.upper  ? VariableStatus::FIXED_VALUE
                                : std::isfinite(bounds.lower) ? VariableStatus::AT_LOWER_BOUND
                                : std::isfinite(bounds.upper) ? VariableStatus::AT_UPPER_BOUND
                                                              : VariableStatus::FREE);
    }
    const std::vector<ConstraintStatus> row_statuses(lp.num_rows(), ConstraintStatus::BASIC);
    for (const double claimed : {-40.0, -10.0, -3.0, 0.0, 3.0, 10.0, 40.0}) {
      const auto verdict = [&](ExactEntering entering) {
        return ExactOptimumBeside(lp, column_statuses, row_statuses, claimed, 4.0, kWork, kTurns,
                                  0.0, nullptr, entering);
      };
      const ExactOptimumVerdict bland = verdict(ExactEntering::kFirstGaining);
      const ExactOptimumVerdict steepest = verdict(ExactEntering::kSteepest);
      ASSERT_NE(bland, ExactOptimumVerdict::kUndecided) << trial;
      // On an unbounded program, either path may first pass a vertex below the range.
      const auto unbounded_or_below = [](ExactOptimumVerdict v) {
        return v == ExactOptimumVerdict::kUnbounded || v == ExactOptimumVerdict::kOutside;
      };
      if (bland == ExactOptimumVerdict::kUnbounded || steepest == ExactOptimumVerdict::kUnbounded) {
        EXPECT_TRUE(unbounded_or_below(bland) && unbounded_or_below(steepest))
            << trial << " " << claimed;
      } else {
        EXPECT_EQ(steepest, bland) << trial << " " << claimed;
      }
      ++counts[static_cast<int>(bland)];
    }
  }
  // Each verdict of an end is met: within, outside, unbounded, no point.
  for (int verdict = 1; verdict < 5; ++verdict) EXPECT_GT(counts[verdict], 30) << verdict;
}

// A caller's limit stops the simplex before a turn: undecided, however plain the verdict.
TEST(ExactOptimumBeside, StopsWhenTheCallerSaysSo) {
  const LinearProgram infeasible =
      Program(false, {1, 1}, {{0, kInf}, {0, kInf}}, {{{1, 1}, {-kInf, -1}}});
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  int asked = 0;
  const auto never = [&asked] { return ++asked < 0; };
  EXPECT_EQ(ExactOptimumBeside(infeasible, columns, rows, 0, 1, kWork, kTurns, 0.0, never),
            ExactOptimumVerdict::kInfeasible);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(
      ExactOptimumBeside(infeasible, columns, rows, 0, 1, kWork, kTurns, 0.0, [] { return true; }),
      ExactOptimumVerdict::kUndecided);
}

// max 3 x0 + 1e-8 x2 on x0 + x1 <= 4, x0 <= 3, x1 - x2 <= 0: x2 runs away alone at a gain of
// 1e-8 a unit, the rounding of a cost, which a rate of 1e-6 counts for nothing; the optimum of the
// rest, 9, is followed past it. A rate below that gain leaves the ray standing.
TEST(ExactOptimumBeside, CountsForNothingTheRaysWithinTheRate) {
  const LinearProgram faint = Program(true, {3, 0, 1e-8}, {{0, 3}, {0, kInf}, {0, kInf}},
                                      {{{1, 1, 0}, {-kInf, 4}}, {{0, 1, -1}, {-kInf, 0}}});
  std::vector<VariableStatus> columns(3, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(2, ConstraintStatus::BASIC);
  for (const ExactEntering entering : {ExactEntering::kFirstGaining, ExactEntering::kSteepest}) {
    const auto verdict = [&](double claimed, double ray_rate) {
      return ExactOptimumBeside(faint, columns, rows, claimed, 1e-6, kWork, kTurns, ray_rate,
                                nullptr, entering);
    };
    EXPECT_EQ(verdict(9, 0.0), ExactOptimumVerdict::kUnbounded);
    EXPECT_EQ(verdict(9, 1e-9), ExactOptimumVerdict::kUnbounded);
    EXPECT_EQ(verdict(9, 1e-6), ExactOptimumVerdict::kWithin);
    EXPECT_EQ(verdict(8, 1e-6), ExactOptimumVerdict::kOutside);
  }
}

// max 1e-9 x0 + x1 on x1 - x0 <= 1, x1 <= 5: from the origin x0 runs away alone at a gain of 1e-9
// a unit, which a rate of 1e-6 counts for nothing; once x1 has entered, x0 carries x1 to its
// bound at a gain of 1 a unit, to the optimum 5 but for that ray, four better than the vertex of 1.
TEST(ExactOptimumBeside, EntersAgainAfterAPivotAVariableOffAFaintRay) {
  const LinearProgram faint =
      Program(true, {1e-9, 1}, {{0, kInf}, {0, 5}}, {{{-1, 1}, {-kInf, 1}}});
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  const auto verdict = [&](double claimed) {
    return ExactOptimumBeside(faint, columns, rows, claimed, 1e-6, kWork, kTurns, 1e-6);
  };
  EXPECT_EQ(verdict(1), ExactOptimumVerdict::kOutside);
  EXPECT_EQ(verdict(5), ExactOptimumVerdict::kWithin);
}

// From the origin of max x0 + x1 on x0 - x1 <= 1, x0 <= 3: the simplex passes the vertices (1, 0)
// and (3, 2), better than the range of 0 allows, to the ray along x1 that gains 1 a unit; a ray
// rate above that gain leaves it none, and a program whose optimum ends the simplex has no ray.
TEST(ExactRayBeside, FollowsTheSimplexToARayThatGainsBeyondTheRate) {
  const LinearProgram ray = Program(true, {1, 1}, {{0, 3}, {0, kInf}}, {{{1, -1}, {-kInf, 1}}});
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  EXPECT_TRUE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 0.0));
  EXPECT_TRUE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 0.5));
  EXPECT_FALSE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 1.5));
  const LinearProgram bounded = Program(true, {1, 1}, {{0, 3}, {0, 5}}, {{{1, -1}, {-kInf, 1}}});
  EXPECT_FALSE(ExactRayBeside(bounded, columns, rows, kWork, kTurns, 0.0));
}

// The same ray, past two vertices: the caller's limit is asked before each turn, and a stop at
// any of them leaves the ray unproven.
TEST(ExactRayBeside, StopsBeforeTheTurnAtWhichTheCallerSaysSo) {
  const LinearProgram ray = Program(true, {1, 1}, {{0, 3}, {0, kInf}}, {{{1, -1}, {-kInf, 1}}});
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  int turns = 0;
  EXPECT_TRUE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 0.0, [&turns] {
    ++turns;
    return false;
  }));
  ASSERT_GE(turns, 3);
  for (int stop_at = 1; stop_at <= turns; ++stop_at) {
    int asked = 0;
    EXPECT_FALSE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 0.0, [&asked, stop_at] {
      return ++asked >= stop_at;
    })) << stop_at;
    EXPECT_EQ(asked, stop_at);
  }
}

// max (1e8 + 2.98e-7) x1 - 1e8 x0 on x1 - x0 <= 1: once x1 is basic, x0 carries it without end at
// a gain of 2.98e-7 a unit, which terms of 1e8 leave known only to within about 3e-6: weighed
// exactly, the ray gains more than a rate of 1e-7 and no more than one of 1e-6.
TEST(ExactRayBeside, WeighsExactlyARayWhoseGainTheRoundingOfItsPricesLeavesInDoubt) {
  const double cost = 1e8 + 20 * std::ldexp(1.0, -26);
  const LinearProgram ray =
      Program(true, {-1e8, cost}, {{0, kInf}, {0, kInf}}, {{{-1, 1}, {-kInf, 1}}});
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  EXPECT_TRUE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 0.0));
  EXPECT_TRUE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 1e-7));
  EXPECT_FALSE(ExactRayBeside(ray, columns, rows, kWork, kTurns, 1e-6));
  const auto verdict = [&](double ray_rate) {
    return ExactOptimumBeside(ray, columns, rows, cost, 1.0, kWork, kTurns, ray_rate);
  };
  EXPECT_EQ(verdict(1e-7), ExactOptimumVerdict::kUnbounded);
  EXPECT_EQ(verdict(1e-6), ExactOptimumVerdict::kWithin);
  // The same ray as x0 = -x0' falls from its upper bound of 0, in the minimising twin.
  const LinearProgram down =
      Program(false, {-1e8, -cost}, {{-kInf, 0}, {0, kInf}}, {{{1, 1}, {-kInf, 1}}});
  const std::vector<VariableStatus> at_ends = {VariableStatus::AT_UPPER_BOUND,
                                               VariableStatus::AT_LOWER_BOUND};
  EXPECT_TRUE(ExactRayBeside(down, at_ends, rows, kWork, kTurns, 1e-7));
  EXPECT_FALSE(ExactRayBeside(down, at_ends, rows, kWork, kTurns, 1e-6));
}

// Statuses whose basis is singular, as where both rows, exact multiples of each other, are held at
// their bounds: the columns that depend on those before them leave the basis for a bound, the
// activities of rows take their place, and the simplex goes on from there to the optimum.
TEST(ExactOptimumBeside, CompletesASingularBasisWithTheActivitiesOfRows) {
  // max x0 + x1 on x0 + x1 <= 4, 2 x0 + 2 x1 <= 8, with x0 and a copy of it basic: 4.
  const LinearProgram copies =
      Program(true, {1, 1}, {{0, 3}, {0, 3}}, {{{1, 1}, {-kInf, 4}}, {{2, 2}, {-kInf, 8}}});
  const std::vector<VariableStatus> both_basic(2, VariableStatus::BASIC);
  const std::vector<ConstraintStatus> both_held(2, ConstraintStatus::AT_UPPER_BOUND);
  EXPECT_EQ(ExactOptimumBeside(copies, both_basic, both_held, 4, 0, kWork, kTurns),
            ExactOptimumVerdict::kWithin);
  EXPECT_EQ(ExactOptimumBeside(copies, both_basic, both_held, 3, 0.5, kWork, kTurns),
            ExactOptimumVerdict::kOutside);
  // max x0 + 2 x1 with x1 <= 1 as a third row, whose activity depends on the two columns: 5.
  const LinearProgram third =
      Program(true, {1, 2}, {{0, 3}, {0, 3}},
              {{{1, 1}, {-kInf, 4}}, {{2, 2}, {-kInf, 8}}, {{0, 1}, {-kInf, 1}}});
  const std::vector<ConstraintStatus> two_held = {
      ConstraintStatus::AT_UPPER_BOUND, ConstraintStatus::AT_UPPER_BOUND, ConstraintStatus::BASIC};
  EXPECT_EQ(ExactOptimumBeside(third, both_basic, two_held, 5, 0, kWork, kTurns),
            ExactOptimumVerdict::kWithin);
  EXPECT_EQ(ExactOptimumBeside(third, both_basic, two_held, 4, 0.5, kWork, kTurns),
            ExactOptimumVerdict::kOutside);
}

TEST(ExactOptimumBeside, LeavesUndecidedWhatItCannotFollow) {
  const std::vector<Row> rows = {{{1, 1}, {-kInf, 4}}, {{1, 3}, {-kInf, 6}}};
  const LinearProgram lp = Program(true, {3, 2}, {{0, 3}, {0, kInf}}, rows);
  // Statuses that make no basis: a column at an upper bound that it lacks, one basic too many.
  EXPECT_EQ(
      ExactOptimumBeside(lp, {VariableStatus::AT_LOWER_BOUND, VariableStatus::AT_UPPER_BOUND},
                         {ConstraintStatus::BASIC, ConstraintStatus::BASIC}, 11, 0, kWork, kTurns),
      ExactOptimumVerdict::kUndecided);
  EXPECT_EQ(
      ExactOptimumBeside(lp, {VariableStatus::BASIC, VariableStatus::AT_LOWER_BOUND},
                         {ConstraintStatus::BASIC, ConstraintStatus::BASIC}, 11, 0, kWork, kTurns),
      ExactOptimumVerdict::kUndecided);
  // Too little work for a turn, or too few turns.
  EXPECT_EQ(FromRowBasis(lp, 11, 0, 10.0), ExactOptimumVerdict::kUndecided);
  std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  std::vector<ConstraintStatus> basic(2, ConstraintStatus::BASIC);
  EXPECT_EQ(ExactOptimumBeside(lp, columns, basic, 11, 0, kWork, 1),
            ExactOptimumVerdict::kUndecided);
}

// Random programs of a few rows of two-place decimals, each with a row that a positive
// combination of the others makes and that asks 1e-3 more or less, 1e-15 more or exactly what their
// bounds allow, columns of every kind of bound, several rows through the origin: the search for no
// point, entering the steepest variable, proves no point exactly where the simplex that weighs the
// optimum, by Bland's rule, finds none, and stops at a point of the others.
TEST(ExactInfeasibilityBeside, FindsNoPointExactlyWhereTheFullSimplexFindsNone) {
  std::mt19937 random(11);
  const auto decimal = [&random] { return static_cast<double>(random() % 1999) / 100.0 - 9.99; };
  const std::vector<Bounds> kinds = {{0, kInf}, {-kInf, kInf}, {-1, 2}, {-kInf, 0.5}};
  int infeasible = 0;
  int feasible = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int num_cols = 2 + trial % 5;
    const int num_rows = 2 + trial % 4;
    std::vector<Bounds> columns;
    for (int col = 0; col < num_cols; ++col) columns.push_back(kinds[random() % kinds.size()]);
    std::vector<Row> rows;
    std::vector<double> combined(num_cols, 0.0);
    double bound = 0.0;
    for (int row = 0; row < num_rows; ++row) {
      Row next{std::vector<double>(num_cols), {-kInf, row % 2 == 0 ? 0.0 : decimal()}};
      const double weight = 0.01 * (1 + random() % 300);
      for (int col = 0; col < num_cols; ++col) {
        next.entries[col] = decimal();
        combined[col] += weight * next.entries[col];
      }
      bound += weight * next.bounds.upper;
      rows.push_back(next);
    }
    const double margins[] = {1e-3, -1e-3, 1e-15, 0.0};
    const double margin = margins[trial % 4];
    rows.push_back({combined, {bound + margin * std::max(1.0, std::abs(bound)), kInf}});
    const LinearProgram lp = Program(false, std::vector<double>(num_cols, 0.0), columns, rows);
    std::vector<VariableStatus> column_statuses;
    for (const Bounds& bounds : columns) {
      column_statuses.push_back(std::isfinite(bounds.lower)   ? VariableStatus::AT_LOWER_BOUND
                                : std::isfinite(bounds.upper) ? VariableStatus::AT_UPPER_BOUND
                                                              : VariableStatus::FREE);
    }
    const std::vector<ConstraintStatus> row_statuses(lp.num_rows(), ConstraintStatus::BASIC);
    const ExactOptimumVerdict full =
        ExactOptimumBeside(lp, column_statuses, row_statuses, 0, 1, kWork, kTurns);
    ASSERT_NE(full, ExactOptimumVerdict::kUndecided) << trial;
    const bool none = full == ExactOptimumVerdict::kInfeasible;
    EXPECT_EQ(ExactInfeasibilityBeside(lp, column_statuses, row_statuses, kWork, kTurns), none)
        << trial;
    (none ? infeasible : feasible) += 1;
  }
  EXPECT_GT(infeasible, 50);
  EXPECT_GT(feasible, 50);
}

// x0 + x1 <= -1 for x0, x1 >= 0 has no point; the same row with a bound of 1 has one, and so does
// the ray x1 - x0 >= 1 of a free x0, which the search for no point leaves at its first point. A
// caller's limit stops it before a turn, however plain the verdict.
TEST(ExactInfeasibilityBeside, ProvesNoPointOnlyWhereTheRowsHaveNone) {
  const std::vector<VariableStatus> columns(2, VariableStatus::AT_LOWER_BOUND);
  const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
  const LinearProgram none =
      Program(false, {1, 1}, {{0, kInf}, {0, kInf}}, {{{1, 1}, {-kInf, -1}}});
  EXPECT_TRUE(ExactInfeasibilityBeside(none, columns, rows, kWork, kTurns));
  EXPECT_FALSE(ExactInfeasibilityBeside(none, columns, rows, kWork, kTurns, [] { return true; }));
  const LinearProgram some = Program(false, {1, 1}, {{0, kInf}, {0, kInf}}, {{{1, 1}, {-kInf, 1}}});
  EXPECT_FALSE(ExactInfeasibilityBeside(some, columns, rows, kWork, kTurns));
  const LinearProgram ray =
      Program(true, {1, 0}, {{-kInf, kInf}, {0, kInf}}, {{{-1, 1}, {1, kInf}}});
  EXPECT_FALSE(ExactInfeasibilityBeside(ray, {VariableStatus::FREE, VariableStatus::AT_LOWER_BOUND},
                                        rows, kWork, kTurns));
}

// x0 + c (x1 + 2 x2 + ... + 8 x8) >= 3 over [0, 1] each, from x0 at its upper bound and the rest
// at their lower ones: the row misses by 2, and each x_j gains c j a unit over a range of 1, 36 c
// together. Where that is less than 2, down to the rate of rounding, no point is proved at once,
// without taking the moves; where the moves reach the row, there is a point. A column without an
// upper bound that gains at the rate of rounding still has to be followed: it reaches the row.
TEST(ExactInfeasibilityBeside, LeavesUntakenTheMovesBetweenBoundsThatGainTooLittle) {
  struct Case {
    double rate;
    double z_entry;  // Of a column z >= 0 in the row, 0 for none.
    int turns;
    bool infeasible;
  };
  const Case cases[] = {
      {1e-12, 0.0, 1, true},
      {1.99 / 36, 0.0, 1, true},
      {2.01 / 36, 0.0, 100, false},
      {1e-12, 1e-12, 100, false},
  };
  for (const Case& c : cases) {
    std::vector<Bounds> columns(9, {0, 1});
    std::vector<double> entries = {1};
    for (int j = 1; j <= 8; ++j) entries.push_back(c.rate * j);
    std::vector<VariableStatus> statuses = {VariableStatus::AT_UPPER_BOUND};
    statuses.resize(9, VariableStatus::AT_LOWER_BOUND);
    if (c.z_entry != 0.0) {
      columns.push_back({0, kInf});
      entries.push_back(c.z_entry);
      statuses.push_back(VariableStatus::AT_LOWER_BOUND);
    }
    const LinearProgram lp =
        Program(false, std::vector<double>(columns.size(), 0.0), columns, {{entries, {3, kInf}}});
    const std::vector<ConstraintStatus> rows(1, ConstraintStatus::BASIC);
    EXPECT_EQ(ExactInfeasibilityBeside(lp, statuses, rows, kWork, c.turns), c.infeasible)
        << c.rate << " " << c.z_entry;
    EXPECT_EQ(ExactOptimumBeside(lp, statuses, rows, 0, 1, kWork, kTurns) ==
                  ExactOptimumVerdict::kInfeasible,
              c.infeasible)
        << c.rate << " " << c.z_entry;
  }
}

// A vertex that many rows pass through: 60 to 120 rows a x <= 0 through the origin of three to
// five non-negative columns, and x's sum >= 1, which only the cone's points other than the origin
// meet. From the origin the entering columns take runs of steps of length 0 against the rows that
// meet there, one of them (trial 23) longer than the search for no point allows before it falls
// back on Bland's rule. It proves no point exactly where the simplex by Bland's rule alone finds
// none, and stops at a point of the cone in the others.
TEST(ExactInfeasibilityBeside, ProvesNoPointThroughAVertexOfManyRows) {
  std::mt19937 random(5);
  const auto decimal = [&random] { return static_cast<double>(random() % 1999) / 100.0 - 9.99; };
  int infeasible = 0;
  int feasible = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int num_cols = 3 + trial % 3;
    const int num_rows = 60 + 30 * (trial % 3);
    const double bias = -1.5 * (trial % 7);
    std::vector<Row> rows;
    for (int row = 0; row < num_rows; ++row) {
      Row next{std::vector<double>(num_cols), {-kInf, 0.0}};
      for (double& entry : next.entries) entry = decimal() + bias;
      rows.push_back(next);
    }
    rows.push_back({std::vector<double>(num_cols, 1.0), {1.0, kInf}});
    const std::vector<Bounds> columns(num_cols, {0, kInf});
    const LinearProgram lp = Program(false, std::vector<double>(num_cols, 0.0), columns, rows);
    const std::vector<VariableStatus> column_statuses(num_cols, VariableStatus::AT_LOWER_BOUND);
    const std::vector<ConstraintStatus> row_statuses(lp.num_rows(), ConstraintStatus::BASIC);
    const ExactOptimumVerdict full =
        ExactOptimumBeside(lp, column_statuses, row_statuses, 0, 1, 1e10, 2000);
    ASSERT_NE(full, ExactOptimumVerdict::kUndecided) << trial;
    const bool none = full == ExactOptimumVerdict::kInfeasible;
    EXPECT_EQ(ExactInfeasibilityBeside(lp, column_statuses, row_statuses, 1e10, 2000), none)
        << trial;
    (none ? infeasible : feasible) += 1;
  }
  EXPECT_GT(infeasible, 10);
  EXPECT_GT(feasible, 10);
}

}  // namespace
}  // namespace optimization::trelp
