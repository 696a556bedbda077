// Another simplex solver, GLPK, on the solver's own programs: a yardstick for speed and an
// independent answer. GLPK also reads the programs that come in its own formats.
#pragma once

#include <optional>
#include <string>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct GlpkAnswer {
  bool optimal = false;
  double objective = 0.0;  // In the program's own units, when optimal.
};

// With GLPK's automatic scaling and its presolver on, and its own tolerances. Prints nothing.
GlpkAnswer SolveWithGlpk(const LinearProgram& lp);

// What a program of doubles truly is, however far its numbers spread, by the simplex in exact
// rational arithmetic on the numbers as written. GLPK's exact simplex finds the basis to start
// from; it reads each number as the simplest fraction within a billionth of it (-1e-15 becomes
// -9.9999999982629231e-16), which can change what a program is where it rests on smaller
// differences, and its basis then takes further turns. Undecided only where the exact simplex
// gives up after many turns; a program on which GLPK fails one of its own checks (which would
// otherwise end the process) is solved from the rows' activities.
struct ExactAnswer {
  enum Kind { kOptimal, kInfeasible, kUnbounded, kUndecided } kind = kUndecided;
  // In the program's own units, when optimal: the exact optimum rounded towards zero, infinite
  // past the largest double.
  double objective = 0.0;
  double uncertainty = 0.0;  // How far the exact optimum lies at most from `objective`.
  // When infeasible: whether no direction within the recession cone of the bounds gains, that is,
  // whether some prices meet the costs. False where that is not proved.
  bool prices_feasible = false;
};
ExactAnswer SolveExactlyWithGlpk(const LinearProgram& lp);

// Whether some direction that no bound of the program stops, however far it goes, improves the
// objective, decided exactly on the numbers as written (the program's recession cone: every finite
// bound moved to 0). Such a program has no optimum where it is feasible, and where it is infeasible
// only by rounding, none at any point within a tolerance of its rows either. False where the exact
// simplex leaves it undecided.
bool GainsAlongARay(const LinearProgram& lp);

// Whether some direction gains more than `tolerance` times the sum of the magnitudes of the costs'
// terms along it, or more than `tolerance` for each unit of its largest part and more than the
// rounding of those terms, while moving no column toward a bound of its own, and each row toward a
// bound by no more than the rounding of the products that it sums along it (4 unit roundoffs for
// each of the row's entries and one more, times their magnitudes): a ray that only that rounding
// stops, as it stops one whose decimal entries cancel (0.3 - 3 x 0.1 is -5.6e-17 as doubles), at an
// optimum far out, and so one within the rows widened by the tolerance. The rows' allowances grow
// with the direction, so that none is met by a direction shrunk small: min -x subject to x <= 1 has
// no such ray, nor has a row that needs a bounded column's part of 1e-12 a unit. Decided by the
// simplex in exact arithmetic on the columns, and their sides, of a direction that GLPK's simplex
// finds within the rows widened further, and found again without the widening on the rows that
// stop it where it is none; false where it finds none.
bool GainsAlongARayWithinTheTolerance(const LinearProgram& lp, double tolerance);

// What GLPK's simplex decided. With its presolver on, GLPK tells an infeasible program from an
// unbounded one only when the presolver finds no feasible point (INFEASIBLE); a program without a
// bounded dual is INFEASIBLE_OR_UNBOUNDED.
enum class GlpkVerdict {
  OPTIMAL,
  INFEASIBLE,
  UNBOUNDED,
  INFEASIBLE_OR_UNBOUNDED,
  OUT_OF_TIME,
  FAILED
};

const char* GlpkVerdictName(GlpkVerdict verdict);

struct GlpkMethod {
  bool dual = false;  // The dual simplex, where it can start, and else the primal.
  bool presolve = true;
  double time_limit_seconds = 0.0;  // 0 for none.
};

struct GlpkResult {
  GlpkVerdict verdict = GlpkVerdict::FAILED;
  double objective = 0.0;  // In the program's own units, when OPTIMAL.
};

// With GLPK's automatic scaling and its own tolerances. Prints nothing.
GlpkResult SolveWithGlpk(const LinearProgram& lp, const GlpkMethod& method);

// Reads a program of GLPK's example kinds: a MathProg model (".mod", with the data it holds) or a
// fixed-format MPS file (".mps"). Integer columns are read as continuous ones. Statements of a
// model that write files write them into the current folder. Nothing when GLPK cannot read or
// generate it; prints nothing.
std::optional<LinearProgram> ReadWithGlpk(const std::string& path);

}  // namespace optimization::trelp
