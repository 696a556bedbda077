#include "pictor/lp/presolve/bound_errors.h"

#include <gtest/gtest.h>

namespace optimization::trelp {
namespace {

// Each rounding is known exactly, worked out by hand in fractions.
TEST(BoundErrors, RoundingsAreExact) {
  EXPECT_EQ(RoundingOfSum(1e16, 2.0), 0.0);
  EXPECT_EQ(RoundingOfSum(1e16, 1.0), 1.0);  // A tie, to the even 1e16.
  EXPECT_EQ(RoundingOfSum(0.1, 0.2), 0x1p-55);
  EXPECT_EQ(RoundingOfProduct(2.0, 3e38), 0.0);
  EXPECT_EQ(RoundingOfProduct(3.0, 1e38), 0x1p74);  // 3 x 1e38 lies 2^74 from its double.
  EXPECT_EQ(RoundingOfQuotient(6.0, 3.0), 0.0);
  EXPECT_EQ(RoundingOfQuotient(1.0, 3.0), 0x1p-54 / 3.0);  // 1 - 3 fl(1/3) is 2^-54.
  EXPECT_EQ(RoundingOfQuotient(1.0, -3.0), 0x1p-54 / 3.0);
}

// Below the smallest normal double a result keeps fewer digits, or none; where it is not exact,
// the smallest double above 0 stands for the rounding, which no double holds.
TEST(BoundErrors, RoundingsBelowTheNormalDoublesAreNeverLost) {
  constexpr double kSmallest = 0x1p-1074;
  // Exact: a subnormal doubled, halved to another subnormal, or a quotient of 0.
  EXPECT_EQ(RoundingOfProduct(kSmallest, 2.0), 0.0);
  EXPECT_EQ(RoundingOfProduct(0x1p-1070, 0.5), 0.0);
  EXPECT_EQ(RoundingOfQuotient(0x1p-1070, 4.0), 0.0);
  EXPECT_EQ(RoundingOfQuotient(0.0, 3e38), 0.0);
  // 1e-300 x 1.25e-233 is 0, 5e-324 over 3e38 too; 3e-320 x 0.3 and 1e-320 / 3 lose digits.
  EXPECT_EQ(RoundingOfProduct(1e-300, 1.25e-233), kSmallest);
  EXPECT_EQ(RoundingOfQuotient(-kSmallest, 3e38), kSmallest);
  EXPECT_EQ(RoundingOfProduct(3e-320, 0.3), kSmallest);
  EXPECT_EQ(RoundingOfQuotient(1e-320, 3.0), kSmallest);
  EXPECT_EQ(RoundingOfQuotient(3e-320, 3.0), 0.0);  // 6072 of the smallest doubles over 3.
  // Normal results near the smallest normal double, whose remainders the halves of the operands
  // no longer give: exact ones, and ones off by a remainder below the smallest double.
  EXPECT_EQ(RoundingOfProduct(0x1p-1000, 0.5), 0.0);
  EXPECT_EQ(RoundingOfQuotient(1.0, 0x1p1021), 0.0);
  EXPECT_GT(RoundingOfProduct(1.0 / 3.0, 3 * 0x1p-1022), 0.0);
  EXPECT_GT(RoundingOfProduct(0.1, 3 * 0x1p-1020), 0.0);
  EXPECT_GT(RoundingOfQuotient(0x1p-500, 3 * 0x1p520), 0.0);
  EXPECT_GT(RoundingOfQuotient(7 * 0x1p-1022, 3.0), 0.0);
  // fl(1/3) times 3 x 2^-1000 is 2^-1000 less 2^-1054, a tie that rounds to 2^-1000.
  EXPECT_GE(RoundingOfProduct(1.0 / 3.0, 3 * 0x1p-1000), 0x1p-1054);
}

// An error of 0 says that a number is exact: one that underflows keeps the smallest double.
TEST(BoundErrors, ErrorsThatUnderflowKeepTheSmallestDouble) {
  constexpr double kSmallest = 0x1p-1074;
  EXPECT_EQ(ErrorTimes(kSmallest, 1e-10), kSmallest);
  EXPECT_EQ(ErrorTimes(0.0, 1e-10), 0.0);
  EXPECT_EQ(ErrorTimes(3.0, 2.0), 6.0);
  EXPECT_EQ(ErrorOver(1e-300, 1e300), kSmallest);
  EXPECT_EQ(ErrorOver(0.0, 1e300), 0.0);
  // A multiplier known to within the smallest double, times an entry of 1e-320.
  EXPECT_GT(ErrorOfScaledSum(-3e-310, 0.0, 0.0, kSmallest, 1e-320, 0.0), 0.0);
  EXPECT_GT(ErrorOfQuotient(1.0, 1e-300, 1e300), 0.0);
}

TEST(BoundErrors, AnErrorAddsUpTheInputsAndTheRounding) {
  // 1e16 + 2 less 1e16, both exact: exact.
  EXPECT_EQ(ErrorOfBoundLessTerm(1e16 + 2.0, 0.0, 1.0, 1e16, 0.0), 0.0);
  // A bound off by 3 less twice a value off by 5.
  EXPECT_EQ(ErrorOfBoundLessTerm(10.0, 3.0, -2.0, 4.0, 5.0), 13.0);
  // An infinite bound or value leaves no bound to be off.
  EXPECT_EQ(ErrorOfBoundLessTerm(kInfinity, 3.0, 1.0, 4.0, 5.0), 0.0);
  EXPECT_EQ(ErrorOfBoundLessTerm(1.0, 3.0, 1.0, -kInfinity, 5.0), 0.0);
  EXPECT_EQ(ErrorOfQuotient(6.0, 3.0, -3.0), 1.0);
}

TEST(BoundErrors, RowsAndColumnsStayInStepWithDeletions) {
  BoundErrors errors;
  EXPECT_EQ(errors.OfRow(7).lower, 0.0);
  errors.SetRow(1, {1.0, 2.0});
  errors.SetRow(3, {3.0, 4.0});
  BitSet marked;
  marked.Reset(4);
  marked.Set(1);
  errors.EraseRows(marked);
  EXPECT_EQ(errors.OfRow(1).lower, 0.0);
  EXPECT_EQ(errors.OfRow(2).upper, 4.0);
}

TEST(BoundErrors, ARatioOfNumbersKnownToWithinErrorsIsKnownToWithinTheirSpread) {
  // Exact numbers leave the quotient's rounding alone.
  EXPECT_EQ(ErrorOfRatio(1.0, 0.0, 3.0, 0.0), 0x1p-54 / 3.0);
  // (6 +- 1) / (2 +- 1) reaches 7, 4 from 3: (1 + 3 * 1) / (2 - 1).
  EXPECT_EQ(ErrorOfRatio(6.0, 1.0, 2.0, 1.0), 4.0);
  // A denominator within its error of 0 has no known sign.
  EXPECT_EQ(ErrorOfRatio(6.0, 0.0, 2.0, 2.0), kInfinity);
  // 1 + 3 * 2, each known to within 0.5, 0.25 and 0.125: 0.5 + 3 * 0.125 + 2 * 0.25 + 0.25 * 0.125.
  EXPECT_EQ(ErrorOfScaledSum(1.0, 0.5, 3.0, 0.25, 2.0, 0.125), 1.40625);
  // Exact numbers leave the roundings: 0.1 + 0.2, as 1 * 0.2, rounds by 2^-55.
  EXPECT_EQ(ErrorOfScaledSum(0.1, 0.0, 1.0, 0.0, 0.2, 0.0), 0x1p-55);
  // A column fixed at bounds of different errors lies anywhere between them.
  EXPECT_EQ(ErrorOfValue({0.0, 0.0}, {1e-18, 10.0}, 0.0), 10.0);
  EXPECT_EQ(ErrorOfValue({0.0, 5.0}, {1e-18, 10.0}, 0.0), 1e-18);
}

TEST(BoundErrors, EntriesAndCostsStayInStepWithDeletions) {
  BoundErrors errors;
  EXPECT_FALSE(errors.HasRoundedEntries());
  errors.SetEntry(0, 1, 1.0);
  errors.SetEntry(2, 1, 2.0);
  errors.SetEntry(3, 2, 3.0);
  errors.SetEntry(1, 1, 4.0);
  errors.SetEntry(1, 1, 0.0);  // Rewritten exactly.
  errors.SetCost(2, 5.0);
  EXPECT_TRUE(errors.HasRoundedEntries());
  EXPECT_EQ(errors.OfEntry(1, 1), 0.0);
  EXPECT_EQ(errors.OfEntry(2, 1), 2.0);
  EXPECT_EQ(errors.OfEntry(9, 9), 0.0);

  BitSet rows;
  rows.Reset(4);
  rows.Set(0);
  rows.Set(1);
  errors.EraseRows(rows);
  EXPECT_EQ(errors.OfEntry(0, 1), 2.0);
  EXPECT_EQ(errors.OfEntry(1, 2), 3.0);
  EXPECT_EQ(errors.OfEntry(2, 1), 0.0);

  BitSet columns;
  columns.Reset(3);
  columns.Set(1);
  errors.EraseColumns(columns);
  EXPECT_EQ(errors.OfEntry(1, 1), 3.0);
  EXPECT_EQ(errors.OfEntry(0, 1), 0.0);
  EXPECT_EQ(errors.OfCost(1), 5.0);
  EXPECT_EQ(errors.OfCost(2), 0.0);
}

}  // namespace
}  // namespace optimization::trelp
