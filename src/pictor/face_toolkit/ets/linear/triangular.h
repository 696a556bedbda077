// Triangular factors: making them, inverting them and solving with them.
//
// A matrix that is not square is an ert_RangeError. A diagonal element below 1e-8 is a failure,
// which only the optional flag reports.
#pragma once

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// The lower-triangular L for which L * transpose(L) is the matrix, of which only the upper triangle
// is read. Clears the flag on failure, and never sets it.
ets_FloatMat ets_choleskyDecompose(const ets_FloatMat& mat, bool* success = nullptr);

// Sets or clears the flag.
ets_FloatMat ets_lowerTriangularInverse(const ets_FloatMat& lower, bool* success = nullptr);

// Clears the flag on failure, and never sets it.
ets_FloatMat ets_upperTriangularInverse(const ets_FloatMat& upper, bool* success = nullptr);

// Back substitution. A zero on the diagonal gives elements that are not finite.
ets_FloatVec ets_upperTriangularSolve(const ets_FloatMat& upper, const ets_FloatVec& vec);

// Reflects the rows from `row` on so that `column` becomes zero below `row`. The matrix, which may
// have any shape, is reduced by v * w; both stay untouched when the column is zero already.
void ets_householderZeroRowLeftOf(ets_FloatMat& mat, int32_t column, int32_t row, ets_FloatMat& v,
                                  ets_FloatMat& w);

}  // namespace pictor
