#include "pictor/lp/factor/triangular_factor.h"

#include <gtest/gtest.h>

namespace optimization::trelp {
namespace {

// The upper factor
//   1 0 0.5 0
//   0 1 0   1
//   0 0 2   3
//   0 0 0   1
// whose first two columns are those of the identity.
TriangularFactor MakeUpperFactor() {
  TriangularFactor factor;
  factor.Reset(4);
  factor.AppendDiagonalColumn(1.0);
  factor.AppendDiagonalColumn(1.0);
  SparseVector third;
  third.SetCoefficient(0, 0.5);
  factor.AppendColumnWithDiagonal(third, 2.0);
  SparseVector fourth;
  fourth.SetCoefficient(1, 1.0);
  fourth.SetCoefficient(2, 3.0);
  factor.AppendColumnWithDiagonal(fourth, 1.0);
  return factor;
}

// On 100 rows a list may start with 2 positions and explore 5 entries (counting the list); past
// either the dense solve is asked for with an empty list.
TEST(TriangularFactor, ReachableRowsFallBackToTheDenseSolvePastTheirLimits) {
  TriangularFactor factor;
  factor.Reset(100);
  for (int col = 0; col < 100; ++col) {
    SparseVector column;
    if (col == 0) {
      for (const int row : {1, 2, 3}) column.SetCoefficient(row, 1.0);
    } else if (col == 10 || col == 20) {
      column.SetCoefficient(col + 1, 1.0);
      column.SetCoefficient(col + 2, 1.0);
    }
    factor.AppendColumnWithDiagonal(column, 1.0);
  }
  struct Case {
    IndexList start;
    IndexList reached;
  };
  const Case cases[] = {
      {{0}, {0, 1, 2, 3}},  // Explores 4 entries.
      {{5, 6, 7}, {}},      // Starts with too many.
      {{10, 20}, {}},       // Explores 6.
      {{}, {}},
  };
  for (const Case& reach : cases) {
    IndexList list = reach.start;
    factor.ReachableRows(list);
    EXPECT_EQ(list, reach.reached) << testing::PrintToString(reach.start);
  }
}

// The list holds the non-zeros of the solution in increasing order, those of the identity block
// included, and not the positions that the solve cancelled.
TEST(TriangularFactor, TheCollectingBackwardSolveListsTheSolutionsNonZeros) {
  const TriangularFactor factor = MakeUpperFactor();
  ASSERT_EQ(factor.identity_prefix(), 2);
  struct Case {
    DenseVector rhs;
    DenseVector solution;
    IndexList non_zeros;
  };
  const Case cases[] = {
      {{3, 5, 4, 0}, {2, 5, 2, 0}, {0, 1, 2}},
      {{1, 0, 4, 0}, {0, 0, 2, 0}, {2}},
      {{0, 1, 3, 1}, {0, 0, 0, 1}, {3}},
  };
  for (const Case& c : cases) {
    IndexedVector x;
    x.values = c.rhs;
    x.non_zeros = {1, 2};  // Whatever was listed before does not count.
    factor.SolveBackwardByColumnsCollecting(x);
    EXPECT_EQ(x.values, c.solution);
    EXPECT_EQ(x.non_zeros, c.non_zeros);

    DenseVector dense = c.rhs;
    factor.SolveBackwardByColumns(dense);
    EXPECT_EQ(dense, c.solution);
  }
}

}  // namespace
}  // namespace optimization::trelp
