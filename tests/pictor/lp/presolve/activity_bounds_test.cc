#include "pictor/lp/presolve/activity_bounds.h"

#include <gtest/gtest.h>

namespace optimization::trelp {
namespace {

// A row bound of 100000 beside a term of 3e20, whose unit in the last place is 65536: the term
// taken out again leaves the bound whole, not the rounding of their sum.
TEST(RowRoom, ATermThatDwarfsTheBoundLeavesItWholeOnceTakenOut) {
  RowRoom room({100000.0, 100000.25});
  const Bounds column = {-6e32, 6e12};
  room.AddTerm(-5.01e-13, column);
  const Bounds implied = room.ImpliedBounds(-5.01e-13, column);
  EXPECT_EQ(implied.lower, 100000.25 / -5.01e-13);
  EXPECT_EQ(implied.upper, 100000.0 / -5.01e-13);
}

TEST(ActivityBoundSum, TakesOutAnEndlessTermOrAFiniteOne) {
  ActivityBoundSum sum(kInfinity);
  sum.Add(2.0);
  sum.Add(kInfinity);
  EXPECT_EQ(sum.SumExcept(kInfinity), 2.0);
  EXPECT_EQ(sum.SumExcept(2.0), kInfinity);
  sum.Add(kInfinity);
  EXPECT_EQ(sum.SumExcept(kInfinity), kInfinity);
}

}  // namespace
}  // namespace optimization::trelp
