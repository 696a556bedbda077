// How far the bounds that presolve rewrites may lie from the ones that the program it was given
// implies, through the rounding of the arithmetic that rewrote them.
//
// A bound less a term that nearly cancels it keeps its exact remainder when both are exact (a
// bound of 1e16 + 2 less a term of 1e16 leaves 2), but only the rounding of the two when either
// was itself rounded (a shifted bound of 6e38 less a quotient of 6e38 may leave 7.5e22 where the
// truth is -3.7). The steps carry, for every row and column, a bound on that error, so that a step
// can tell the two apart and leave out a reduction whose result the rounding decides; and the same
// of the entries that they rewrite and of the costs that they move through those, so that a proof
// that rests on such an entry, or on such a cost's sign, is weighed within that rounding.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/data/bounds.h"
#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

// How far a lower and an upper bound may each be off, in the program's units.
struct BoundError {
  double lower = 0.0;
  double upper = 0.0;
};

// For every row and column, and every entry. Rows, columns and entries that no step rewrote are
// exact; so is everything while no step did.
class BoundErrors {
 public:
  BoundError OfRow(int row) const { return At(rows_, row); }
  BoundError OfColumn(int col) const { return At(columns_, col); }
  void SetRow(int row, BoundError error) { Set(rows_, row, error); }
  void SetColumn(int col, BoundError error) { Set(columns_, col, error); }

  // How far an entry may lie from what exact arithmetic makes of the given program's: a step that
  // adds a multiple of one row or column to another sums rounded terms into it, and a remainder of
  // terms that nearly cancel (3.6e-20 of terms of 9e-7) may be off by a good part of itself. An
  // entry that a step sets anew takes the error that step gives it, 0.0 where it is exact.
  double OfEntry(int row, int col) const {
    return col < Size(entries_) ? OfEntryOfColumn(entries_[col], row) : 0.0;
  }
  void SetEntry(int row, int col, double error) {
    // Nothing to note of an exact entry in a column that has no rounded one.
    if (col >= Size(entries_) && error == 0.0) return;
    SetEntryOfColumn(row, col, error);
  }
  // Whether a step left any entry rounded.
  bool HasRoundedEntries() const { return !entries_.empty(); }
  // How far a column's cost may lie from what exact arithmetic makes of the given program's, for
  // costs moved from column to column through rounded entries: the rounding of the moves alone is
  // what IsResidueOfMovedCosts() takes in.
  double OfCost(int col) const { return col < Size(costs_) ? costs_[col] : 0.0; }
  void SetCost(int col, double error);

  // Whether a step changed a row by an amount that no bound limits: an entry that it dropped as
  // rounding, or rows merged that are multiples of each other only to within the tolerance, over a
  // column without a bound. The program that presolve leaves may then be infeasible where the
  // given one is not, or have a ray that the given one's rows stop, far out along that column, and
  // no claim of either follows from it. Deleting rows keeps this.
  bool HasEndlessChange() const { return has_endless_change_; }
  void NoteEndlessChange() { has_endless_change_ = true; }
  // Whether a step left columns that are multiples of each other in doubles, though the entries
  // that earlier steps rewrote in them may not be so exactly: the program that presolve leaves may
  // have a ray along them that the given one's rows stop, and no claim of one follows from it.
  // Its rows and bounds are as good as ever. Deleting rows keeps this.
  bool HasDoubtfulRay() const { return has_doubtful_ray_; }
  void NoteDoubtfulRay() { has_doubtful_ray_ = true; }
  // Whether a step moved a cost from column to column with rounding (a third of a cost carried as
  // 0.33333333333333331 of it), or moved one through rounded entries: a direction that gains
  // nothing in the given program may gain that rounding in the program that presolve leaves, and
  // so pass there for a ray. Deleting rows and columns keeps this.
  bool HasRoundedCosts() const { return has_rounded_costs_ || !costs_.empty(); }
  void NoteCostRounding(double rounding) { has_rounded_costs_ |= rounding != 0.0; }

  // Whether a step left a column that goes without end the way its cost drives it, where that
  // cost's sign is not known (see Preprocessor::IsCostOfUnknownSign): unless another step proves
  // the program INFEASIBLE_OR_UNBOUNDED, or decides it, presolve decides nothing of it.
  bool HasEndlessColumnOfUnknownCost() const { return has_endless_column_of_unknown_cost_; }
  void NoteEndlessColumnOfUnknownCost() { has_endless_column_of_unknown_cost_ = true; }

  // Whether no step rewrote a bound with a rounding error.
  bool AreAllExact() const;

  // For the rows and columns that a step deletes, with their entries.
  void EraseRows(const BitSet& marked);
  void EraseColumns(const BitSet& marked);

 private:
  static BoundError At(const std::vector<BoundError>& errors, int index) {
    return index < Size(errors) ? errors[index] : BoundError();
  }
  // Inline: the steps set the errors of every row of the lines they substitute.
  static void Set(std::vector<BoundError>& errors, int index, BoundError error) {
    if (index >= Size(errors)) {
      if (error.lower == 0.0 && error.upper == 0.0) return;
      errors.resize(index + 1);
    }
    errors[index] = error;
  }

  struct EntryError {
    int row;
    double error;
  };
  static double OfEntryOfColumn(const std::vector<EntryError>& column, int row);
  void SetEntryOfColumn(int row, int col, double error);

  std::vector<BoundError> rows_;
  std::vector<BoundError> columns_;
  // By column, in increasing order of rows; only the rounded entries, and empty while there are
  // none.
  std::vector<std::vector<EntryError>> entries_;
  std::vector<double> costs_;  // By column; empty while all are exact.
  bool has_endless_change_ = false;
  bool has_doubtful_ray_ = false;
  bool has_rounded_costs_ = false;
  bool has_endless_column_of_unknown_cost_ = false;
};

// The error of the bound that a column at this bound of its own leaves (see SubstituteColumn): 0.0
// for a value that is no bound of it, the larger of the two for a fixed column.
double ErrorOfValue(Bounds bounds, BoundError error, double value);

// The arithmetic below is inline: the steps work it out for every entry of the lines they rewrite.
//
// Dekker's split of a double into two halves of 26 bits, whose products are exact.
inline double HighHalf(double x) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double scaled = kSplitter * x;
  return scaled - (scaled - x);
}

// a * b - fl(a * b), exactly, where the halves stay within the doubles and the product is normal.
inline double ProductRemainder(double a, double b, double product) {
  const double a_high = HighHalf(a);
  const double b_high = HighHalf(b);
  if (!std::isfinite(a_high) || !std::isfinite(b_high)) {
    // Too large to split: at most half a unit in the last place of the product.
    return std::abs(product) * 0x1p-53;
  }
  const double a_low = a - a_high;
  const double b_low = b - b_high;
  return ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

// Below this, a product's remainder, or a quotient's, may lie below the smallest double, or fall
// between the subnormal ones: the two halves of the operands no longer give it exactly.
inline constexpr double kLeastExactRemainderScale = 0x1p-967;

// The roundings of a product and a quotient of finite operands whose remainder the halves cannot
// give (see kLeastExactRemainderScale and RoundingOfProduct), worked out on the operands'
// fractions apart from their exponents.
double RoundingOfTinyProduct(double a, double b, double product);
double RoundingOfTinyQuotient(double a, double b, double quotient);

// An error times a magnitude, and an error over one: a result that underflows to 0 keeps the
// smallest double above 0, since an error of 0 says the number is exact (the smallest double
// times 1e-10 is no double, and a row scaled by a multiplier known to within it is not exact).
inline double ErrorTimes(double error, double magnitude) {
  const double product = error * magnitude;
  const bool lost = product == 0.0 && error != 0.0 && magnitude != 0.0;
  return lost ? std::numeric_limits<double>::denorm_min() : product;
}
inline double ErrorOver(double error, double magnitude) {
  const double quotient = error / magnitude;
  const bool lost = quotient == 0.0 && error != 0.0;
  return lost ? std::numeric_limits<double>::denorm_min() : quotient;
}

// The exact rounding error of each operation in doubles, as a magnitude; 0.0 where the result is
// not finite (such results are judged elsewhere). A product or quotient near or below the
// smallest normal double that is not exact is off by its remainder, which may be no double, plus
// the smallest double above 0: a result that underflowed to 0 is not exact.
//
// Knuth's two-sum.
inline double RoundingOfSum(double a, double b) {
  const double sum = a + b;
  if (!std::isfinite(sum)) return 0.0;
  const double virtual_b = sum - a;
  return std::abs((a - (sum - virtual_b)) + (b - virtual_b));
}
inline double RoundingOfProduct(double a, double b) {
  // Exact without the split, and common.
  if (a == 0.0 || b == 0.0 || std::abs(a) == 1.0 || std::abs(b) == 1.0) return 0.0;
  const double product = a * b;
  if (!std::isfinite(product)) return 0.0;
  if (std::abs(product) < kLeastExactRemainderScale) return RoundingOfTinyProduct(a, b, product);
  return std::abs(ProductRemainder(a, b, product));
}
// q = fl(a / b) leaves a - q * b, which the two halves of q * b give exactly; q is off by that
// remainder over b.
inline double RoundingOfQuotient(double a, double b) {
  const double quotient = a / b;
  if (!std::isfinite(quotient) || a == 0.0) return 0.0;
  if (std::abs(quotient) < kLeastExactRemainderScale || std::abs(a) < kLeastExactRemainderScale) {
    return RoundingOfTinyQuotient(a, b, quotient);
  }
  const double product = quotient * b;
  const double remainder = (a - product) - ProductRemainder(quotient, b, product);
  return std::abs(remainder / b);
}

// The error of bound - coefficient * value, for a bound and a value known to within these errors.
// A term of a zero value, or an infinite bound or value, adds no error of its own.
inline double ErrorOfBoundLessTerm(double bound, double bound_error, double coefficient,
                                   double value, double value_error) {
  if (!std::isfinite(bound) || !std::isfinite(value)) return 0.0;
  const double value_term_error = ErrorTimes(value_error, std::abs(coefficient));
  if (value == 0.0) return bound_error + value_term_error;
  const double term = coefficient * value;
  return bound_error + value_term_error + RoundingOfProduct(coefficient, value) +
         RoundingOfSum(bound, -term);
}

// How far coefficient * value may lie from its exact value through a coefficient known to within
// this error: 0.0 at an endless value, whose term bounds nothing.
inline double ErrorOfTerm(double coefficient_error, double value) {
  return coefficient_error == 0.0 || std::isinf(value)
             ? 0.0
             : ErrorTimes(coefficient_error, std::abs(value));
}

// The error of bound / coefficient.
double ErrorOfQuotient(double bound, double bound_error, double coefficient);

// The error of numerator / denominator, for numbers known to within these errors: infinite where
// the denominator's error reaches itself, whose sign is then not known.
double ErrorOfRatio(double numerator, double numerator_error, double denominator,
                    double denominator_error);

// The error of own + multiplier * other, as summed in doubles, for numbers known to within these
// errors.
inline double ErrorOfScaledSum(double own, double own_error, double multiplier,
                               double multiplier_error, double other, double other_error) {
  const double term = multiplier * other;
  return own_error + ErrorTimes(other_error, std::abs(multiplier)) +
         ErrorTimes(multiplier_error, std::abs(other)) + ErrorTimes(multiplier_error, other_error) +
         RoundingOfProduct(multiplier, other) + RoundingOfSum(term, own);
}

}  // namespace optimization::trelp
