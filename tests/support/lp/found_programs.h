// Programs that the solver once got wrong: ones that it never finished, and ones for which it
// claimed a wrong answer. Their numbers are exact as written.
#pragma once

namespace optimization::trelp {

// Free MPS, 40 rows and 52 columns, minimised: the primal simplex went round for ever in its
// feasibility phase, the dual simplex and the solve without presolve ended ABNORMAL. The optimum is
// -4231216357.6649227.
extern const char kLongPrimalPhaseOneMps[];

// Free MPS, minimised: called OPTIMAL at -1345380312.7509375, 4.5e-6 off the optimum,
// -1345386388.3567324.
extern const char kOptimumOffMps[];

// Small programs in the form that ReadSmallPrograms() reads, each named after its fault.
extern const char kSmallFaultyPrograms[];

// More of them, each named after what it tries: an overflowing shift, a costly column that presolve
// moves into its row, gains below the dual tolerance over long or endless ranges, tolerated misses
// of bounds that huge costs turn into huge errors of the objective, numbers that presolve carries
// past the doubles, a row of tiny entries or a tiny bound that a tolerance in absolute units lets
// be missed many times over, bounds that a step or scaling carries past the largest double, gains
// within rounding of zero over long or endless steps, a free column left with its cost, a long gain
// beside a constant that cancels the objective, a costly basic column a tiny bound away from
// meeting its row, a tiny cost moved out through a huge entry, a bound that scaling carries below
// the normal doubles, a true remainder of a row bound beside a term of 1e16, a free column's true
// weight far below its terms, which cancel exactly, a free basic column's weight made of products
// below the smallest double, a point through a column taken for zero that only the scaled program
// holds within the doubles, a direction whose move of a row falls below the smallest double in
// the scaled program, free columns whose weights cancel exactly only as scaling rounds their
// entries, a column whose tiny miss of a bound, written or derived, is all that meets a
// row through a huge entry, a bound left of the rounding of huge terms that cancel, rays that show
// only after a column of too small a gain has entered, a duality gap that a costly column
// of tiny value once excused, a tolerated miss of a row that only a costly column can mend, a
// row's room beside a huge term, a row that reaches its bound within the tolerance beside a column
// of a tiny entry, a missed row beside a basic column that rests on its bound, a row at its
// bound whose price, wrong-signed within the tolerance, hides a long gain, a row bound that a
// shift left within its rounding and a column's term then relaxed, a duality gap lost in the
// rounding of terms of 7e52 that cancel, row bounds rounded by the shift of a column to a bound
// far from the values it takes, and rows proportional but for the last digit of an entry, whose
// difference cancels within rounding over free columns, and a row's true price of 2.5e-39
// through entries of 3e38 that the dual's feasibility phase took for rounding, and so the prices
// for infeasible, and a basic row that a column of cost 1e250 at its bound of 1e-15 misses by
// less than the rounding of the row's terms, and an infeasible program whose prices the dual's
// feasibility phase called infeasible along a direction that the rounding of 0.2 alone keeps off
// an equality.
extern const char kSmallProgramsFoundByFuzzing[];

// Infeasible programs whose proofs lie far beyond rounding, which some setting once left undecided:
// one of ordinary numbers whose proof the dual simplex finds where its values have run past what
// doubles decide (the proof is of the rows and bounds alone), and one whose proof weighs a basic
// column of products below the smallest normal double beside terms that dwarf them, and one of an
// empty row that presolve proves infeasible, whose values that postsolve left miss another row
// past what doubles decide, one whose feasibility phase stops at a free column's reduced cost
// of 8e-12, below the tolerance, which its long step makes worth 3e-11 of violations, and one on
// which the dual simplex leaves a row that it cannot repair, the free column's pivot there
// rejected as too small, whose proof then fails (the primal simplex decides it), and one of an
// empty row whose bounds miss 0 by less than the rounding of the program's largest terms, which
// presolve drops, so that the simplex's optimum misses it, and one whose proof without presolve
// once counted the doubt of a zero weight on a slack of bounds up to 6e12, whose row the proof
// does not weigh, and one whose bounds scaling carries past the largest double, which the simplex
// proves infeasible unscaled, and two whose proofs every setting once took for rounding: an
// empty row of bound 1e15 beside terms of 1e27, and an empty row that misses its bound by 7.8e-7,
// within the tolerance; and one of two free columns of equal entries in rows that differ by
// 1e-12 to 6e-12 of them, that every setting left undecided, as the weights offered left a free
// column an entry of their rounding; and three
// of two rows that are multiples of each other but for the last digits of an entry or a bound,
// whose bounds leave no point, which every setting with presolve left undecided, since presolve
// merged the rows and no attempt offered their weights; and one of an empty row whose bound leaves
// out 0 by 1e-15 beside a bound of 1e300, which no attempt offered a weight for. Each must be
// decided under every setting.
extern const char kInfeasibleProgramsOfClearProofs[];

// Programs of small integers that some setting once left IMPRECISE: a proof counted a weight or a
// ray's part of 1e-32, made of nothing but the rounding of its own correction, as a true one, or
// the check of an optimum's missed bounds priced a step through a rate of rounding. Each must be
// decided under every setting.
extern const char kSmallIntegerProgramsLeftUndecided[];

// Programs of small integers whose basis's solves leave values near 1e10 that miss a row of bound
// -1 by their rounding, 1e-5, beyond the tolerance, where the nearest points of doubles meet it,
// or where only a point a whole step of its basic values off the vertex meets its row of bound 1,
// or the point of an endless ray's vertex misses a row of bound -3 so; and optima at values near
// 1e10 whose row of bound 0 the plain sum of its terms misses, or lies off, by more than 1e-6,
// where the nearly exact sum shows no more than the point's last digits leave. The checks weigh
// the simplex's values, and the rows' activities, as they are: such answers may be IMPRECISE,
// never wrong.
extern const char kOptimaNear1e10ThatTheBasisSolvesMiss[];

// Programs of entries from 1e-8 to 1e8 that some setting called optimal, though the answer's basis
// could still leave a bound along a direction that no bound stops, or for a gain far beyond the
// answer's allowance (what the dual's rows and bounds missed within their tolerance came back as
// reduced costs of 1e-15 to 1e-7 on columns without a bound on that side, some through a price of
// 1e-16 moved to its bound beside an entry of 4e7), or puts a basic column outside its bound, by a
// miss within the tolerance that the answer's values hide, whose repair costs far more than the
// answer may be off by (6e-15 at 1.5e24 per unit, 1e-7 at 2.2e9), or where a column's gain too
// small to count over an endless range, stopped at once by a degenerate row, leads past it to a
// far better optimum, which the dual's optimum may also hide, as may a largest price on a row that
// the column does not meet, or prices of the dual's that are not its basis's, or where a basic
// row's miss of 2e-13 is made up in part by a row of price 1e-16 before it meets its other bound,
// and for the rest only at 1e8 a unit (and two more of that kind, 475 and 3e22 off).
extern const char kSmallProgramsOfWidelySpreadEntries[];

// Programs of entries from 1e-8 to 1e8 whose dual, under the dualized settings, has costs that
// presolve's shifts rounded. Three the dual called DUAL_UNBOUNDED on a ray that gains only on those
// costs: two with an optimum, one infeasible only by rounding; solved as it is, with presolve and
// then without, each either is decided or ends IMPRECISE. Two are infeasible, and the program as it
// is decides neither: the dual taken of the program with each rounded bound moved outwards by its
// error proves them so, and the dualized settings must decide them.
extern const char kProgramsWhoseDualsRestOnRoundedCosts[];

// Programs that some setting called optimal at a point whose exact activity misses the lower bound
// of a ranged row, by far more than the tolerance, where doubles round the activity onto the bound:
// terms of 1e15, 2e18 and 1e17 that cancel.
extern const char kOptimaMissingTheLowerBoundOfARangedRow[];
// Programs that the camera path's setting, which leaves values where the simplex put them and
// allows misses of a thousandth, called optimal: a basic column that its prices leave a reduced
// cost of 2e16, a row at a bound that its activity lies 3 from, a column's miss of its bound of 0
// by 1e-15 through an entry of 1e250 that a cheap column meets only to 3e9 of 1e235, and an
// infeasible row missed by its allowance to the last bit of its rounded activity; and programs that
// it and the defaults called infeasible, after a row that its columns reach only within the
// tolerance fixed them at their bounds, where a move that the tolerance allows a column of the row
// is all that meets another row through an entry of 1e300; and optima of the camera path's setting
// whose prices of the wrong sign, within the tolerance, hid a reduced cost of 8e250, or whose
// column put back within its bounds pushed a row past one bound while the row missed the other;
// and optima at points whose row misses its bounds by a remainder (64, 3) that falls below the
// last digit of the low part of a double-double sum of terms that cancel (2.4e39, 1e301); and an
// optimum of rows that are multiples of each other by 1e8 but for a part in 1e9 of an entry, whose
// basis, priced at 3e23, has a vertex that misses a bound by 4e13 exactly, while its values in
// doubles meet every row within a thousandth at an objective 4e8 times the optimum's.
extern const char kSmallProgramsFoundUnderTheCameraPathSetting[];

// Programs whose optimum lies between the points that doubles hold, where terms far larger than
// the objective cancel, which some setting called optimal at the nearest such point: off by 1
// beside terms of 3e38, by 8 beside terms of 8e250, and by 0.047 beside an objective constant of
// 1e15, where the gap of the answer's prices cancels to 0.
extern const char kOptimaBetweenPointsOfDoubles[];

// Feasible programs that some setting called infeasible: presolve forced a column to a bound by a
// row that reached it within the tolerance, moving another row of a large entry out of reach; a
// free row's room, worked out before a column's bounds tightened so far that its term overflowed,
// took out the row's own endless bound with that term; a shift rounded by 1e-16 left bounds that
// cut off the only feasible points, which presolve and the simplex took as the program's own; a
// ray of the dual on rounded costs, where the program solved as it is with presolve decides
// nothing; a ray of the dual that gains only the rounding of costs that the dual's singleton
// columns moved; a row whose range of terms of 1e293 rounds onto its bound, which forced its
// columns as though they had no slack; a proof on a bound that presolve knows only to within more
// than an answer may miss it by; prices called infeasible along a ray that a slack stops
// through a part of 2.7e-39 beside a correction of 1e-16 on another row; and a dual ray whose
// combination of rows leaves a column a true weight of 1e-129, below the error that the largest
// correction of its weights allows, through which every feasible point lies past the largest
// double; and proofs on bounds that presolve's shifts rounded, whose gap lies within those
// bounds' errors (6e-10 short of a bound known to within 1e-9), where the program solved without
// presolve decides nothing; and a program feasible only where x1 = 1 + 2.7e-38 x0, which no double
// holds, whose proof's weights cancel only in its scaled entries; and one feasible only where a
// free column reaches -6.4e38, whose proof kept that column, basic, at the weight of 0 that its
// basis meant, where the weights that meet the basis exactly give a row whose slack has no lower
// bound a weight of its own; and two of optima 3.75e37 and 800000123.75 whose proofs, the meant
// weights standing in the same way, left a row at the weight of 0 that the doubles gave it, where
// the exact weights give it one of its own (1.9e-37 in the scaled program) over a slack whose
// bounds reach 1e250 or 1e300.
extern const char kFeasibleProgramsOnceCalledInfeasible[];

// Programs of small integers that some setting gave up on, ABNORMAL or IMPRECISE, for a number
// that is nothing but rounding: a price of 1e-16 on a row of the dual simplex's feasibility phase
// that no column can move, and rays whose basic part, worked out again on a basis of nearly
// dependent rows, kept 1e-30 of the solve's error against a bound, or whose gain, 1e-15 by the
// prices of such a basis, the costs along them do not show, and weights of infeasible rows that
// prove it only once changed to meet such a basis; and programs that presolve leaves with entries
// of thirds, or decides nothing of for a remainder that it drops as rounding, which only the
// program as given decides; and an infeasible program that the dual simplex, checking the proof of
// its dual on rounded costs, could only call DUAL_INFEASIBLE; and an optimum of 0 at a vertex of
// 1e10, taken for one between the points that doubles hold for the half step of its values; and an
// optimum at values near 1e10, between the points that doubles hold, whose residuals of 1e-5 are
// only the rounding of its terms; and an optimum beside a free column parallel to a basic one,
// whose direction the basis solves with a part of 1e-16 on a costly column that it leaves alone;
// and an optimum of -8 whose prices of sevenths leave a basic column at -2.5e10 a
// reduced cost of 4e-16, a duality gap of 1e-5; and an optimum of 43 beside a face of optima
// without end, along which the primal simplex's direction of a row's slack got a part of rounding
// on a column of cost 4; and programs of bounds near 1e10 whose feasibility phase went between
// two bases until the turn budget ran out: a column on such a bound, moving away from it, seemed
// to leave the tolerated range beyond that bound at once, where the bound and the tolerance summed
// to the bound itself; and an optimum near 5e10 beside rows of 1.5e12 and 4.5e14, whose basic
// values the solve with its basis left off a row by more than the rounding of its terms, so that
// the settings without presolve gave up on it. Each must be decided under every setting.
extern const char kSmallIntegerProgramsGivenUpOnRounding[];

// Programs that some setting called optimal, though they are unbounded: the answer's basis stops a
// column of endless range, whose gain is too small to count, at the bound of a basic column or row,
// and the ray lies behind that bound, where the column's entering gives another column a price; or
// a free column rests at 0 off the basis, where prices of 1.3e14 that cancel hide its gain of
// 1e-12 a unit; or the answer's prices, beside one of 1e15, leave a basic free column a reduced
// cost of 1e-12 that the rounding of that price seems to excuse; or a free column rests at 0 off
// the basis with a reduced cost of 1e-15, within the tolerance but far beyond its prices' rounding,
// along a ray that a basic free column follows (the dual's optimum of the dualized settings); or
// two free columns of one row whose unit costs differ in their last digits, -1 against
// 1 / -1.0000000000000002, which presolve's elimination of one of them, or the basis's prices,
// took for costs that rounding alone set apart.
extern const char kSmallProgramsOfGainsBehindBasicBounds[];

// Programs that a setting called optimal at a point whose miss of a row, within the tolerance, the
// rounding of its activity hides, while the row's price turns it into a far larger error of the
// objective: a miss of 64 beside 3e38 at a price of 3.75e37, and of 1e-20 beside 8 at 1e23; and
// one of rows that are multiples of each other but for a part of 1e-14, which every setting called
// optimal at -0.01 where the optimum is -41.76: the answer's rounded values meet every row, while
// the vertex of its basis misses r0's bound of -0.01 by 2e-19, and meeting that costs 41.7.
extern const char kOptimaBehindMissesThatRoundingHides[];

// Optima that some settings gave up on, where the exact sum of a basic row's terms at the answer's
// rounded values misses the row by less than the rounding of those terms, while the vertex of the
// answer's basis meets every bound: a miss of 9e-7 beside a bound of -1e18, at prices of 3e43,
// seemed to cost 2.3e44 of an optimum of 2.7e44.
extern const char kOptimaThatOnlyTheRoundingOfTheirValuesSeemsToMiss[];

// Unbounded programs that some setting called optimal, where the ray's rate lies below the
// smallest normal double (x1 rises by 1e-312 for each unit of x0): its gain per unit, 1e-324,
// rounds to nothing, and the answer's prices of 1e-312 cannot tell it from 0.
extern const char kRaysOfRatesBelowTheNormalDoubles[];

// Unbounded programs that settings called optimal, where the ray's gain lies within the rounding
// of the answer's prices: x2 rises from its bound and x0 with it, 4e15 times as fast, through r0's
// entries of 0.25 and -1e15, at a gain of 4 - 4e15 x 1.0000000000000001e-15 = -3.1e-16 a unit,
// which the prices, rounded to 4e-15, leave at exactly 0; or x2 rises without end, and x3 and x1
// with it through entries of 1e250, x1 by 8e-512 a unit, for a gain of 5.6e-517 that no double
// holds; or x1 rises without end at a gain of 1e-100 a unit, basic at the bound of a row whose
// price, 1e-100 over x1's entry of 1e300, no double holds. And a program with an optimum where the
// gain of a column is weighed along a direction whose residual passes the largest double: the
// direction as solved must still show it.
extern const char kRaysGainingWithinTheRoundingOfTheirPrices[];

// Programs on which a second solve, where the first gave up, once made a wrong claim that its
// checks passed: an optimum at 1e300 whose duality gap overflows where the true one lies past the
// largest double; a feasible program called infeasible by the primal simplex, whose proof took a
// free basic column's weight of 1e-191 for none; an unbounded program of near-multiple rows that
// presolve gives up on, called optimal without presolve, and another whose ray presolve found
// through rows that it merged as multiples of each other; and an optimum that the primal simplex
// misses on near-multiple rows, taken where the dual simplex had given up; and an unbounded
// program whose second solve, without presolve or scaling, called its prices DUAL_FEASIBLE,
// though they hid a gain along a column without an upper bound.
extern const char kWrongClaimsOnceTakenFromASecondSolve[];

// A program on which presolve rightly decides nothing, a gain of 1e-15 on a column of endless
// range beside a cost of 1e300, and which the dualized settings once solved again without presolve
// and called optimal.
extern const char kProgramsThatPresolveRightlyLeavesUndecided[];

// Programs that presolve decided at a worse optimum than theirs by making a row tight, or freeing
// a column, where the column's cost drives it past its own bound: the row leaves it room of 5e-15
// beyond a bound of -1e-15, which the tolerance takes for rounding, but at a cost of 1e15 that
// room is worth 5, and the column's bound, not the row, holds at the optimum.
extern const char kRowsMadeTightBeyondAColumnsBound[];

// Programs of entries from 1e-8 to 1e8 whose columns or rows are multiples of each other only to
// within the presolve tolerance (ratios of 1000 and 999.99999999998): two columns that supply and
// take back their common direction without limit at different costs, which presolve took for a ray
// and called INFEASIBLE_OR_UNBOUNDED, but along which the rows move a little, and their bounds stop
// it at an optimum far out; and two rows that presolve merged into one, leaving a ray along a free
// column that the row it dropped stops, which the simplex then called PRIMAL_UNBOUNDED or, on the
// dual, DUAL_INFEASIBLE; and a column that costs more along its direction than a free one that
// it is a multiple of only to within 1e-14, which presolve sent to its bound, where the rows,
// nearly parallel, meet nowhere: the program left was proved infeasible. And one whose basis's
// vertex, proven to meet every bound, lies at the answer, while x3, of endless range, still gains
// 2.25e-13 a unit past a degenerate vertex, which a basic bound cuts short: the optimum lies 32
// above the answer of 1000350, which must not be called optimal for its vertex alone. And one of
// two rows equal but for an entry of 1e-300 of a free column, which the dual setting with a slack
// basis called optimal at -100 where the optimum is -1. And two of a column with a finite range
// that presolve merged into another that it is a multiple of only to within the tolerance, at the
// same unit cost, which moved a row by the difference of their entries over that range (12640 and
// 2e-7, where the row's bounds lie 6e-11 apart): the dualized settings proved the program left
// infeasible, on bounds widened by their rounding alone, where the optima are 0.0404 and 2. And
// three whose free columns, eliminated, leave two columns that are multiples of each other but for
// a drift away from a row's only bound that the rounding of their rewritten entries leaves of
// either sign, which presolve called INFEASIBLE_OR_UNBOUNDED where the optimum is 1.77e29.
extern const char kProgramsOfNearMultiples[];

// Programs whose bases hold a row of entries below the smallest normal double, which the settings
// without presolve (or the setting without scaling, past a step of the look for a gain) called
// optimal at -8 where the optimum is -7.75, and at -1e-50 where it is -1e110: the power of two that
// scaled such a row was infinite, every rate through it came out no number, and the one step that
// meets a miss of 2e-290 (a rise of 0.25, through a cost of 1e300), or the step toward the gain,
// was left out. And a variant of the second, x5 meeting r1 too, which the setting without scaling
// called optimal at -1e-50 once the scale was a number: x3 gains at a rate below the smallest
// double, and x0 past it, toward a basis that doubles cannot factorise, where the optimum needs
// values near 2.4e561.
extern const char kOptimaOfBasesWithRowsOfSubnormalEntries[];

// Programs of entries from 1e-8 to 1e8 with an optimum that some settings without presolve miss
// (2.93 where it is 4.224; -4.1e-6 where it is 0), and at which the presolved settings once failed
// their checks: solved again without presolve, they would have taken that optimum. And one whose
// optimum lies past the doubles, on which scaling gives up, and which the dual simplex without
// presolve or scaling calls optimal at -1e285, at a point that meets r0 only within the tolerance.
extern const char kOptimaThatTheSettingsWithoutPresolveMiss[];

// A program whose elimination of a free column through its entry of 1e200 moves another column's
// entry of -1e-270 onto a row as 1e-470, which no double holds: presolve lost the entry, and with
// it the only row of a column that its cost drives without a bound, and called the program
// INFEASIBLE_OR_UNBOUNDED, where its optimum lies past the largest double. And one whose row of
// entries from 1e-100 to 1e270, divided by its largest in scaling, lost its entry of 1e-100, the
// only one of a free column: the settings that scale called the program infeasible, where its
// points lie past the largest double. And one that, solved without scaling, a proof called
// infeasible through a row's weight of 1e-150 on an entry of 1e-270 of a column without an upper
// bound: their product, 1e-420, fell to 0, and the column seemed to have no part in the proof.
extern const char kEntriesThatUnderflow[];

// Programs that a setting called optimal where the simplex's basic values missed bounds within the
// tolerance, and putting them back onto those bounds moved the objective far past what meeting
// them through the basis costs: x0 at 0.01 below its bound of -1e9, put back at a cost of 1e15 a
// unit, where x1 rising from its bound meets the row for nothing; and x1 at 1e-12 above its bound,
// put back at a cost of 1e18 a unit, where the step that meets it for less goes through a rate
// of 1.25e-16, within the rounding of entries of 0.25 beside it.
extern const char kOptimaPutBackOnTheirBoundsPastTheirBasis[];

// Programs that some setting called optimal at a point that misses a row within the tolerance,
// where the cheapest column that meets the row carries another row, or its own value, far past a
// bound, which only a costly column meets in turn: a miss of 1e-15 whose cheap repair moves a
// row of an entry of 3e38 by 3e28, which a column of cost 1e250 then meets; a miss of 9e-15
// whose repair moves a row by 1e300 times itself; misses of 1e-12 and 9e-13 whose repair goes
// through a rate of 5e-30 beside one of 4 in its row of the inverse, or of 2.5e-23 beside 1,
// exact, which the rounding of the larger one seemed to excuse; a miss met for nothing by a row
// whose range makes up only a share of 4e-14 of it; misses that a range makes up to within
// rounding, where what rounding may leave costs 1e307 or 3e278 a unit to meet; and a basic row's
// miss of 5e-38 beside its bound of -1e-7, which only the nearly exact sum less the bound shows;
// and misses whose cheap repair carries another row or column past its bound by less than the
// tolerance lets pass, where meeting that bound in turn costs far more than the answer may be off
// by: a row carried 5e-9 past its bound of 0, which only a column of cost 0.57 rising by 1e-4
// meets, and optima 1.6e-3, 20 and 4e-5 off, and a row carried 9e-16 past its bound of 3, a
// few units in its last place, which only x1 of cost 1e250 at 1e-15 meets; and a miss of 1e-21
// whose repair goes through a column whose price, -1e-13, has the wrong sign within the
// tolerance, and pushes a row 0.1 past its bound, which only a column of cost 1e7 meets: 9.97
// called optimal where the optimum is 0; and misses of 1e-8 and 4e-14 of rows that are multiples
// of others but for a part in 1e9, whose repair carries a basic value 2.55 or 5.15 past its bound
// where, as doubles have the basis's rates, nothing meets it: -1070 called optimal where the
// optimum is -70, and 8 where it is -9e7.
extern const char kOptimaBehindRepairsThatCarryRowsPastTheirBounds[];

// Programs that some setting called optimal at a basis that leaves a column a gain within the
// rounding of its prices, which its range turns into far more than the answer may be off by: x1
// falls to -5e-15 and x0 rises by 7/9 of that, at 7.0000000000000001e250 - 8.9999999999999987e250 x
// 7/9 = 1.1e235 a unit, prices of 1e250 leaving 3e235 unknown; the optimum is 5.7e220, not 0.
extern const char kGainsWithinRoundingOverARange[];

// Programs that the settings without presolve called optimal at a point whose basic column or
// row misses a bound within the tolerance, where meeting it exactly costs far more than the answer
// may be off by: the steps that make up the miss for nothing reach only part of it within their
// ranges (a range of 3 moves r0 by 1.2e-37 of a miss of 1e-15, and the rest costs 1.9e32 a
// unit), or the only step's rate, 3e-243, lies far below the rounding of the largest entry of its
// row of the inverse, or the cheap step that meets the miss pushes another row past its bound,
// which only a column of 3e38 a unit brings back; and a program whose duality gap overflows,
// where a price of 5e299 meets an entry of 1e9, called optimal 1.7e291 from its optimum.
extern const char kOptimaShortOfBoundsThatOnlyCostlyStepsMeet[];

// Programs whose first answer's basic values missed bounds within the tolerance where meeting them
// through the basis cost more than the answer may be off by, and that the solve's later attempts
// then called optimal too low: solved again with a narrower tolerance, the simplex stopped where
// its misses lay within the rounding of their rows' terms, no longer priced (-13.599 where the
// optimum is -12.572, below what the first answer's misses were priced at); and, under the camera
// path's setting, solved once more without presolve, at -9001000 where it is -0.04.
extern const char kOptimaThatANarrowerToleranceStopsAtAgain[];

// Programs whose optimum lies near or past the largest double, which the settings without presolve
// called unbounded: the ray's basic part on a column or row with a bound was cancelled by the
// correction down to its rounding, where the exact part, far below it (about 1e-245 of the ray's
// largest), runs into that bound; on one of them the rounding even had the wrong sign. And one of
// rows that are nearly multiples of each other, unbounded under every setting where its optimum
// is -2.8e37, whose ray's part at a row with an upper bound the solve without presolve makes
// exactly 0, where the exact part is positive; and one that the dualized settings called dual
// infeasible, its optimum 2.0e40, the dual's proof of infeasibility taking for zero the weight of a
// column without a bound on one side whose exact weight is not 0.
extern const char kRaysStoppedByPartsThatRoundingCancels[];

// Programs of rounded decimals, built round a planted solution, that settings called optimal where
// the rounded numbers gain, at rates within the rounding of the answer's prices that the costs
// along each direction show: two free columns that gain together, where each alone is stopped at a
// basic column's bound (their ray starts behind it); a column whose step a part of 2e-21 that the
// solve leaves out ends only 4e21 units on, beyond which a ray lies; and a column, and a row, at
// a bound whose prices of exactly 0 are not the basis's own, since the answer's basic columns keep
// reduced costs of their own (1e-10 on one of them): the one gains along a ray, the other, beside
// rows that are multiples of each other but for their last digits, leaves an optimum of 2.65
// where 5 was claimed. And programs of rows that are multiples of each other but for a part in 1e9
// or less, where such a direction, corrected, meets a bound that the direction as solved does not,
// beside rows whose rounding the correction cannot undo: the ray as solved stands, two of them
// unbounded and one bounded only far out, at 5.5e12 where 8e11 was claimed. And an unbounded
// program, its ray gaining 0.038 a unit from costs of 1e9, that the settings called optimal at
// 8.8e10, where the basis's step towards it ends at a row whose parts of 550 cancel to a part of
// 9e-14: the basis beyond is singular in all but its last bits, and its prices of 1e10 show
// nothing; the ray shows to steps past that part. And one whose steps towards its ray went back
// and forth between two degenerate bases, a column of cost -1.8e8 entering for one of cost
// -1.4e6 and back, until they ran out. Each may be given up on.
extern const char kGainsOfRoundedPricesBehindBasicBounds[];

// Programs whose columns may rise to the largest double, which presolve called infeasible or
// unbounded under most settings: the tolerance of its comparisons, added to a bound that large,
// overflowed, and so let a row of no upper bound pass for one that stops its column there.
extern const char kBoundsAtTheLargestDouble[];

// Programs of entries and costs near the ends of the doubles that settings called optimal far
// from their optimum, at a point within the tolerance whose misses only a costly change of basis
// meets: a vertex that misses a row of entries of 1e300 by 4e-27, which the solve of its residual
// lost below the smallest double; misses of 1e-15 met only at a cost of 1e300 over a rate of
// 1e-15, a price past the largest double that the search for the cheapest step passed over; bases
// that scaling made seem singular, so that their misses went unpriced: scaled rows first (entries
// of -8 beside 3e38 and 1e18), and either way (an entry of -2 beside 3e38 in its column and -1e18
// in its row, on the basis that a repair of a miss of 1e-7 leads to, which carries a row of 3e38
// past its bound); and a miss of 1.8e-36 that a row's range makes up only in part, the rest met
// only through a rate of 2e-37 that cancels from entries of 8, for a column of cost 3e38; and a
// miss of 1e-15 whose cheap repair carries a row of 1e300 past its bound, to a basis whose rates
// of meeting that lie past the largest double.
extern const char kCostlyMissesThatUnderflowOrOverflowHid[];

// Programs whose optimum lies past the largest double, by less than its last digit's step or
// within the tolerance of a point just short of it, that settings called optimal at or just below
// the largest double: no double holds the optimum.
extern const char kOptimaPastTheLargestDouble[];

// A program whose optimum of 9e307 lies beside a column at minus the largest double, left
// undecided under every setting: the checks took the exact products of entries and costs of 1
// with values past 1.3e300 for ones known only to within their rounding. It must be decided under
// every setting.
extern const char kOptimaOfValuesPastTheSplitOfDoubles[];

// Programs of near-multiple rows in which presolve's substitutions left two columns exact
// multiples of each other in doubles, an entry of one having lost a part of 0.0007 or 1.4e-7 to
// the rounding of its sum: at different costs they seemed a ray, and presolve called the programs
// INFEASIBLE_OR_UNBOUNDED, or the simplex PRIMAL_UNBOUNDED, where each has an optimum, far out
// where that part meets an equality row.
extern const char kColumnsMadeMultiplesByRounding[];

// A program whose free column's cost of 1 came back 0 in doubles after presolve moved costs of
// 1e47 into it and out again: taken for a column of cost 0, it took its rows with it, the only
// rows that bound another column, and presolve called the program INFEASIBLE_OR_UNBOUNDED where
// its optimum is -3e53.
extern const char kCostsThatCancelBelowTheirRounding[];

// Programs of rows near multiples of each other, or of entries from 1e-8 to 1e8, on which a simplex
// loop went round until the turn budget ran out, its steps lowering neither the sum of violations
// nor the objective: the primal simplex's feasibility phase between two bases whose values rounding
// moves past each other's bounds; the dual simplex, whose perturbed costs stalled too, started
// again from the same basis by pass after pass; the dual simplex stalling in pass after pass, each
// stall ended by perturbed costs, or not, and undone by the pass that removed them; and the dual
// simplex's feasibility phase, going round bases whose rows' prices of 1e-8 leave a wrong-signed
// reduced cost of 1e-5 as it was; and the dual simplex going back and forth between two bases of
// near-multiple rows, where each step's update claims a rise that fresh factors of the basis it
// enters, of a condition near 1e12, turn into a fall. Each must stop well before the budget.
extern const char kProgramsWhoseLoopsMakeNoProgress[];

// Optima behind misses that a chain of steps of the dual simplex through rows that are multiples
// of each other but for a part of 1e-9 or less must meet: a row missed by 9e-11 beside a bound of
// -1e5, whose repair carries a column 4.2e-6 past its bound, which only a column of cost 4e7
// meets, through a rate of 1e-5 that the doubles of the new basis's inverse leave in doubt
// (39999 called optimal where the optimum is 1.7e7); and a row missed by 1.8e-10 that a row of
// price 0 meets, but only by carrying a third row 12 past its bound of -5.874e17, less than a
// double there holds, which only a change of basis costing 2.7e11 mends; and a row missed by
// 8e-14 whose repair, of a cost of 1 a unit, carries a row of 1e9 past its bound by 8e-16, far
// below the last place of its activity, which only a column of 1e16 a unit meets: 92.00004
// called optimal where the optimum is 100.00004; and a row missed by 7.7e-7 whose repair, at
// 2e7 a unit, carries another row 1.9e10 past its bound into a basis of two rows that are
// multiples of each other but for 4e-10 of an entry of 1e4, which doubles cannot factorise
// (-4.01e10 called optimal where the optimum is -2.6e10).
extern const char kOptimaBehindChainsOfNearMultipleRows[];

// Programs built round a degenerate optimum, with rows that are multiples of each other but for the
// rounding of their entries, which every setting called optimal: the answer's basis, as doubles
// solve it, leaves a vertex that misses a row by about 1e-15, which only a column whose rate there
// doubles round to 0 meets (3.5e-18, known to 1e-30 in double-doubles), by a long move for
// nothing, and the bases past that step are singular in doubles too. One claimed 32 where the
// optimum is 28.29, one an optimum where the program has none, and one 2353179104538259.5 where the
// optimum is 2353293619195559.5.
extern const char kOptimaOfVerticesMetOnlyThroughRatesThatDoublesRoundAway[];

// Programs that settings called optimal far from their optimum, or without one, where the gain
// lies along a direction at a rate that the prices' rounding hides: 8e-242 a unit, beside prices
// of 1, over a step of 2e250 that a row's bound ends before the column's own bound of 1e300;
// 2.75e-265 a unit over a step that a bound ends only at a move of 1e515, past the doubles; and a
// ray of 3.3e-84 a unit, of costs of 1e-30 over moves of 1e-18 that cancel, past what
// double-doubles resolve; and a ray of 2e-30 a unit that only the corrected direction shows, the
// direction as solved stopping at once at a part of rounding; and a ray of rows that are nearly
// multiples of each other, on which the corrected direction shows a part toward a bound that
// only the exact one shows to be 0; and a rate of 1.4e-249 a unit, beside prices of 0.34, that
// not even the corrected direction tells from 0, over a step of 7e249 that a column's bound of
// -1e250 ends; and a row's price of 1.2e-600, which the scaled prices give the wrong sign, over a
// step past the largest double that gains 0.25.
extern const char kGainsBelowTheRoundingOfTheirPrices[];

// Programs of near-multiple rows in which a free column was eliminated through near-multiple rows,
// leaving entries that are remainders of cancellation, known only to within the rounding of the
// terms that made them; a singleton column's cost then moved through them left another column a
// cost within that rounding of 0, on which presolve called the programs INFEASIBLE_OR_UNBOUNDED
// where each has an optimum.
extern const char kCostsMovedThroughRoundedEntries[];

// Feasible programs of near-multiple rows that presolve called PRIMAL_INFEASIBLE: a bound over an
// entry that is a remainder of cancellation (2.2e-13 over 3.6e-20, each known to a part in a few
// hundred), a singleton row's rounded bound that met its column's own and took that one's error, a
// column fixed at bounds of different errors that passed on the smaller, a range of 1.3e21 - 40000
// less an error of 1.3e21 that left only rounding: each proof rested on rounding that the steps
// knew, or should have, and did not weigh; and rows that are multiples of each other but for a
// part in 1e14, whose remainders of cancellation, known only to a part in a hundred, left the
// program that presolve leaves infeasible even with its bounds widened by their errors, or
// undecided there. And one whose points lie near 1e37, where eliminating a free column through an
// entry of 3e38 left entries of -8 + 2.1e-37 as -8: a proof of the program that presolve left, or
// of its dual, rested on those entries over free columns.
extern const char kFeasibleProgramsOfRoundedBoundsAndEntries[];

// Programs that settings called optimal far from their optimum, where the basis's vertex misses a
// bound by less than even its refined values can hold, and only a costly change of basis meets it:
// rows that are multiples of each other but for 1e-15 leave a row of activity -8 missed by 1.6e-36,
// met only at a cost of 1.25e242; a miss of 8e-30 whose one step through a copy of a basic column,
// of rate exactly 0, hid a step costing 3e23; and a miss of 9e-276 beside -8 that a refinement
// whose products fall below the normal doubles took for 1e-307, met only at a cost of 9e9; and a
// miss of 8e-15 of a row of -8 met only through a rate that double-doubles leave at 0, at a cost
// that puts the optimum at 2.9e271; and a row of 1e14 that rows of near multiples leave missed by
// 2.1e-20, below the last place of the double-doubles that its refined vertex solves to, met only
// by x0 at its other bound, which moves the optimum by 1.4e8.
extern const char kOptimaOfVerticesThatMissABoundBelowTheirDoubt[];

// An unbounded program that a setting called optimal: x5 falls without end at a gain of 1e-12 a
// unit, through moves of 3e300 a unit of the columns that make up its rows, which carry the steps
// of the basis's look behind short ones past the largest double.
extern const char kRaysBehindStepsPastTheLargestDouble[];

// Bounded programs built round a degenerate optimum that presolve left unbounded: a free column
// of two entries, or a singleton column, moved costs through entries in thirds and rewrote
// entries, and an edge of the optimum that gains nothing in the given program gained that rounding
// in the program left; and columns proportional to each other, merged at unit costs 2e-10 apart,
// or at entries of 1e-5 and 1e-4 beside 10 and 100, which gave a column of endless range the
// other's cost or entries. The simplex proved each ray exactly on the program that presolve left.
extern const char kRaysOfRoundedCostsAndEntries[];

// A program that the settings without presolve called optimal at -0.0015 where the optimum is
// 5.55: at the answer's basis only a column of endless range gains, for too little, until a basic
// row's bound stops it; once it has entered, a column with a range of 1000 gains 0.0056 a unit,
// but a basic column's bound stops it after 2.6e-8, and only behind that step does the gain
// beyond the allowance show.
extern const char kGainsBehindShortStepsOfColumnsWithARange[];

// A program that every setting with presolve called optimal at -1e24 where the optimum is -3: two
// rows of entries of 1e250 differ only in one column's entry (1 against 1e250), so that column
// must stay at 0, but the answer's point takes it at 3.3e-15, which through an entry of 3e38
// lets another column fall to -1e15. The basic row that this misses by 3.3e235, within its
// tolerance, is met only by that column rising back, at a rate of 3.3e220 that only double-doubles
// show and a cost of 1e9 a unit, which the rounding of a price of 2.7e-38 over an entry of 1e250
// would take for nothing.
extern const char kMissesMetAtCostsBelowTheRoundingOfTheLargestPrice[];

// A program that a dualized setting called optimal at 1e15 where the optimum is 1.25e15: the
// answer's prices of -1.25e14 and 1.25e14 cancel over two free basic columns whose entries differ
// by 1e-7 in one row, so that a third row's price of -3.5e5, where the basis's own is 1e-8, leaves
// one of them -0.035 a unit, which the plain sum of its terms of 1e15 rounds to 0, and a column at
// its bound seemingly losing 2.8e6 a unit, where the basis's own prices leave it a gain of 0.25
// over a range of 1e15.
extern const char kPricesOffTheirBasisBeyondTheTolerance[];

// Programs built round a degenerate optimum whose face of optima the rounding of their entries
// tilts into a ray, of 3e-18 and 2e-15 a unit of a direction whose moves are at most 1: settings
// called them optimal, the answer's basis pricing the face within rounding, and the steps that
// look behind it met a basis that doubles call singular, which solved exactly holds the ray.
extern const char kRaysPastStepsToBasesThatDoublesCallSingular[];

// Entries, costs and products below the smallest normal double. Scaling once divided a row or
// column that held an entry of 5e-324, which then became 0, and a cost of 5e-324 by a factor that
// took it to 0; products of such entries with weights, with a ray's parts or with an answer's
// values fall to 0 where their true value is not, and a ray or a proof of infeasibility or an
// optimum's miss resting on them held only in doubles: each program is feasible, bounded or
// unbounded only through points or rays past the largest double or through those products. Last,
// a cost that presolve moved through a free column of two entries as 1e-250 times 2.1e-237, over
// 3e-250, which underflowed before the division and left a column of cost 7e-238 that should have
// none, and through it a ray.
extern const char kProofsThroughProductsBelowTheNormalDoubles[];

// Bounded programs of near-multiple rows that the dualized settings called unbounded: the dual
// simplex, or the primal simplex on the dual, proved the dual's rows infeasible by weights that
// meet its free and one-sided columns only within their rounding.
extern const char kOptimaThatTheDualCalledRays[];

// Optima that the settings called at 1e-12 where the optimum is 1.25e-5, and at 3.1e7 where it is
// 2.5e14: behind a first step of the basis's look, a column or row gains at a rate that not even
// the corrected direction tells from 0, over a step that the one basic row moving toward a bound
// ends, but whose part of the direction the doubles cancel to 0 (exactly -1.6e-249): the step
// seemed endless and its gain unknown, where a rate of 2e-262 over 6e256 gains 1.25e-5; and the
// same where the column has a range of 1e300, which left the rate's sign undecided, and where
// the claim lies only 2.5e-6 below the optimum, which a bound of that part within a factor of 2
// took for a step too short to gain the allowance of 1e-6.
extern const char kLongStepsThatOnlyExactPartsEnd[];

// Programs that the settings called optimal where a column of endless range gains along a
// direction that, as solved, no bound stops, but that the corrected direction stops at a basic
// variable's part toward a bound: a part of 2e-210 of a row whose terms cancel exactly, which ends
// a ray of 2.5e-260 a unit after 1.5e248 units; and true parts that end the step only past the
// largest double, 2.2e-257 a unit over 1e515 (the optima need values past the doubles).
extern const char kRaysAsSolvedThatTheCorrectedDirectionSeemsToStop[];

// Programs that a setting called optimal at 0.5 where the optimum is -2.5e299, at values near
// 1.25e599: a row of the answer's basis gains, by its exact sign, at a rate below the smallest
// double, over a step of more than 2^2047 that even that double would make gain the allowance;
// and at 2e-15 where the optimum is 2, at values near -1e315: past a first step, a row whose
// price falls below the doubles gains over a step that a bound ends past the largest double, too
// little at the least double as its rate, 2 weighed exactly.
extern const char kGainsBelowTheSmallestDoubleOverStepsPastTheDoubles[];

// A feasible program that a setting called infeasible: the weights of the proof, changed to meet
// their basis, give a row of bound 1e300 a weight of 2.9e-39 that only the change makes, the
// rounding of its solve grown 32 times by an entry of 0.25 beside entries of 8, where the weights
// that meet the basis exactly give that row none; and one whose proof's weights give a column of
// endless range a weight of products so near the subnormal doubles (1e10 times an entry of
// -1e-295 against one of -1e-285) that their sum is 0 only within the rounding of those products.
extern const char kFeasibleProgramsOfWeightsThatOnlyTheChangeMakes[];

// A program whose optimum of 5e284 the settings without presolve find, where a column of its
// basis gains along a step that a bound ends past the largest double, at a rate below the
// smallest double: weighed exactly against the least rate that would gain the allowance, it gains
// too little, and the optimum stands.
extern const char kOptimaBehindRatesBelowTheSmallestDouble[];

// Programs built round a degenerate optimum whose face of optima the rounding of their entries
// tilts into a ray, of 4e-30 and 2e-19 a unit of a direction whose moves are at most 1, that
// takes several columns off the answer's basis at once: each of them alone meets a bound, and
// the prices tell none of their rates from 0. Every setting called the first optimal.
extern const char kRaysOfSeveralDirectionsThatPricesCannotTellFromAFace[];

// An unbounded program of near-multiple rows whose ray the dualized settings prove through the
// dual, and which the program as it is, presolved, proves by neither simplex: the dual simplex
// without presolve does.
extern const char kDualsRaysThatOnlyTheProgramWithoutPresolveConfirms[];

// Optima of bases whose rates along an endless direction the doubles get wrong, which only their
// exact signs decide: -2.5e-256 called optimal where the optimum is -5.5, on rows of entries of
// 1e-12 and -8 that leave a free column's rate of 2.75e-257 lost beside parts of 1 (its step stops
// at once at a row that misses its bound of 0 by 1e-12, and the gain shows only past it); and an
// unbounded program called optimal, whose edge gains 1.3e-312 a unit until a row's part of
// 1.3e-305, which the solve leaves as rounding of the other sign, carries it to its bound after a
// step of 3e315.
extern const char kGainsThatOnlyExactSignsDecide[];

// A program whose optimum is 1e-12, called unbounded on a direction whose basic part on a row of
// entries of 1e300 the solve makes exactly 0, beside parts of 3e12 that cancel: the row truly
// moves by 1e-15 a unit toward its bound. And two whose optimum lies below -1e308, called
// unbounded on a direction that moves a bounded column by -1.6e-362 a unit: what the rows leave of
// the direction, 1.6e-112, taken back through an entry of 1e-250 of the inverse, rounds to 0.
extern const char kRaysThroughBasicPartsThatTheSolveMakesZero[];

// Unbounded programs whose ray, as the simplex solved it, moves a bounded column by -1.6e-362 a
// unit toward its bound, which it meets only past the largest double: no ray. A row without a
// bound on one side, off the basis, carries that column away from its bound at a rate of 1e-250
// a unit, and the ray bent by it is one.
extern const char kRaysStoppedPastTheDoublesThatAnEndlessColumnBends[];

// A program that the setting without scaling called optimal at 7 where the optimum is 7.75: the
// basis's vertex puts x3 on its bound of 0 in doubles, with no doubt, where it truly lies 8e-329
// past it, beside values of 2.4e-299 through an entry of 1e300; only x0 falling back from 4 to 1
// meets that miss.
extern const char kOptimaOfVerticesThatMissABoundBelowTheDoubles[];

// A program that the dualized settings called optimal at -1.25e242 where the optimum is 0.0625:
// r1 and r2 are multiples of each other but for 1e-15 of x2's entry, and both miss their bound by
// 1e-7 within the tolerance; the cheapest step meets r1 and leaves r2 missed by 1.6e-36 beside -8,
// below what the refined values of the basis it reaches hold, and only x3 rising by 1.25e-8, at a
// cost of 1e250 a unit, meets that.
extern const char kOptimaBehindStepsThatLeaveAMissBelowTheRefinedValues[];

// Programs that presolve decided through steps whose numbers fell below the smallest normal
// double: a free column of two entries eliminated through 3e38 scales its other row by
// -5e-324 / 3e38, which underflows, and leaves that row an exact copy of another whose difference
// from it held the program to an optimum of -3; the rounding of that quotient, taken as none, let
// the merge of the two copies pass for exact. A cost of 1e18 moved out of a singleton column
// through an entry of 8e250 onto one of 1e-300 is 1.25e-551, which underflows too, and the column
// left, of cost 0, took its row away from a free column that then seemed to gain without end (the
// optimum is 5e17). Two rows that are multiples of each other but for a part in 1e16 of their
// first entries, which set their ratio, part by less than the smallest double in their entries of
// 1e-310 over free columns: called infeasible, where their only points lie past 1e600. Last, a free
// column eliminated through 1e-300 beside 5e-324 scales its other row by a multiplier that
// underflows, known only to within the smallest double; that times an entry of 1e-320 is no
// double either, and the entry counted as exact: a later merge of that row with a multiple of it
// but for that entry cancelled it without a charge, and a free column of cost 1e-15, left without
// rows, seemed to gain without end where the optimum lies past the doubles.
extern const char kPresolveStepsThroughNumbersBelowTheNormalDoubles[];

// A program that the setting without scaling called optimal at -2 where the optimum is -0.75:
// two rows of entries of 1e-320 and 3.3e-321 beside 3e38 and 1e38 leave the basis's vertex a miss
// of 8e-324, which only x0 meets, through a rate of 1.6e-324 that no double holds. Its exact sign
// says the step is there; its size, bounded only by the normal doubles, counted as 1e-317, and
// the miss at 0.25 a unit, a product that underflows, as costing nothing. And two that the same
// setting called optimal at -1e250 where the optimum is -4.9e236, and at 5e17 where it is -5.3e23:
// the only rates that meet the vertex's miss (of r3, 1e-300, through x0's entries of 1e-300 and
// -1e300: 1e-600) lie below the smallest double, whose size bounded them from above only, and the
// miss counted as costing 2e-27 where it costs 1e250.
extern const char kOptimaMetOnlyThroughRatesBelowTheSmallestDouble[];

// Programs of rows that are multiples of each other but for a part in 1e9 or 1e14 of an entry, or
// for one entry, which settings called optimal where the steps that meet the bounds their bases
// miss within the tolerance went through a rate barely beyond its doubt (3.7e3 known to 3.7e3,
// some at a price of 0) to a basis that doubles call singular: the steps before it proved a rise
// within the allowance (1.4e-5 of the camera path setting's 1e-3, 103 of 110), where meeting the
// misses moves the optimum far further (-0.087 called optimal where the optimum is -0.072, 1.1e8
// where it is 3.1e7, 700 where it is -8.9).
extern const char kOptimaBehindStepsThroughRatesInDoubtToSingularBases[];

// Programs built round a degenerate optimum whose face of optima the rounding of their entries
// tilts into a ray that takes several columns and rows off the answer's basis at once, among them
// one whose reduced cost at that basis is clearly not 0, though it gains along with the others:
// a look over only those whose prices cannot be told from 0 finds no ray. Most settings called
// both optimal.
extern const char kRaysThatNeedADirectionOfAReducedCostClearlyNotZero[];

// A program that the dual setting without presolve called optimal at 7.5e37 where the optimum is
// -6e38: r0 and r1 differ only in x2's entry (0 and -1e-12), and the vertex misses r1 by 1e-12;
// r5 across its range meets that for nothing but carries r4 2.25 past its bound, which only x1
// meets, at 3e38 a unit, through a rate of 1 that the basis beyond leaves within a doubt of
// 2.4e19 (prices of 8e12 over entries of 3e38 that cancel). And one that the setting without
// scaling called optimal at 3e33 where the optimum is -3e38: r0 and r1 hold x2 = 0, and r4 then
// x0 = 2e-8, but the basis's vertex takes x2 at -1e-292, which through r4's entry of 1e300 lets
// x1 rest at its lower bound; the vertex misses r1 by 1e-292, which only x1 meets, at 3e38 a unit,
// through a rate of 2e-292 that double-doubles leave within a doubt of 4.4e-32.
extern const char kCarriedMissesMetThroughRatesFarBelowTheirDoubt[];

// A program that the settings without presolve called optimal at -8e6 where the optimum is
// -1.25e8: r2 and r3 hold x3 = -1.25e8 x0, and r1 puts x0 at 6.4e-17 at the basis's vertex, 9.4e-16
// below its bound of 1e-15, within the tolerance; the refinement's corrections of x0 shrink by too
// little from one to the next for its value to count as known, and only x0 rising back to its
// bound, at 1.2e8 over the move, meets that miss.
extern const char kVertexValuesPastABoundThatTheirRefinementDoesNotSettle[];

// Programs that every setting called optimal at -1.2e-7 where the optimum is -1.125e8, two
// dualized ones at -1e15 - 9.8 where it is -999991000000008, and the setting without scaling at
// 8.531e9 where it is 8.508e9: two rows that differ only in one column's entry hold that column at
// 0, and the basis's vertex takes it at 8e-300 (2.5e-286, -2.5e-30), which through an entry of
// -1e300 (-1e300, -3e38) relaxes a third row. The vertex then misses one of the two rows by
// 6.4e-299 (2.5e-271, 2e-29) beside -8, which its refined values, whose residuals round to 0, put
// at -8 + 5.3e-315 on the other side; only a costly change of basis meets it.
extern const char kVerticesThatMissARowFarBelowTheLastPlaceOfItsValue[];

// Programs of two rows that are multiples of each other but for a part in 1e9 or 1e14 of an
// entry, which settings called optimal at points that meet every row as doubles sum it: the rows
// that the basis holds at their bounds are missed only within the rounding of their terms (7e-5
// beside terms of 8e11), and the basis's vertex lies far from the point (a basic column 4e7 past
// its bound of 1e5), where meeting the rows moves the optimum from the claimed -2.4e18 to -6.1e15,
// from 1.4e9 to 0.028, from -1e18 to -5e12.
extern const char kOptimaAtPointsOffTheirVertexThatHeldRowsMissWithinRounding[];

// A program that the defaults, ten settings and the camera path's called optimal at 3 where the
// optimum is 0: r3 holds x0 = -2.136e-307 x1 / 6e-320, and r0 then leaves -1e-323 x1 <= -0,
// exactly, so x1 = 0. The basis that holds x0 scaled r3, whose only entry is 6e-320, by a power of
// two past the largest double, its vertex came out as NaN, and, worked out, it misses r0 by 1e-323
// only within its doubt.
extern const char kVertexMissesOfBasesOfEntriesBelowTheNormalDoubles[];

// Programs that the setting without presolve or scaling called optimal at -2, -2e250 and -2.5e9
// where the optimum is -0.75: x1's upper bound of 1e-300 (or x0's of -8e250, or x1's of 1e-308)
// puts the answer's vertex 3e-262 below r0's bound of 0. Meeting that through x1 costs nothing, and
// the doubles' update of r1, -1e-262 + 1e-262 beside 2.7e-320, carries nothing past its bound; the
// vertex of the basis that the step leads to misses r1 by 8e-324, which only x0 meets, through a
// rate of 1.6e-324.
extern const char kOptimaWhoseVertexPastAStepMissesWhatItsDoublesCarriedNot[];

// A program that the settings without presolve called optimal at 4.25e-15 where it has no
// optimum: x0 + x1 = 1 + x2 / 4 along r1, and r0 takes x1 = 8e15 (x2 + x3 - 1), so x2 gains
// 2.5e-16 a unit without end as r3 leaves its bound. The prices of 1e-15 cancel in x0's column
// beside r3's entry of -1e-7, which leaves r3 a price of -1.7e-24: far beyond the rounding of
// prices of 1.25e-16, and of the wrong sign, since the true one gains 3.1e-25 a unit.
extern const char kRaysBehindPricesThatTheConditionOfTheirBasisLeavesInDoubt[];

// Programs that settings called optimal at a degenerate vertex whose basis doubles take for an
// optimum: at 1.48e12 where the optimum is 1.62e12 (the defaults too), at -37 where it is -26.4,
// at -3.33e12 where it is -3.7e12, and at -14 where it is -12.04. Exact pivots from that basis
// take steps of length 0, through bases that doubles call singular, to a step through a rate of
// 3.5e-10 that runs 6.4e13 and further ones that gain 1.4e11; or, from a vertex that misses fixed
// rows near multiples of each other by 1e-14, back onto them at a cost of 2.
extern const char kOptimaBehindStepsThatOnlyExactPivotsFollow[];

// A program that three settings called unbounded where the optimum is 0: r1 and r3 differ only in
// x3's entry (-1e-7 and 0), which holds the only costly column, x3, at 0. The ray that the simplex
// found moves x0 and x1 by 16384 a unit against each other, and x3, free and basic, by -3.8e-10,
// all rounding: the exact direction of that basis leaves x3 where it is and gains nothing.
extern const char kRaysThatGainOnlyThroughAFreeBasicPartOfRounding[];

// Programs that the setting without presolve or scaling called optimal far from the optimum,
// where the steps of the dual simplex that meet the misses of the answer's basis went on through
// what doubles lose. At 8 where the optimum is -1.25e264: a row missed by 1e-12 is met by a free
// column of a wrong-signed price within the tolerance, which carries another row 1.25e287 past its
// bound; that the next step meets, at a price of 0, only across a row's range of 1e-12, which
// makes up 1e-28 of it, and the column that meets the rest costs 1e-23 a unit of it. At 9 where
// the optimum is 9.25: the basis's vertex misses a row of -8 by 6.7e-30, met, after two steps
// that carry misses on, only by a row whose rate of 2.7e-29 is left of terms of 1 that cancel,
// which doubles take for 0.
extern const char kMissesMetOnlyFarAlongStepsOfRatesThatDoublesLose[];

// A program that the primal settings without presolve called optimal at 1 where it has no optimum:
// r1 and r3 hold x3 = 1.25e-16 x5, which through r0's entry of -3e38 lets x0 rise without end,
// and r2 then raises x4 by 2.1e-22 a unit of x0. The answer's prices leave the free x0 to its
// basis, whose pivots of 6.25e-17 and 1e-15 doubles called singular under every scaling that the
// check tried.
extern const char kRaysBehindBasesThatDoublesCannotFactorise[];

// A program that the defaults and every setting with presolve called optimal at -0.3 where the
// optimum is -1e100: x1 rising at -2.2e-207 a unit takes x2 to its bound of 1, at a gain of 1e100,
// as x0 passes the largest double. The basis that holds x0 through r0's entry of 2.97e-308 scaled
// r0 by 2^-128 for its entry of -3e38, which took 2.97e-308 to 0: factorised with that 0, the basis
// priced every column at NaN, and NaN gains nothing.
extern const char kOptimaOfBasesThatScalingSolvesToNaN[];

// Programs of rows that are multiples of each other but for a part in 1e9 or so, which every
// setting called optimal at a point that meets every row and bound, but whose basis's own vertex,
// a point of the program too, lies below it by more than its allowance: the point's values, each
// rounded, lose that gain (x1 = 0 where the vertex puts it at 5e-9, at a cost of 1e7; 0 was called
// optimal where the optimum is 0.05). The vertex's values, rounded, miss a row held at its bound
// by the rounding of a basic value of 1e6 through an entry of 1e5, which its prices as doubles
// would count against it, and only its prices refined to double-doubles vouch for it. And one
// whose vertex holds a column at its bound of 0 exactly, known only to 6e-35 as refined: the exact
// vertex says that it meets that bound. And one whose basic values lie far from every bound, where
// only the answer's prices, weighing how far the rows off the basis miss their bounds within the
// rounding of their terms, show the point far from its vertex in objective.
extern const char kOptimaAtVerticesThatTheAnswersRoundedValuesMiss[];

// Programs of rows that are multiples of each other but for a part in 1e10 to 1e12 of an entry,
// which the setting without presolve or scaling and the camera path's setting called optimal at a
// point that meets every row within the rounding of its terms, off its basis's vertex along the
// rows' near-common direction: -4.7424e12 where the optimum is -4.7427e12, -3.7891e10 where it is
// -3.8229e10, 111510444.2 where it is 111511864.8, -2.49999e18 where it is -2.50010e18. The
// vertex lies on the optimum, but the basis's inverse, of entries near 1e12, bounds its refined
// values' error by more than it gains; only the exact signs of its distances to its bounds and of
// its objective less the answer's prove it a point below the answer.
extern const char kOptimaAtVerticesProvenBelowOnlyByExactSigns[];

// A program that the defaults and the settings with presolve but the undualized dual one called
// optimal at -60 where the optimum is 60.09: r2 is r0 over -1000 but for x1's entry of 1e-15,
// which holds x1 at 0, and r4 is r0 over 2 but for its bounds. Presolve merges r0 and r4, and the
// statuses that postsolve gives make a basis of which r2 and r4 are exact multiples: singular,
// so nothing priced the misses of the answer, which x1 at 2 leaves within the tolerance.
extern const char kOptimaMissingBoundsThatOnlyASingularBasisPrices[];

// Feasible programs that settings without presolve called infeasible on proofs whose margin lay
// within the doubt of their weights: rows that are multiples of each other but for 0.0018 of an
// entry of 6e10 make a basis of a condition near 1e20, whose corrected weight of a row of bound
// 100 lay 1.3e-7 from the exact one, a margin of 1.3e-5 (the program is unbounded); and weights
// known only to far more than their size (0.0027 to 0.016) that met the finite bound of a column
// or row of one endless side (-7000), where that doubt went uncounted: the optima are
// -103356667.3, 5e-13, 6.25e254, 1.25e-5 and 2e-20.
extern const char kFeasibleProgramsCalledInfeasibleByProofsWithinTheirDoubt[];

// Feasible programs whose points lie only past the largest double (x3 near 1e315) that presolve
// called infeasible: substituting a doubleton row kept 1e305 + 1e-15 as 1e305 in two rows, which
// then seemed multiples of each other with crossing bounds, though that lost entry moves them
// without end over a free column. Two have optima near -1e308, three are unbounded.
extern const char kFeasibleProgramsCalledInfeasibleByRowsMergedOverRoundedEntries[];

// Programs with an optimum that every setting with presolve called infeasible or unbounded: moving
// a singleton column's bounds into its row, over entries of 1e300 beside 5e-324, left the row's
// bounds known only to within no bound, so they gave way without end, the row was dropped, and a
// free column of cost 1e-15 that the row had stopped was left empty. The optima are -1e-315,
// -3e-323 and -2.5e-6. And one of optimum 1.77e29 where two free columns substituted out left a
// row's entry of -1.71e-19 known only to within 1.72e-19, whose sign presolve read all the same:
// it freed the row, and then took its column, free the way its cost drives it, for one that no
// row stops; and a sibling of optimum 2.1e282 where the same entry is left alone in its row.
extern const char kOptimaCalledInfeasibleOrUnboundedWhereARowWasOpenedWithoutEnd[];

// Infeasible programs, far beyond rounding, that every setting with presolve left undecided: r3
// and r4 after substitution are multiples of each other whose bounds cross, and the fixed r4 that
// stayed was charged what r3's rewritten entries move r3 by, 1e23 in its own units, though it
// kept its bound of 1.33 and took none of r3's; and one whose rows, after a chain of substituted
// doubleton rows, have bounds known only to within more than an answer may miss them by, where
// r6 lies above 3e30 whatever the columns are, beside its bound of 1e-12. The program that presolve
// leaves, widened by those errors, has no point either.
extern const char kInfeasibleProgramsOfBoundsThatGiveWayByRoundedEntries[];

// A program that the defaults, the settings with presolve and the facade called optimal at
// -8.00029e16 where the optimum is -8.00035e16: r1 is 3 r2 but for a part in 1e11 of x0's entry
// and the last digit of x1's, and the answer's basis, the optimum's own, has pivots near 1e-17
// that doubles call singular under every scaling; only its exact vertex shows the point below
// the answer.
extern const char kOptimaOfBasesThatDoublesCannotFactoriseWithAVertexBelow[];

// A program that the settings with presolve called optimal at 3.74850e13 where the optimum is
// 3.74950e13: presolve merged rows that are multiples of each other to within the tolerance, r4
// with r5 among them though r4's entry of x2 is 3.99999999984 where r5's is -2, and postsolve put
// the merged row's bound on r5, which with r1 makes two rows that are exact multiples over the
// basic x2 and x3. The basis is singular, the prices are no basis's own, and nothing that the
// answer's point misses lies beyond rounding: only the exact simplex from a basis completed by
// the rows' activities reaches the optimum, where r4 holds.
extern const char kOptimaOfBasesThatPostsolveLeavesExactlySingular[];

// Programs that setting 11 called optimal at 111510444.2 where the optimum is near 111511864.8:
// rows that are multiples of each other to within a part in 1e10 left prices under which the
// basic x2, of cost 0.01, at 1.1e10, has a reduced cost of 1.9e-7 and the basic x1, at -1.7e16,
// one of 3.8e-14, each within the tolerance, together worth 1420 of the objective; the answer's
// point meets its rows with the same 1420 to spare, so the prices and the point agree, and the
// basis's exact vertex misses a bound by a hair, so it proves nothing either.
extern const char kOptimaOfPricesOffTheirBasisOverLargeBasicValues[];

// Rays that only the rounding of decimal entries stops, whose entries cancel as decimals (0.3 - 3 x
// 0.1) but not as doubles, so that the program of doubles has an optimum far out (1.8e16, and
// -1.46e19 for the free MPS of 131 rows, where the decimals as written have none): in the short
// form, then free MPS.
extern const char kRaysThatOnlyTheRoundingOfDecimalsStops[];
extern const char kDecimalRayOf131RowsMps[];

// Free MPS, minimised: 12 rows of 0.3, 0.65, 1.3, 2/3 and 1/15, four of them dependent as decimals
// but for 1e-17 as doubles, so that the doubles have no point, and points within the tolerance
// have an optimum of 43.333333: the checks of the optimum met bases singular in doubles.
extern const char kScipyRowsDependentButForTheirRoundingMps[];

// Free MPS, minimised, 108 rows of decimal data, two of them multiples of each other as decimals
// but not as doubles: the optimum of the decimals is 926055.487452583, of the doubles
// 926055.66457946226; the optimum's basis misses a bound that only a rate below the rounding of
// doubles meets.
extern const char kOptimumBesideDecimalMultipleRowsMps[];

// Programs whose doubles have no point, but whose rows widened by half the tolerance have one,
// which settings called infeasible on a proof of the doubles' own rows where every solve of the
// rows widened by parts of the tolerance ended undecided: rows of two-place decimals and thirds,
// whose widened solves ended on a ray that rounding stops; rows near multiples of each other,
// r2 r1 over 100 and r3 r1 times -3 but for parts of 4e-9 and 2e-14 of some entries, beside a
// column without an upper bound; and rows that are multiples of each other but for 1e-13 to
// 5e-11 of an entry, over free columns.
extern const char kProgramsWithPointsOnlyWithinTheTolerance[];

}  // namespace optimization::trelp
