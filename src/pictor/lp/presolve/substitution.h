// The arithmetic that the presolve steps share. What they work out for every entry of a line is
// inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

// The tolerance is relative, except for numbers below 1.
inline bool LessOrEqualWithinTolerance(double a, double b, double tolerance) {
  // Beside the largest doubles the tolerance overflows, and would let an endless a pass under b.
  if (std::isinf(a) || std::isinf(b)) return a <= b;
  return a <= b + tolerance * std::max(1.0, std::min(std::abs(a), std::abs(b)));
}

// The one of smaller magnitude, b on a tie; 0.0 when that is infinite.
double NearerToZero(double a, double b);
inline double NearerToZero(Bounds bounds) { return NearerToZero(bounds.lower, bounds.upper); }

// A result of finite operands, or NaN when it went past the doubles.
inline double WithinDoubles(double result) {
  return std::isfinite(result) ? result : std::numeric_limits<double>::quiet_NaN();
}

// a + b, or 0.0 when they cancel so that only their rounding errors would be left; NaN when the
// sum is past the doubles, or either is.
inline double SumWithoutNoise(double a, double b) {
  // Two units in the last place.
  constexpr double kNoiseRatio = 0x1p-51;
  const double sum = a + b;
  if (!std::isfinite(sum)) return std::numeric_limits<double>::quiet_NaN();
  return std::abs(sum) > kNoiseRatio * std::max(std::abs(a), std::abs(b)) ? sum : 0.0;
}

// cost + moved, for a cost that another column's moves into: 0.0 when what is left is within two
// units in the last place of the cost itself, the noise of a cost that cancelled; NaN past the
// doubles. Beside the moved part, which may be the larger, a remainder that is more than the
// cost's noise is a price.
inline double CostWithoutNoise(double cost, double moved) {
  constexpr double kNoiseRatio = 0x1p-51;
  const double sum = cost + moved;
  if (!std::isfinite(sum)) return std::numeric_limits<double>::quiet_NaN();
  return std::abs(sum) > kNoiseRatio * std::abs(cost) ? sum : 0.0;
}

// Arithmetic on bounds that keeps what overflows apart from what is truly endless. A product or
// difference of finite numbers that goes past the doubles has no value a double holds: it is NaN,
// which no step decides from, and which ends presolve undecided once it reaches the program. An
// infinite bound is no bound at all, and stays one.
//
// coefficient * value, where the value may be an infinite bound.
inline double TermOf(double coefficient, double value) {
  const double term = coefficient * value;
  return std::isinf(value) ? term : WithinDoubles(term);
}
// bound - term and bound + term, where either may be infinite; a NaN term leaves an infinite bound
// as it is.
inline double BoundLess(double bound, double term) {
  if (std::isinf(bound)) return std::isnan(term) ? bound : bound - term;
  return std::isinf(term) ? bound - term : WithinDoubles(bound - term);
}
inline double BoundPlus(double bound, double term) { return -BoundLess(-bound, term); }
// The range of a column's term, and a row's bounds once that range is taken out of them.
inline Bounds TermBounds(double coefficient, Bounds column) {
  return coefficient > 0.0
             ? Bounds{TermOf(coefficient, column.lower), TermOf(coefficient, column.upper)}
             : Bounds{TermOf(coefficient, column.upper), TermOf(coefficient, column.lower)};
}
inline Bounds RelaxedBy(Bounds row, Bounds term) {
  return {BoundLess(row.lower, term.upper), BoundLess(row.upper, term.lower)};
}
// The bounds that the row `bounds` implies for a term of this coefficient alone.
Bounds QuotientBounds(Bounds bounds, double coefficient);
// Whether bounds implied for a column (NaN past the doubles) say what its own cannot: a bound past
// the doubles on a side where the column has none. Elsewhere the one past the doubles is either
// looser than the column's own, or crosses it, as its infinite double does too.
bool LosesBoundPastDoubles(Bounds implied, Bounds own);

// Moves the column's share at this value into the row bounds and the objective offset. Its own
// bounds stay as they are. `see_row`(row, coefficient, bounds), where given, is shown each of the
// column's rows with its bounds before the share leaves them, in the same sweep of the column.
template <typename SeeRow>
void SubstituteColumn(LinearProgram& lp, int col, double value, SeeRow&& see_row) {
  for (const auto [row, a] : lp.Column(col)) {
    const Bounds bounds = lp.ConstraintBounds(row);
    see_row(row, a, bounds);
    const double term = TermOf(a, value);
    lp.SetConstraintBounds(row, {BoundLess(bounds.lower, term), BoundLess(bounds.upper, term)});
  }
  lp.SetObjectiveOffset(lp.objective_offset() + TermOf(lp.Cost(col), value));
}
inline void SubstituteColumn(LinearProgram& lp, int col, double value) {
  SubstituteColumn(lp, col, value, [](int, double, Bounds) {});
}

// Makes the column stand for its old self less `offset`.
void ShiftColumn(LinearProgram& lp, int col, double offset);

// target + numerator / denominator * source, both clean, which comes out clean. The entry at
// `kept_index` stays as target has it. An entry past the doubles comes out NaN (see
// IsMadeOfNumbers). An entry that cancels down to its rounding is left out (see SumWithoutNoise),
// though the exact sum may keep a remainder there: `dropped` gets each such index with that
// remainder's magnitude.
SparseVector ScaledSum(const SparseVector& target, double numerator, double denominator,
                       const SparseVector& source, int kept_index,
                       std::vector<SparseEntry>& dropped);

// Whether the ratio of any two of these factors is a normal number, so that bounds scaled by it
// keep their meaning.
bool HaveNormalRatios(const IndexList& indices, const DenseVector& factors);

// Whether every coefficient is finite.
bool IsMadeOfNumbers(const SparseVector& vector);

}  // namespace optimization::trelp
