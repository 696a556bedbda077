// The interval in which a variable or a row's activity must lie.
#pragma once

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

struct Bounds {
  double lower = -kInfinity;
  double upper = kInfinity;

  bool HasLower() const { return lower != -kInfinity; }
  bool HasUpper() const { return upper != kInfinity; }
  bool IsFree() const { return !HasLower() && !HasUpper(); }
  bool IsFixed() const { return lower == upper; }
  bool IsRanged() const { return HasLower() && HasUpper() && !IsFixed(); }
  bool Contains(double value) const { return lower <= value && value <= upper; }

  // How far the value lies outside; negative inside.
  double Violation(double value) const {
    const double below = lower - value;
    const double above = value - upper;
    return below > above ? below : above;
  }

  // The bounds of x - shift, of x * factor and of x / divisor. Factor and divisor must not be 0.
  Bounds Minus(double shift) const { return {lower - shift, upper - shift}; }
  Bounds Times(double factor) const {
    return factor > 0.0 ? Bounds{lower * factor, upper * factor}
                        : Bounds{upper * factor, lower * factor};
  }
  Bounds DividedBy(double divisor) const {
    return divisor > 0.0 ? Bounds{lower / divisor, upper / divisor}
                         : Bounds{upper / divisor, lower / divisor};
  }
};

// The status of a non-basic variable that has this value.
inline VariableStatus StatusOfValue(Bounds bounds, double value) {
  if (bounds.IsFixed()) return VariableStatus::FIXED_VALUE;
  if (value == bounds.lower) return VariableStatus::AT_LOWER_BOUND;
  return value == bounds.upper ? VariableStatus::AT_UPPER_BOUND : VariableStatus::FREE;
}

// The value at which a non-basic variable or row of this status rests: its lower bound at
// AT_LOWER_BOUND and FIXED_VALUE, its upper one at AT_UPPER_BOUND, 0 where FREE. A basic one's
// status names no value: 0 too. Either VariableStatus or ConstraintStatus.
template <typename BasisStatus>
double ValueOfStatus(Bounds bounds, BasisStatus status) {
  switch (status) {
    case BasisStatus::AT_UPPER_BOUND:
      return bounds.upper;
    case BasisStatus::AT_LOWER_BOUND:
    case BasisStatus::FIXED_VALUE:
      return bounds.lower;
    default:
      return 0.0;
  }
}

// False for a NaN, for crossed bounds, and for two infinities of the same sign.
inline bool BoundsAreValid(double lower, double upper) {
  return lower <= upper && lower != kInfinity && upper != -kInfinity;
}

}  // namespace optimization::trelp
