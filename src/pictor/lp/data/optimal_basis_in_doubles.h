// Shows in doubles, with a bound on all their rounding, that a basis of a small program is exactly
// an optimal one: where it is, the exact simplex that follows an optimum from its basis ends at
// its first turn, and its residues modulo some fifty primes (a basis of 27 rows of decimal data)
// are worked out for nothing.
//
// The basis B is solved in doubles, and an approximate inverse R of it bounds the solves' errors:
// where every row and every column of |I - R B|, its rounding counted in, sums to at most a half,
// B is not singular and the exact solution of B z = s lies within twice |R s| of 0, so that the
// exact vertex and prices lie within a known doubt of those that doubles found. A basic value or
// a reduced cost beyond its doubt has its exact sign. One that lies within it, a degenerate
// vertex's value on its bound or a reduced cost of 0 where other optima exist, is known exactly
// where the vertex or the prices are doubles that meet the basis exactly (their residual, summed
// exactly, is 0: integer data), or is exactly 0 where the pattern of the basis alone makes it so:
// its determinant, the basis's column replaced (or the basis bordered by the variable's column
// and the costs), has no perfect matching of rows to columns, so that every term of its
// expansion holds a 0.
#pragma once

#include <vector>

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

// The most rows of a basis that the proof takes on: its work grows with their cube.
inline constexpr int kMostRowsShownOptimalInDoubles = 64;

// True where the basis of the statuses, each variable off it at the bound that its status names
// (0 where free), is shown to be exactly a vertex of `lp` within every bound of its basic columns
// and rows, at which no variable off the basis can gain (the exact reduced cost of each is of the
// sign its bound allows, or 0, and 0 where it is free), and whose objective, costs times values
// plus the offset, lies within [claimed - allowance, claimed + allowance]. False where any of
// this is not shown, which says nothing of the basis: a basis near singular, a value or reduced
// cost within its doubt of a bound or of 0 that the pattern does not make so, numbers that are
// not finite, statuses that make no basis, or a basis of more than
// kMostRowsShownOptimalInDoubles rows.
bool ExactlyOptimalInDoubles(const LinearProgram& lp,
                             const std::vector<VariableStatus>& column_statuses,
                             const std::vector<ConstraintStatus>& row_statuses, double claimed,
                             double allowance);

}  // namespace optimization::trelp
