#include "pictor/lp/presolve/bound_errors.h"

#include <cmath>

namespace optimization::trelp {
namespace {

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

bool BoundErrors::AreAllExact() const {
  for (const std::vector<BoundError>* errors : {&rows_, &columns_}) {
    for (const BoundError& error : *errors) {
      if (error.lower != 0.0 || error.upper != 0.0) return false;
    }
  }
  return true;
}

double ErrorOfValue(Bounds bounds, BoundError error, double value) {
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
  return std::abs(ProductRemainder(a, b, product));
}

// q = fl(a / b) leaves a - q * b, which the two halves of q * b give exactly; q is off by that
// remainder over b.
double RoundingOfQuotient(double a, double b) {
  const double quotient = a / b;
  if (!std::isfinite(quotient) || quotient == 0.0) return 0.0;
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

}  // namespace optimization::trelp
