// Gives a freshly loaded problem its first basis, statuses and values. Each function that returns a
// status leaves the basis factorised, or fails with ERROR_LU.
#pragma once

#include "pictor/lp/simplex/simplex_state.h"

namespace optimization::trelp {

// Starts from the slacks, and improves on them as the parameters say.
Status BuildStartingBasis(SimplexState& state);

// Starts from the last solve's basis and statuses, as far as the new bounds allow them. The matrix
// may only have gained rows, whose slacks join the basis.
Status ResumeFromLastBasis(SimplexState& state);

}  // namespace optimization::trelp
