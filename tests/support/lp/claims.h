// Judges what the solver claims about a program against the program's true nature, found by other
// means (exact arithmetic, or construction).
#pragma once

#include <functional>
#include <string>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct Truth {
  enum Kind { kOptimal, kInfeasible, kUnbounded } kind;
  double optimum = 0.0;  // When optimal; may be infinite when the true value is past the doubles.
  double uncertainty = 0.0;  // How far the true optimum may lie from `optimum`.
  // When infeasible: whether some prices meet the costs, that is, whether no direction within the
  // recession cone of the bounds gains. DUAL_INFEASIBLE denies it; false where it is not known.
  bool prices_feasible = false;
  // When not unbounded: whether a ray within the rows widened by a tolerance gains beyond it (a ray
  // that only the rounding of decimal entries that cancel stops, at an optimum of -1e15), asked
  // only where a claim of an endless ray needs it. Empty where it is not known.
  std::function<bool(double tolerance)> gains_along_a_ray_within;
};

// How far a point may miss a bound or row, relative to its size, and (twice this) how far a claimed
// optimum may lie from the true one, relative to the larger of 1 and the true one's magnitude: the
// answer check's own tolerance by default (`solution_check_tolerance`), which lets every bound and
// row be missed by a millionth of its size, and so moves the objective by about as much.
inline constexpr double kOptimumTolerance = 1e-6;

// The claim of a solve, in the program's own units.
struct Claim {
  ProblemStatus status;
  double objective;
  // The point, for OPTIMAL, PRIMAL_UNBOUNDED and PRIMAL_FEASIBLE: a program that is infeasible
  // only by rounding (exactly, but not within the answer check's tolerance) may be called optimal,
  // unbounded or feasible at a point that meets every row and bound within that tolerance. An
  // optimum's point must meet them within twice it (the allowance of the claimed value), and its
  // objective, summed exactly, must be the claimed one within that allowance.
  const DenseVector* values = nullptr;
  // The solve's own `solution_check_tolerance`, where it allows more.
  double tolerance = kOptimumTolerance;
};

// Empty when the claim is true of the program, or makes none (ABNORMAL, IMPRECISE); otherwise what
// is wrong. A solve that did not end (INIT) is wrong too.
std::string WrongClaim(const LinearProgram& lp, const Claim& claim, const Truth& truth);

// The same, but for an optimum that lies beyond the allowance only on the better side, at a point
// that meets every row and bound within the tolerance: the tolerance lets the program gain that
// much, and the answer is one that holds within it, as other solvers' answers do.
std::string PlainlyWrongClaim(const LinearProgram& lp, const Claim& claim, const Truth& truth);

// Whether every row and bound holds at the point within `tolerance` of its size (at least 1), for
// the point's exact activities: a row whose activity rounds too coarsely to tell does not hold.
bool MeetsRowsAndBounds(const LinearProgram& lp, const DenseVector& values,
                        double tolerance = kOptimumTolerance);

}  // namespace optimization::trelp
