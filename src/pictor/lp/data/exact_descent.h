// Where the exact optimum of a small program lies beside a range of objectives, found by the
// bounded primal simplex in exact arithmetic from a basis that doubles took for an optimum.
//
// At a degenerate vertex, a reduced cost that doubles cannot tell from 0 may lead, through steps
// of length 0 into bases that doubles call singular, to steps long enough to gain far more than an
// answer may be off by. Doubles cannot follow such a path; exact pivots can. Every number of the
// program is an integer times a power of two, so each basis's determinant, its basic values, its
// prices and its rates are integers once scaled by powers of two (ratios of determinants), held
// modulo as many primes below 2^31 as Hadamard's bound asks, and every sign and comparison the
// simplex makes is read from their residues: nothing is rounded.
#pragma once

#include <functional>
#include <vector>

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

// How the exact simplex chooses the variable that enters the basis.
enum class ExactEntering {
  // Bland's rule: the first, in the program's order, whose move gains.
  kFirstGaining,
  // Where the estimates of the reduced costs tell their signs, the one that gains the most per
  // unit of its column's length; Bland's rule where they tell none, and after a run of steps of
  // length 0. Each read of an integer is counted as it is made, and a first basis of many rows as
  // its sparse factors take it.
  kSteepest,
};

enum class ExactOptimumVerdict {
  // The statuses make no basis; a number is not finite; or the turns or the work ran out before
  // the simplex ended.
  kUndecided,
  // The exact optimum lies within the allowance of the claimed one.
  kWithin,
  // The exact optimum lies farther from the claimed one, or a feasible vertex on the way to it
  // already lies farther on the better side.
  kOutside,
  // The program has points along which its objective gains without end.
  kUnbounded,
  // The program has no point.
  kInfeasible,
};

// Where the exact optimum of `lp`'s objective, its costs times the columns' values and its offset
// (without the scaling factor), in the program's own direction, lies beside [claimed - allowance,
// claimed + allowance], each end summed exactly (an allowance of 1e-3 beside an objective of 1e250
// that an offset of -1e250 cancels is not lost to rounding): the
// primal simplex, entering by the rule of `entering`, from the basis of the statuses (each
// non-basic column and row at the bound that its status names, or at 0 where free), first lowering
// the sum of the basic values' misses of their bounds, if any, then the objective. A singular
// basis, as postsolve leaves where it holds two rows that are exact multiples of each other over
// the basic columns at their bounds, is completed first: each basic variable that depends on those
// before it goes to a bound of its own (a lower one before an upper one, 0 where it has neither),
// and the activities of rows take their places. Each turn costs about the count of primes times
// (rows cubed plus entries) multiplications modulo a prime, and the simplex stops, undecided, past
// `max_turns` turns or past `max_work` such multiplications. A variable whose entry opens an
// endless ray that gains no more than `ray_rate` a unit (0: none) stays at its bound and enters no
// more until a pivot changes the basis, as the checks of an answer to a program widened by the
// tolerance count such rays for nothing. Where `must_stop` is given, it is asked before each turn,
// and the simplex stops, undecided, once it says so. `entering` chooses the rule of the entering
// variable (above): each verdict holds under either, but on an unbounded program one path may pass
// a vertex beyond the range where the other meets the ray.
ExactOptimumVerdict ExactOptimumBeside(const LinearProgram& lp,
                                       const std::vector<VariableStatus>& column_statuses,
                                       const std::vector<ConstraintStatus>& row_statuses,
                                       double claimed, double allowance, double max_work,
                                       int max_turns, double ray_rate = 0.0,
                                       const std::function<bool()>& must_stop = nullptr,
                                       ExactEntering entering = ExactEntering::kFirstGaining);

// Whether the same simplex from the basis of the statuses, first to a point of the program and
// then down its objective, ends along a ray that gains more than `ray_rate` a unit, beyond the
// rounding of the prices that weigh its gain: an exact proof that the program is unbounded. False
// where it ends at an optimum, finds no point, meets a ray whose gain that rounding leaves within
// `ray_rate`, or runs past its turns or work, or once `must_stop`, where given, says so before a
// turn.
bool ExactRayBeside(const LinearProgram& lp, const std::vector<VariableStatus>& column_statuses,
                    const std::vector<ConstraintStatus>& row_statuses, double max_work,
                    int max_turns, double ray_rate,
                    const std::function<bool()>& must_stop = nullptr);

// Whether the same simplex's first phase from the basis of the statuses reaches a basis whose
// misses of their bounds prove that the program has no point: one where no non-basic variable's
// move without end lowers their sum, and where that sum exceeds what the moves between two
// bounds may lower it by together, each reduced cost times its range, weighed exactly. The moves
// without end enter first: where the estimates of the reduced costs tell their signs, the one
// that gains the most per unit of its column's length; those left in doubt are read exactly.
// Where none runs without end and the misses do not outweigh the rest, the steepest of all
// enters; Bland's rule chooses where the estimates tell none, and after a run of steps of length
// 0. A first basis of many rows is counted as its sparse factors take it. False where the simplex
// meets a point of the program, runs past `max_turns` turns or past `max_work` multiplications
// modulo a prime, or once `must_stop`, where given, says so before a turn.
bool ExactInfeasibilityBeside(const LinearProgram& lp,
                              const std::vector<VariableStatus>& column_statuses,
                              const std::vector<ConstraintStatus>& row_statuses, double max_work,
                              int max_turns, const std::function<bool()>& must_stop = nullptr);

}  // namespace optimization::trelp
