// Asks the basis of a claimed optimum, on the program that it claims to solve, whether it could
// still lower the objective: the last word where the answer's own prices leave a column of endless
// range with a reduced cost that rounding does not explain.
#pragma once

#include "pictor/lp/driver/solution_checks.h"

namespace optimization::trelp {

// Whether some column or row at a bound, priced by the basis itself (its basic columns' costs
// through the basis, not the answer's prices), could leave that bound and lower the objective by
// more than `allowance`: its price is beyond the rounding of the basis's prices, and its step, as
// far as its own range and the bounds of the basic columns and rows let it go, either has no end
// or gains more than that. Statuses that make no basis, or a singular one, leave it to the other
// checks: false.
bool BasisMayStillGain(const CheckedSolution& checked, double allowance);

}  // namespace optimization::trelp
