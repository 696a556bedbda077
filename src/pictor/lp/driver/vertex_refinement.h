// Puts an answer's basic values onto the vertex of its basis as nearly as doubles hold it.
//
// The simplex works out basic values through a factorised basis, whose solves round in proportion
// to the largest terms of each row: beside values of 1e10, a row whose bound is 1 is met only to
// about 1e-5, though a point of doubles meets it to within a few units in the last place of each
// term. A few steps of refinement, with the rows' misses summed nearly exactly, get that point
// back.
#pragma once

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/solution_record.h"
#include "pictor/lp/driver/solution_checks.h"

namespace optimization::trelp {

// Whether the point meets what the checks of an optimum ask of its rows, bounds and vertex.
bool MeetsThePrimalChecks(const CheckedSolution& checked);

// Where the point fails what the checks of an optimum ask of its rows, bounds and vertex (with
// `tolerance`), and the rows that its statuses put at a bound miss it by no more than the rounding
// of their terms, moves the basic columns' values toward the vertex that those rows and the
// columns at their bounds make: each step solves the basis, restricted to those rows, for their
// misses; where the nearest point of doubles falls outside a row, the vertex is aimed at from
// within. The values change only to a point that passes those checks, each by no more than
// `tolerance` relative to its size and no row's activity by more than the rounding of its terms.
// A point whose basic columns or rows lie on or past a bound within that rounding is left as it
// is: whether such a row holds is the rounding's luck, which the checks are to weigh. So are
// statuses that make no basis, or a singular one. Returns whether the values changed.
bool RefineBasicValues(const LinearProgram& lp, double tolerance, SolutionRecord& solution);

}  // namespace optimization::trelp
