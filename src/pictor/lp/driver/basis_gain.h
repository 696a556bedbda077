// Asks the basis of a claimed optimum, on the program that it claims to solve, whether it could
// still lower the objective: the last word where the answer's own prices leave a column of endless
// range with a reduced cost that rounding does not explain; and what meeting the bounds that its
// basic values miss within the tolerance costs at the least.
#pragma once

#include "pictor/lp/driver/solution_checks.h"

namespace optimization::trelp {

// Whether some column or row at a bound, priced by the basis itself (its basic columns' costs
// through the basis, not the answer's prices), could leave that bound and lower the objective by
// more than `allowance`: its price is beyond the rounding of the basis's prices, and its step, as
// far as its own range and the bounds of the basic columns and rows let it go, either has no end
// or gains more than that. Where the only such prices are of columns or rows of endless range that
// a basic one's bound stops for too small a gain, the basis takes that step, and asks the same of
// the basis that it reaches, for a few steps: a ray, or a long gain, may lie behind such a bound.
// Statuses that make no basis, or a singular one, leave it to the other checks: false.
bool BasisMayStillGain(const CheckedSolution& checked, double allowance);

// The same look at every column and row at a bound, with the steps behind short ones, which also
// tells whether one of the answer's own basis gains beyond the rounding of its price over an
// endless range, but too little on the step that the basic columns' and rows' bounds cut short:
// past that step, at a degenerate vertex, the gain may go on, which only pivots further can show.
// It also tells whether a column or row of the basis that nothing stops, either way, has a
// price that products of its entries and the basis's prices below the smallest normal double
// leave undecided: it may gain for ever, at a rate that doubles cannot show. And whether a step
// behind a short one carried a basic value past the largest double: whatever lies beyond it, a
// ray that gains 1e-12 a unit through moves of 3e300 a unit among them, doubles cannot follow.
// A ray as solved that only its corrected direction stops, where the basis past that stop is
// singular in doubles and holds no ray solved exactly, leaves it undecided too, and says so.
struct BasisGain {
  bool beyond_allowance = false;
  bool behind_short_step = false;
  bool undecided = false;
  bool past_the_doubles = false;
  bool past_a_singular_stop = false;
};
// Where `ray_rate` is positive, an endless ray that gains no more than it a unit of the column or
// row that leaves its bound counts for nothing, nor does a ray that only exact signs show, nor a
// gain over a room that ends at a rate within the rounding of the largest cost: the answers to a
// program widened by the tolerance stand on rays that gain beyond it alone, and on gains that the
// costs hold beyond their rounding. Any other gain over a room that ends counts as ever.
BasisGain FindBasisGain(const CheckedSolution& checked, double allowance, double ray_rate = 0.0);

// Whether the basis's own prices leave a column or row at a bound, priced as gaining nothing
// beyond their rounding, within how far the basis's condition may leave its price from the
// basis's exact one, over an endless room or one that the doubt makes worth more than
// `allowance`: the answer's prices, weighed against the rounding of the largest price alone, say
// nothing of such a price, and only the basis's look (FindBasisGain) can tell whether it gains.
// False where the statuses make no basis, or a singular one, where the answer's prices are the
// basis's own to the last bit, and on programs of more than 64 rows.
bool PricesInDoubtOverALongRoom(const CheckedSolution& checked, double allowance);

// How far, at the least, the optimum lies past the dual objective where a basic column or row
// misses its bound beyond rounding: the largest miss times the rate of a step of the dual simplex
// from the basis that meets it (the least reduced cost, priced by the basis, per unit of the move,
// over the columns and rows at a bound that can make it). A row whose cheapest column is itself
// held by other rows counts at what meeting it through the basis costs; where the cheapest step
// costs nothing, the next, on the basic value that it carries past its bound, counts instead. Where
// the answer leaves a non-basic row off its bound, the misses of the values that the basis gives
// its basic columns and rows from the non-basic ones at their bounds count too: the answer's
// values, put back within their bounds, hide them. So do the misses of the basis's own vertex,
// worked out more closely than a double holds, where a basic value lies within the tolerance of
// a bound: rows that are multiples of each other but for a part of 1e-14 may leave the answer's
// values, rounded, on a bound that the vertex misses by 4e-21, which only a costly change of basis
// mends. A rise from the vertex counts beyond how far the answer's objective lies above the
// vertex's. Only the largest misses are priced, and the basis is factorised only where some are,
// or may be. 0 where nothing is missed, or the statuses make no basis, or a singular one, unless
// the answer misses a bound beyond the rounding of its values in the check of a claim
// (`kLeftOut`) of a program with a cost, or the exact vertex of a basis that doubles cannot
// factorise lies below the answer by more than its allowance, where the rise is infinite: nothing
// then prices the miss, or the vertex refutes the claim; and, in
// the check of a claim, where the vertex is proven to meet every bound with an objective within
// half the allowance above the answer's, and the prices, or the basis's look at them
// (FindBasisGain), leave no gain: the optimum then lies no further off, and the misses are the
// rounding of the answer's values.
//
// A step through a rate within the rounding of its row of the inverse may not be there at all: the
// check of a claimed optimum leaves it out (`kLeftOut`), so that rounding cannot make the claim
// seem to miss. A bound below the rise, that an objective moved past the dual one must be made up
// by, counts it at the least that it may truly cost (`kAtTheirLeast`): the cheapest step of 1e-15
// per unit beside entries of 0.25 is as real as rounding.
// The misses are priced one after another, largest first, until the rise passes `enough`: a claim
// that the rise so far refutes needs no further steps, each of which costs a factorisation.
//
// Where the basis's vertex misses a bound that only a rate that doubles round away can meet (one
// that double-doubles show), the rise is infinite and `undecided`, where given, is set: the basis
// that meets the miss holds that rate as a pivot, which doubles cannot factorise, and the
// optimum may lie far past the claim.
//
// In the check of a claim, where the basis's vertex is proven to be a point of the program whose
// objective lies below the answer's by more than the allowance, the rise is infinite too, and
// `vertex_below_answer`, where given, holds the columns' values at that vertex (each rounded to a
// double): the answer's values, rounded, lost what the vertex gains, and it is no optimum.
// How far the optimum may lie below the answer's objective, by the prices of its basis refined to
// double-doubles (BasisPricing::GapAtRefinedPrices): what the duality gap is at the basis's own
// vertex, where the prices as doubles leave one of their rounding alone. Infinite where the
// statuses make no basis, or a singular one, or where some variable off the basis may gain
// without end.
double GapAtRefinedBasisPrices(const CheckedSolution& checked);

enum class DoubtfulRates { kLeftOut, kAtTheirLeast };
double BasisRiseToMeetBounds(const CheckedSolution& checked,
                             DoubtfulRates doubtful_rates = DoubtfulRates::kLeftOut,
                             double enough = kInfinity, bool* undecided = nullptr,
                             DenseVector* vertex_below_answer = nullptr);

}  // namespace optimization::trelp
