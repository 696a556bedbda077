// Another simplex solver, GLPK, on the solver's own programs: a yardstick for speed and an
// independent answer.
#pragma once

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct GlpkAnswer {
  bool optimal = false;
  double objective = 0.0;  // In the program's own units, when optimal.
};

// With GLPK's automatic scaling and its presolver on, and its own tolerances. Prints nothing.
GlpkAnswer SolveWithGlpk(const LinearProgram& lp);

// GLPK's simplex in exact rational arithmetic, on the program's numbers exactly as they are
// written: what a program of doubles truly is, however far its numbers spread.
struct ExactAnswer {
  enum Kind { kOptimal, kInfeasible, kUnbounded, kUndecided } kind = kUndecided;
  double objective = 0.0;  // In the program's own units, rounded, when optimal.
};
ExactAnswer SolveExactlyWithGlpk(const LinearProgram& lp);

}  // namespace optimization::trelp
