#include "pictor/lp/presolve/bound_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace optimization::trelp {
namespace {

constexpr double kSmallestNormal = std::numeric_limits<double>::min();
// A result below the smallest normal double keeps fewer digits than its operands, or none: it is
// off by up to half the smallest double above 0, which no double holds, so that one stands for it
// (1e-300 times 1.25e-233 is 0, where the product is truly 1.25e-533).
constexpr double kLeastRounding = std::numeric_limits<double>::denorm_min();

// Dekker's split of a double into two halves of 26 bits, whose products are exact.
double HighHalf(double x) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double scaled = kSplitter * x;
  return scaled - (scaled - x);
}

// a * b - fl(a * b), exactly, where the halves stay within the doubles and the product is normal.
double ProductRemainder(double a, double b, double product) {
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

}  // namespace

void BoundErrors::Set(std::vector<BoundError>& errors, int index, BoundError error) {
  if (index >= Size(errors)) {
    if (error.lower == 0.0 && error.upper == 0.0) return;
    errors.resize(index + 1);
  }
  errors[index] = error;
}

double BoundErrors::OfEntry(int row, int col) const {
  if (col >= Size(entries_)) return 0.0;
  const std::vector<EntryError>& column = entries_[col];
  const auto found = std::lower_bound(column.begin(), column.end(), row,
                                      [](const EntryError& entry, int r) { return entry.row < r; });
  return found != column.end() && found->row == row ? found->error : 0.0;
}

void BoundErrors::SetEntry(int row, int col, double error) {
  if (col >= Size(entries_)) {
    if (error == 0.0) return;
    entries_.resize(col + 1);
  }
  std::vector<EntryError>& column = entries_[col];
  const auto found = std::lower_bound(column.begin(), column.end(), row,
                                      [](const EntryError& entry, int r) { return entry.row < r; });
  if (found != column.end() && found->row == row) {
    if (error == 0.0) {
      column.erase(found);
    } else {
      found->error = error;
    }
  } else if (error != 0.0) {
    column.insert(found, {row, error});
  }
}

void BoundErrors::SetCost(int col, double error) {
  if (col >= Size(costs_)) {
    if (error == 0.0) return;
    costs_.resize(col + 1, 0.0);
  }
  costs_[col] = error;
}

void BoundErrors::EraseRows(const BitSet& marked) {
  EraseMarked(marked, rows_);
  if (entries_.empty()) return;
  // What each kept row's index becomes.
  std::vector<int> new_index(marked.size());
  int kept = 0;
  for (int row = 0; row < Size(new_index); ++row) {
    new_index[row] = marked.Contains(row) ? kNone : kept++;
  }
  for (std::vector<EntryError>& column : entries_) {
    size_t left = 0;
    for (const EntryError& entry : column) {
      const int row = new_index[entry.row];
      if (row != kNone) column[left++] = {row, entry.error};
    }
    column.resize(left);
  }
}

void BoundErrors::EraseColumns(const BitSet& marked) {
  EraseMarked(marked, columns_);
  EraseMarked(marked, entries_);
  EraseMarked(marked, costs_);
}

bool BoundErrors::AreAllExact() const {
  for (const std::vector<BoundError>* errors : {&rows_, &columns_}) {
    for (const BoundError& error : *errors) {
      if (error.lower != 0.0 || error.upper != 0.0) return false;
    }
  }
  return true;
}

double ErrorOfValue(Bounds bounds, BoundError error, double value) {
  // A column fixed by bounds of different errors lies anywhere between them.
  if (value == bounds.lower && value == bounds.upper) return std::max(error.lower, error.upper);
  if (value == bounds.lower) return error.lower;
  return value == bounds.upper ? error.upper : 0.0;
}

// Knuth's two-sum.
double RoundingOfSum(double a, double b) {
  const double sum = a + b;
  if (!std::isfinite(sum)) return 0.0;
  const double virtual_b = sum - a;
  return std::abs((a - (sum - virtual_b)) + (b - virtual_b));
}

double RoundingOfProduct(double a, double b) {
  // Exact without the split, and common.
  if (a == 0.0 || b == 0.0 || std::abs(a) == 1.0 || std::abs(b) == 1.0) return 0.0;
  const double product = a * b;
  if (!std::isfinite(product)) return 0.0;
  if (std::abs(product) < kSmallestNormal) {
    // The fractions' product is normal, and its remainder exact.
    int a_exponent = 0;
    int b_exponent = 0;
    const double a_fraction = std::frexp(a, &a_exponent);
    const double b_fraction = std::frexp(b, &b_exponent);
    const double fraction_product = a_fraction * b_fraction;
    const bool exact = ProductRemainder(a_fraction, b_fraction, fraction_product) == 0.0 &&
                       std::ldexp(product, -(a_exponent + b_exponent)) == fraction_product;
    return exact ? 0.0 : kLeastRounding;
  }
  return std::abs(ProductRemainder(a, b, product));
}

// q = fl(a / b) leaves a - q * b, which the two halves of q * b give exactly; q is off by that
// remainder over b.
double RoundingOfQuotient(double a, double b) {
  const double quotient = a / b;
  if (!std::isfinite(quotient) || a == 0.0) return 0.0;
  if (std::abs(quotient) < kSmallestNormal) {
    // The fractions' quotient is normal, and what it leaves of the numerator's fraction exact.
    int a_exponent = 0;
    int b_exponent = 0;
    const double a_fraction = std::frexp(a, &a_exponent);
    const double b_fraction = std::frexp(b, &b_exponent);
    const double fraction_quotient = a_fraction / b_fraction;
    const double product = fraction_quotient * b_fraction;
    const bool exact = a_fraction - product == 0.0 &&
                       ProductRemainder(fraction_quotient, b_fraction, product) == 0.0 &&
                       std::ldexp(quotient, b_exponent - a_exponent) == fraction_quotient;
    return exact ? 0.0 : kLeastRounding;
  }
  const double product = quotient * b;
  const double remainder = (a - product) - ProductRemainder(quotient, b, product);
  return std::abs(remainder / b);
}

double ErrorOfBoundLessTerm(double bound, double bound_error, double coefficient, double value,
                            double value_error) {
  if (!std::isfinite(bound) || !std::isfinite(value)) return 0.0;
  if (value == 0.0) return bound_error + std::abs(coefficient) * value_error;
  const double term = coefficient * value;
  return bound_error + std::abs(coefficient) * value_error + RoundingOfProduct(coefficient, value) +
         RoundingOfSum(bound, -term);
}

double ErrorOfQuotient(double bound, double bound_error, double coefficient) {
  if (!std::isfinite(bound)) return 0.0;
  return bound_error / std::abs(coefficient) + RoundingOfQuotient(bound, coefficient);
}

double ErrorOfRatio(double numerator, double numerator_error, double denominator,
                    double denominator_error) {
  if (numerator_error == 0.0 && denominator_error == 0.0) {
    return RoundingOfQuotient(numerator, denominator);
  }
  const double room = std::abs(denominator) - denominator_error;
  if (!(room > 0.0)) return kInfinity;
  const double quotient = numerator / denominator;
  return (numerator_error + std::abs(quotient) * denominator_error) / room +
         RoundingOfQuotient(numerator, denominator);
}

double ErrorOfScaledSum(double own, double own_error, double multiplier, double multiplier_error,
                        double other, double other_error) {
  const double term = multiplier * other;
  return own_error + std::abs(multiplier) * other_error + std::abs(other) * multiplier_error +
         multiplier_error * other_error + RoundingOfProduct(multiplier, other) +
         RoundingOfSum(term, own);
}

}  // namespace optimization::trelp
