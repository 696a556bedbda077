// The arithmetic that the presolve steps share.
#pragma once

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

// The tolerance is relative, except for numbers below 1.
bool LessOrEqualWithinTolerance(double a, double b, double tolerance);

// The one of smaller magnitude, b on a tie; 0.0 when that is infinite.
double NearerToZero(double a, double b);
inline double NearerToZero(Bounds bounds) { return NearerToZero(bounds.lower, bounds.upper); }

// a + b, or 0.0 when they cancel so that only their rounding errors would be left.
double SumWithoutNoise(double a, double b);

// Moves the column's share at this value into the row bounds and the objective offset. Its own
// bounds stay as they are.
void SubstituteColumn(LinearProgram& lp, int col, double value);

// Makes the column stand for its old self less `offset`.
void ShiftColumn(LinearProgram& lp, int col, double offset);

// target + multiplier * source, both clean, which comes out clean. The entry at `kept_index`
// stays as target has it.
SparseVector ScaledSum(const SparseVector& target, double multiplier, const SparseVector& source,
                       int kept_index);

}  // namespace optimization::trelp
