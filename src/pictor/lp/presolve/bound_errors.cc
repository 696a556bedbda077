#include "pictor/lp/presolve/bound_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace optimization::trelp {
namespace {

// A result below the smallest normal double keeps fewer digits than its operands, or none: it is
// off by up to half the smallest double above 0, which no double holds, so that one stands for it
// (1e-300 times 1.25e-233 is 0, where the product is truly 1.25e-533).
constexpr double kLeastRounding = std::numeric_limits<double>::denorm_min();

}  // namespace

double BoundErrors::OfEntryOfColumn(const std::vector<EntryError>& column, int row) {
  const auto found = std::lower_bound(column.begin(), column.end(), row,
                                      [](const EntryError& entry, int r) { return entry.row < r; });
  return found != column.end() && found->row == row ? found->error : 0.0;
}

void BoundErrors::SetEntryOfColumn(int row, int col, double error) {
  if (col >= Size(entries_)) entries_.resize(col + 1);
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

double RoundingOfTinyProduct(double a, double b, double product) {
  // The fractions' product is normal, and its remainder exact.
  int a_exponent = 0;
  int b_exponent = 0;
  const double a_fraction = std::frexp(a, &a_exponent);
  const double b_fraction = std::frexp(b, &b_exponent);
  const double fraction_product = a_fraction * b_fraction;
  const double remainder = ProductRemainder(a_fraction, b_fraction, fraction_product);
  const int exponent = a_exponent + b_exponent;
  if (remainder == 0.0 && std::ldexp(product, -exponent) == fraction_product) return 0.0;
  // A normal product is off by the remainder at its scale alone; one below the normal doubles
  // rounds once more, to them, by less than the smallest.
  const double scaled = std::isnormal(product) ? std::ldexp(std::abs(remainder), exponent) : 0.0;
  return scaled + kLeastRounding;
}

double RoundingOfTinyQuotient(double a, double b, double quotient) {
  // The fractions' quotient is normal, and what it leaves of the numerator's fraction exact.
  int a_exponent = 0;
  int b_exponent = 0;
  const double a_fraction = std::frexp(a, &a_exponent);
  const double b_fraction = std::frexp(b, &b_exponent);
  const double fraction_quotient = a_fraction / b_fraction;
  const double product = fraction_quotient * b_fraction;
  const double remainder =
      (a_fraction - product) - ProductRemainder(fraction_quotient, b_fraction, product);
  const int exponent = a_exponent - b_exponent;
  if (remainder == 0.0 && std::ldexp(quotient, -exponent) == fraction_quotient) return 0.0;
  const double scaled =
      std::isnormal(quotient) ? std::ldexp(std::abs(remainder / b_fraction), exponent) : 0.0;
  return scaled + kLeastRounding;
}

double ErrorOfQuotient(double bound, double bound_error, double coefficient) {
  if (!std::isfinite(bound)) return 0.0;
  return ErrorOver(bound_error, std::abs(coefficient)) + RoundingOfQuotient(bound, coefficient);
}

double ErrorOfRatio(double numerator, double numerator_error, double denominator,
                    double denominator_error) {
  if (numerator_error == 0.0 && denominator_error == 0.0) {
    return RoundingOfQuotient(numerator, denominator);
  }
  const double room = std::abs(denominator) - denominator_error;
  if (!(room > 0.0)) return kInfinity;
  const double quotient = numerator / denominator;
  return ErrorOver(numerator_error + ErrorTimes(denominator_error, std::abs(quotient)), room) +
         RoundingOfQuotient(numerator, denominator);
}

}  // namespace optimization::trelp
