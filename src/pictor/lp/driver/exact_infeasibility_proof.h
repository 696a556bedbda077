// The exact check of a proof that a program's rows and bounds have no point: a combination of the
// rows, weighted by doubles, judged with nothing rounded.
//
// With weights w on the rows and d = A^T w the combination's entries, every point x within the
// column bounds whose activities r = A x lie within the row bounds has d.x - w.r = 0. Where that
// sum, over every x and r within their bounds, stays below 0 (or above), no such point exists.
// The sum's extreme is a sum of products of doubles, whose sign is taken exactly; the weights need
// not meet any basis, and their own rounding does not matter: any weights that pass are a proof.
#pragma once

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

// Whether the rows of `lp`, weighted by `row_weights` (one for each row), prove exactly that no
// point meets every row and column bound. False where they do not, or where a weight is not
// finite.
bool RowWeightsProveNoPoint(const LinearProgram& lp, const DenseVector& row_weights);

// Whether weights near `row_weights` prove exactly that no point meets every row and column bound,
// where those themselves leave a column without a bound on the side that the proof needs an entry
// that only their rounding makes (rows that are multiples of each other but for 1e-11 of an entry,
// over a free column): the rows that meet such columns, combined without rounding, take each
// entry out exactly, and the weights so repaired, held as sums of doubles, are judged as above.
// Rows whose weight points to a bound that is not there leave the combination first.
bool RepairedRowWeightsProveNoPoint(const LinearProgram& lp, const DenseVector& row_weights);

// Whether row `row` of `lp` alone proves exactly that no point meets it within the column bounds:
// its activity's range over them, summed exactly, misses its bounds (an empty row whose bounds
// leave out 0 by 1e-15 beside entries of 1e300). `transpose` is the transpose of `lp`'s matrix.
bool RowAloneProvesNoPoint(const LinearProgram& lp, const SparseMatrix& transpose, int row);

}  // namespace optimization::trelp
