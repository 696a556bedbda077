// The look of the checks of a claimed optimum at its basis: the basis priced on its own, the steps
// that leave a bound and what they gain, what meeting a missed bound costs through the dual
// simplex, and the basis's own vertex worked out more closely than a double holds. The checks'
// entry points are in basis_gain.h; this class is their working state, shared by the files that
// each take one of those subjects.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pictor/lp/data/exact_signs.h"
#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/data/sparse_matrix.h"
#include "pictor/lp/driver/basis_gain.h"
#include "pictor/lp/driver/solution_checks.h"
#include "pictor/lp/factor/lu_factorization.h"

namespace optimization::trelp::basis_check {

// How many of the largest misses are priced: each costs a solve and a pass over the matrix.
constexpr int kMostMissesPriced = 16;

// The program as A x - r = 0, with the row activities r as variables of their own: a variable is
// column `index` of A when `is_row` is false, and row `index`'s activity otherwise, whose column is
// minus the unit vector.
struct Variable {
  bool is_row;
  int index;
};
constexpr Variable kNone = {false, -1};

// A basic variable, by its position in the basis, that misses its bound: by how much, and whether
// it must rise to meet it; position -1 for none.
struct CarriedMiss {
  int position = -1;
  double miss = 0.0;
  bool up = false;
  // Whether the value missed the other bound before: a row of equal bounds carried across.
  bool crossed = false;
};

// The entries of a variable's column, read in place: those of a column of A, or the single -1 of a
// row's activity. The checks walk columns many times over, once for each miss that they price.
class ColumnEntries {
 public:
  explicit ColumnEntries(const SparseVector& column)
      : first_(column.empty() ? nullptr : &*column.begin()), last_(first_ + column.size()) {}
  explicit ColumnEntries(int row) : unit_{row, -1.0}, is_unit_(true) {}

  const SparseEntry* begin() const { return is_unit_ ? &unit_ : first_; }
  const SparseEntry* end() const { return is_unit_ ? &unit_ + 1 : last_; }

 private:
  const SparseEntry* first_ = nullptr;
  const SparseEntry* last_ = nullptr;
  SparseEntry unit_ = {-1, 0.0};
  bool is_unit_ = false;
};

// What FactorizeScaledBasis() made of a basis, by its heads and their costs (the scaling that it
// settles on depends on the prices too). The looks at an answer come back to the same bases: the
// dual steps of the rise to meet a bound, followed from the answer's basis for one miss after
// another, each from a pricing of its own, and a step of the search for a gain that was taken
// back.
struct FactorizedBasis {
  uint64_t key;
  std::vector<Variable> heads;
  DenseVector head_costs;
  bool factorized;
  DenseVector row_scales;
  DenseVector column_scales;
  std::unique_ptr<const LuFactorization> lu;
};

class BasisPricing {
 public:
  // The basis, its scaling, prices and solves (basis_pricing.cc).
  explicit BasisPricing(const CheckedSolution& checked,
                        DoubtfulRates doubtful_rates = DoubtfulRates::kLeftOut)
      : doubtful_rates_(doubtful_rates),
        lp_(checked.program()),
        tolerance_(checked.tolerance()),
        allowance_(checked.ObjectiveErrorBound()),
        solution_(checked.solution()),
        column_values_(checked.solution().primal_values),
        row_values_(checked.activities()),
        factorized_bases_(SharedFactorizedBases(checked)) {}

  // False when the statuses make no basis, or one that cannot be factorised.
  bool Factorize();

  // The basic variable at a position of the basis.
  Variable HeadAt(int position) const { return heads_[position]; }

  bool IsBasic(Variable variable) const;

 private:
  // The basis, its scaling, prices and solves (basis_pricing.cc).
  // The value that a non-basic variable's status gives it.
  double NonbasicValueOf(Variable variable) const;

  // The basic variables' values that the non-basic ones' give through the basis: B v = rhs, with
  // rhs minus the non-basic variables' part of each row.
  void ComputeBasicValues();

  // Which ways a variable at a bound may leave it; a basic one, neither.
  struct Directions {
    bool rise;
    bool fall;
  };

  template <typename Status>
  static Directions DirectionsOf(Status status);

  int PositionOf(Variable variable) const;

  // A row of the inverse, and how far each entry may lie from the exact one where that is known;
  // where it is not (`doubts` empty), only the rounding of its largest entry bounds each. The
  // position of the basis whose row it is, or -1 for a row of another basis.
  struct InverseRowEntries {
    DenseVector entries;
    DenseVector doubts;
    int position = -1;
    // Where refined to double-doubles, the low part of each entry.
    DenseVector lows;
  };

  // Row `position` of the inverse, to be refined where the rounding of its largest entry may hide
  // a rate (Refine).
  InverseRowEntries InverseRow(int position) { return {LeftSolve(UnitAt(position)), {}, position}; }

  // Refines a row of the inverse once: the residual of its product with the basis, summed nearly
  // exactly, is solved for again, and the correction says how far each entry was off. An entry
  // far below the largest one is then known to its own size, not to the largest one's: a rate of
  // 5e-30 beside one of 4 may be exact, and the only way to meet a miss. A basic row's entry is
  // exact: it is minus the row's share of the unit row. A row that is not one of this basis's
  // inverse, or is refined already, is left as it is.
  void Refine(InverseRowEntries& row_of_inverse);

  // Adds `term` to `sum` and returns what the addition rounded off, exactly.
  static double AddKeepingRounding(double& sum, double term);

  // The entries plus `correction`, kept as double-doubles, and corrected once more against their
  // residual, summed nearly exactly: that last correction stands for how far each entry may still
  // be off.
  void RefineToDoubleDoubles(InverseRowEntries& row_of_inverse, const DenseVector& correction);

  DenseVector UnitAt(int position) const;

  // v B^-1 for v by position, by row: B^-1 = D (R B D)^-1 R.
  DenseVector LeftSolve(DenseVector by_position);

  // B^-1 times the variable's column, by position.
  DenseVector InverseTimes(Variable variable);

  // B^-1 times a vector by row, by position.
  DenseVector InverseTimes(DenseVector vector);

  // B^-1 times a residual by row, by position. A residual is small beside the values it corrects,
  // and the row scales of entries of 1e300 would carry a part of 4e-27 below the smallest double,
  // and with it the miss of 4e-27 that it makes in a basic row of those entries: the solve is of
  // the residual lifted by the power of two that brings its largest part to about 1, and the
  // result is scaled back, exactly wherever it stays above the smallest normal double.
  DenseVector InverseTimesResidual(DenseVector residual);

  // The same in the units of the scaled basis's columns: each part is to be multiplied by its
  // position's column scale, which may carry a part of a direction below the smallest double
  // (4e-386 of a column of cost 7e300, worth 3e-85) or past the largest.
  DenseVector ScaledInverseTimes(DenseVector vector);

  // Adds a times the power of two `scale` times b, the scale taken into whichever factor it
  // brings toward 1.
  static void AddScaledProduct(ExactishSum& sum, double a, double scale, double b);

  // The same product, as doubles round it.
  static double ScaledProduct(double a, double scale, double b);

  // What `column` less B times the direction leaves in each row, nearly exactly: the direction's
  // halves `high` and `low`, by position in the scaled basis's units, are multiplied out with their
  // rounding.
  std::vector<ExactishSum> DirectionResidual(const DenseVector& column, const DenseVector& high,
                                             const DenseVector& low) const;

  // Which ways a non-basic variable may leave its bound, as the steps of the dual simplex leave
  // them; the answer's statuses at first.
  Directions& FreeTo(Variable variable);

  bool FindBasis();

  // How far the variable may go from its value before it meets its own bound.
  double Room(Variable variable, bool rising) const;

  ColumnEntries ColumnOf(Variable variable) const;

  // The cost that the steps of RiseAlongDualSteps() price the variable at: its own, moved by
  // whatever took a price of the wrong sign out of the way.
  double CostOf(Variable variable) const;

  Bounds BoundsOf(Variable variable) const;

  double ValueOf(Variable variable) const;

  void SetValue(Variable variable, double value);

  // Factorises the basis of `heads_`, scaled. Scaling the rows first can leave a column that the
  // basic rows' slacks hold elsewhere only parts far below 1 in the rows left to it: entries of -8
  // beside 3e38 and 1e18, scaled to 2e-38 and 7e-18, make a pivot that the factorisation calls
  // singular in a basis that is not. The columns are then scaled first, and where that fails too
  // (an entry of -2 beside 3e38 in its column and -1e18 in its row), the basis is taken unscaled.
  bool FactorizeScaledBasis();
  // What FactorizeScaledBasis() does where the basis was not met before.
  bool FactorizeScaledBasisAfresh();
  // The factorisations that the pricings of the checked answer share, made on the first ask.
  static std::shared_ptr<std::vector<FactorizedBasis>> SharedFactorizedBases(
      const CheckedSolution& checked);
  // A hash of the heads and their costs, which FactorizeScaledBasis() and RateMayDifferFromZero()
  // depend on, and whether a kept basis has both, position by position.
  uint64_t BasisKey() const;
  bool IsThisBasis(const std::vector<Variable>& heads, const DenseVector& head_costs) const;
  DenseVector HeadCosts() const;

  // The prices that make every basic variable's reduced cost zero. With the basis scaled as
  // R B D, they are R times the solution for D times the basic costs. A basic row's price is 0
  // exactly: its activity's reduced cost is minus that price.
  void ComputePrices();
  // The doubts of PriceDoubt(), for the prices of the last ComputePrices().
  void ComputePriceDoubts();

  // The reduced cost, in minimising form.
  double Price(Variable variable) const;

  // How far products of the variable's entries and the prices below the smallest normal double
  // may move its price: each has lost the precision of a double, and the price it came of may
  // itself be a subnormal one, known only to the smallest subnormal. 0 where none falls so low.
  double UnderflowDoubt(Variable variable) const;

  // Whether the variable, at its value, may go without end one way or the other, with no bound of
  // its own or of a basic variable to stop it.
  bool EndlessEitherWay(Variable variable);

  // How far rounding of the prices, which the solves leave in proportion to the largest of them,
  // may move a reduced cost.
  double Rounding(Variable variable) const;

  // How far the prices may lie from the basis's own where its condition, not the largest price,
  // sets that: twice what their residual on the basic columns, summed nearly exactly and taken
  // back through the basis once, moves the reduced cost. Entries from 1e-15 to 3e38 leave a
  // price of a row 1e-10 off, where the basis's own is -8.9e-32.
  double PriceDoubt(Variable variable);

 public:
  // The gain of leaving a bound (gain_search.cc).
  // What moving the non-basic variable away from its bound gains: more than `allowance`, or,
  // over an endless range, too little on a step that the basic variables' bounds cut short (past
  // which the gain may go on), or neither; with the price, the way it moves, and the step and
  // the position of the basic variable that ends it.
  struct Gain {
    enum Kind { kNone, kBeyondAllowance, kBehindShortStep, kUndecided } kind = kNone;
    double price = 0.0;
    bool rising = false;
    double step = 0.0;
    int stopping_position = -1;
    bool ray = false;  // Whether no bound of a basic variable, nor its own, stops the step.
    // Whether only the rate along the variable's direction, within its prices' rounding, shows
    // the gain: such a step is followed for what may lie behind it, and says nothing by itself.
    bool within_rounding = false;
    // Whether the variable has a range that a basic variable's bound cuts short: the rest of it
    // may still gain beyond the allowance past that bound, so the step is followed too, but only
    // where no step over an endless range is left, and it says nothing by itself either.
    bool short_of_its_range = false;
    // Whether the direction as solved is a ray that only its corrected direction stops: where the
    // basis past that stop cannot be factorised, nor shows a ray solved exactly, what lies past it
    // is not known.
    bool past_a_solved_ray = false;
  };

  Gain GainOf(Variable variable, double allowance);

  // Whether a variable off the basis whose price says that leaving its bound gains nothing lies
  // within how far the basis's condition may leave that price from its own (PriceDoubt), where the
  // other sign would move it without end, or over a room that the doubt makes worth more than
  // `allowance`: only the costs along its direction tell which (GainOf). Prices that cancel beside
  // an entry of 1e-7 leave a row's price of -1.7e-24, which looks far beyond the rounding of prices
  // of 1e-16, where its true price of 3.1e-25 gains along an endless ray.
  bool PriceInDoubtOverALongRoom(double allowance);

  // A ray that the direction as solved shows holds where the corrected direction of the last
  // PriceAlongDirection() shows one too, or meets a bound only past the doubles. Where it meets
  // one sooner, parts of 1e-16 that the solve left out carry a basic variable to its bound, and
  // the step gains its price times the corrected length (LongStepGain). Asked only past a step
  // that a gain within rounding took: at the answer's own basis, and past steps of gains beyond
  // rounding, a ray of the direction as solved is taken as it is, since beside rows that are
  // nearly multiples of each other the corrected direction may itself be rounding.
  Gain RayOnTheCorrectedDirection(Variable variable, const Gain& gain, int lift,
                                  double allowance) const;

  // Where even the rate along its direction, corrected, cannot tell the reduced cost of a
  // variable of endless range from 0, the exact signs of that rate and of the direction's parts
  // (ExactDirectionSigns) still decide a ray: one that gains at any rate, and that moves no basic
  // variable toward a bound, has no end. A gain of 3.3e-84 a unit, of costs of 1e-12 over moves
  // of 1e-18 that cancel, is past what double-doubles resolve; a part of 8e-252 that the solve
  // loses may still stop the step.
  Gain RayOfExactSign(Variable variable) const;

  // Where the exact signs of such a rate and its direction (`signs`, ExactDirectionSigns) give
  // neither a ray nor a long step as the parts solved in doubles place it, the exact parts still
  // may: a step gains beyond the allowance where, at each basic variable that it truly carries
  // toward a bound, the rate times half the room to that bound exceeds the allowance times the
  // variable's part, each compared exactly (GainsPastPart). A rate of 1.3e-312 a unit along an
  // endless direction, of costs of 1e-12 over a part of 1.3e-300, ends where a row's part of
  // 1.3e-305, which the solve leaves as rounding of the other sign, carries it to its bound after
  // a step of 3e315: a gain of 4000.
  Gain StepOfExactParts(Variable variable, const std::vector<int>& signs, double allowance) const;
  bool GainsPastPart(Variable variable, int position, int rate_sign, int part_sign, double room,
                     double allowance) const;

  // Where the exact signs give no gain beyond the allowance, a basic bound may still cut the step
  // short at once: a degenerate vertex, past which the gain may go on. The step is taken the way
  // the exact sign gains, as one within rounding is, to look at the basis beyond it: a free
  // column's gain of 2.75e-257 a unit, lost beside parts of 1, stops at once at a row that misses
  // its bound of 0 by 1e-12, and past it gains 5.5 over a step of 2e257.
  // Where the parts solved in doubles stop no such step at all, though the exact ones carry a
  // basic variable to its bound (a ray as solved that a part of 1.3e-305 ends only after a step
  // past the largest double), the basis past that step is solved exactly for a ray
  // (ExactRayPastAStep): one there gains beyond the allowance, or leaves the gain undecided where
  // several basic variables may end the step.
  Gain StepOfExactSign(Variable variable, const std::vector<int>& signs);

  // The exact signs of the variable's direction through the basis, by position, and last of its
  // reduced cost, in minimising form: with d the direction (B d = its column) and r the reduced
  // cost, one system of one more row and unknown, whose last row is c_B . d + r = its cost. False
  // where that takes too much work (more than `most_work`, or than any exact rate may take), or
  // the basis is singular, or where one prime shows the rate to be 0. The work that the signs
  // take, or would take, is added to `work_taken` where one is given.
  bool ExactDirectionSigns(Variable variable, std::vector<int>& signs, double most_work = kInfinity,
                           double* work_taken = nullptr) const;

  // That system, with `shift` taken from the variable's cost: its last unknown is the reduced
  // cost less `shift`.
  ExactSystem RateSystem(Variable variable, double shift) const;

  // Its basis's part, the same for every variable at a basis: the basic columns and costs.
  void AddBasisRateTerms(ExactSystem& system) const;

  // Its variable's part: the right-hand side.
  void AddRateRightHandSide(Variable variable, double shift, ExactSystem& system) const;

  // RateSystem(variable, shift).MayDifferFromZero() of its rate, with the basis's part solved
  // modulo the prime once for all the variables priced at one basis.
  bool RateMayDifferFromZero(Variable variable, double shift) const;

  // Where the rate along a variable's direction is too small for the corrected direction to
  // decide, but the step that it takes before a basic variable meets a bound is long, the exact
  // sign of the rate less the least rate that gains the allowance over half that step decides
  // the gain: 1.4e-249 a unit over a step of 7e249 that a column's bound of -1e250 ends.
  // Where `exact_signs` (ExactDirectionSigns) are given, only the basic variables that they move
  // toward a bound end the step. Where the least rate that gains the allowance over a step past
  // the largest double lies below the normal doubles, the rate is weighed against it scaled up
  // (RateGainsBeyond); where even that cannot hold it, a rate that gains is undecided.
  Gain LongStepOfExactRate(Variable variable, int lift, double allowance,
                           const std::vector<int>* exact_signs = nullptr) const;

  // Whether the exact sign of the variable's rate, given among `exact_signs` or worked out,
  // says that a rising or falling step gains.
  bool RateGains(Variable variable, bool rising, const std::vector<int>* exact_signs) const;

  // Whether a rising or falling step gains more than allowance * 2^-exponent a unit, a least rate
  // that may lie far below the smallest double: the rate's row of the exact system is scaled by a
  // power of two that brings that least rate among the normal doubles. Nothing where no power of
  // two that a double holds does, or the work is too much.
  std::optional<bool> RateGainsBeyond(Variable variable, bool rising, double allowance,
                                      double exponent) const;

  // LongStepOfExactRate() with the direction's exact signs, on a basis of a few rows: the step
  // ends at the first basic variable that truly moves toward a bound, however small the part
  // that moves it, or the rounding that leaves that part at 0 or of the other sign.
  Gain LongStepOfExactSigns(Variable variable, int lift, double allowance) const;

  // Where the step of a gain ends at once at a basic variable whose part of the direction the
  // solve cannot tell from rounding, and the basis beyond cannot be factorised, the exact signs
  // of the direction's parts say which basic variables truly move toward a bound: the step has no
  // end where none does (RayOfExactSign), and otherwise ends at the first of those that do, as
  // far as the corrected direction puts it, with a gain that the exact rate decides
  // (LongStepOfExactRate). A row held at its bound of 1e300 by a part of rounding of 1e-16, whose
  // true part of -1e-300 moves it away, leaves a rate of 6.7e-316 a unit until another row meets
  // its bound 1.5e607 further on.
  Gain GainPastADoubtfulStop(Variable variable, double allowance);

  // Where the step of `variable` into the basis at `position` leads to a basis that doubles
  // cannot factorise, whether that basis, solved exactly, holds an endless ray: a column or row
  // off it of endless range whose exact rate gains along a direction whose exact signs move no
  // basic variable toward a bound. The rounding of a program's entries may tilt a face of optima
  // that the answer's basis prices within rounding into a ray, of 3e-18 a unit, that only such a
  // basis shows. The basis is left as it was.
  bool ExactRayPastAStep(Variable variable, int position);

  // Whether the program's cone of directions holds a ray that gains, by the primal simplex on
  // that cone from this basis over the columns and rows of endless range, decided by exact signs
  // alone. A face of optima that the rounding of the entries tilts into a ray of 7e-28 a unit may
  // need several directions together, each of which alone meets a bound, and among them one
  // whose reduced cost at this basis is clearly not 0. False where none is found before the work
  // runs out.
  bool ExactRayOfTheCone();

  // Whether the exact signs of a direction (ExactDirectionSigns) move a basic variable toward a
  // bound on a rising step, or a falling one.
  bool ExactDirectionMeetsABound(const std::vector<int>& signs, bool rising) const;

  // The gain of a step of the corrected direction's length, where it is beyond the allowance.
  Gain LongStepGain(double price, bool rising, double length, double allowance) const;

  // Takes the step of `gain` with `variable` entering: the basic variable that ends it leaves at
  // the bound that it meets, and the basis is factorised and priced again, with a new allowance
  // of directions to price past a step of a gain within rounding (past every step, taken or not,
  // where faint parts are passed). Where the new basis cannot be factorised, the basis and values
  // are put back as they were: false, and `restored` says whether that basis is factorised again.
  bool Pivot(Variable variable, const Gain& gain, bool* restored);

  // The step of Pivot(); false where the new basis cannot be factorised.
  bool TakeStep(Variable variable, const Gain& gain);

  // A step may end at a basic variable that the direction moves by a faint part, within the
  // solve's rounding of its largest part, such as a row whose parts of 550 cancel to 9e-14. The
  // basis that it leads to is singular as far as the solve can tell: its prices come out near
  // 1e10, every reduced cost lies within their rounding, and no direction decides a rate. Such
  // steps are taken, since they often lead on to a gain all the same; once PassFaintParts() is
  // called, the steps go on past a faint part instead, as far as the tolerance of the bound that
  // it carries its basic variable past allows.
  void PassFaintParts() { pass_faint_parts_ = true; }

  // Keeps the directions priced at this basis, and by the copies of this pricing made from here
  // on while at it, for each of them to take again: looks that start from one basis price the
  // same directions there. A copy keeps them until it factorises a basis again.
  void KeepDirectionPrices();

  // Whether a step taken ended at a faint part, or a direction went unpriced for want of
  // allowance: what the steps found may then not be all there is.
  bool LookedShort() const { return took_faint_step_ || left_directions_unpriced_; }

  // Whether a step that Pivot() took carried the entering variable or a basic one past the
  // largest double: the values beyond it, and any gain that they show, are past what doubles hold.
  bool SteppedPastTheDoubles() const { return stepped_past_the_doubles_; }

 private:
  // The gain of leaving a bound (gain_search.cc).
  // The gain of moving the variable at the reduced cost `price`, in minimising form.
  Gain GainAt(Variable variable, double price, double allowance);

  // The gain of a variable whose price lies within `doubt` of 0, from the costs along its
  // direction, as far as the allowance of directions to price lets them be asked.
  Gain GainOfAPriceInDoubt(Variable variable, double doubt, double allowance);

  // How far it may go, from `room`, before a basic variable meets a bound, and the position of
  // the first one that does (-1 where its own bound comes first). The basic variables move by
  // minus the direction per unit of a rising step.
  struct Reach {
    double length;
    int stopping_position;
    // Whether a basic variable's bound stops it at all, however far off, past the doubles too.
    bool bounded = false;
    // The binary exponent of the shortest length that a basic variable's bound sets, which stays
    // known where the length itself passes the largest double (a room of 1 at a rate of 1e-312).
    double length_exponent = kInfinity;
  };

  Reach LongestStep(Variable variable, bool rising, double room);

  // How small a part of the direction of the last LongestStep() is faint.
  double FaintPart() const;

  // A reduced cost worked out along the variable's direction: its value, what the direction's
  // rounding leaves unknown of it once corrected (`coarse_doubt`), and what is left unknown once
  // that correction is weighed in turn against its own residual (`doubt`, where it has been).
  // All in units of 2^-lift: the direction is solved for the variable's column times 2^lift.
  struct RateAlongDirection {
    double value = 0.0;
    double coarse_doubt = kInfinity;
    double doubt = kInfinity;
    double sum_rounding = kInfinity;  // Of the nearly exact sum of the value's terms.
    int lift = 0;
    bool IsCoarselyDecided() const { return std::abs(value) > coarse_doubt; }
    // Whether the rate is known to differ from 0, and so its sign.
    bool IsDecided() const { return std::abs(value) > doubt; }
    // In the program's units; a rate below the smallest double keeps its sign as that double.
    double Value() const {
      const double rate = std::ldexp(value, -lift);
      return rate == 0.0 && value != 0.0
                 ? std::copysign(std::numeric_limits<double>::denorm_min(), value)
                 : rate;
    }
    double Doubt() const { return std::ldexp(doubt, -lift); }
  };

  // The reduced cost as the variable's cost less the basic costs along its direction. The solve
  // leaves rounding in the direction, which a basic column that it truly leaves alone may get as a
  // part of 1e-16, and its cost then as a price of rounding. The direction is corrected once by
  // what B times it, summed nearly exactly, still misses of the column, and the correction's size
  // is what it was known to. A part of the direction may lie far below the smallest double and
  // still count, as 4e-386 does on a column of cost 7e300: the direction is solved again for the
  // column lifted by a power of two that brings its largest part, and its largest term of cost,
  // near the largest doubles. Nothing is decided where the products pass the largest double; a
  // residual past it corrects nothing. At a basis whose directions are kept
  // (KeepDirectionPrices()), one priced before is taken as it was.
  RateAlongDirection PriceAlongDirection(Variable variable);

  // PriceAlongDirection(), worked out.
  RateAlongDirection SolveAlongDirection(Variable variable);

  // A rate that its residual leaves in doubt, decided by its exact sign: a ray, a long step of
  // that rate, one whose end the exact signs of the direction place, one of the exact parts, or
  // a step that a basic bound cuts short, in that order; the last two on a basis of a few rows
  // only, as the long step of an exact rate.
  Gain GainOfExactSign(Variable variable, const RateAlongDirection& rate, double allowance);

  // The exponent of the power of two by which the column is lifted, from its direction solved as
  // it is, so that its entries, its cost, its direction's parts and their products with the basic
  // costs all stay below 2^960: 0 where no part below the smallest double could count, times its
  // basic cost, beside the rounding of the rate's largest term.
  int DirectionLift(Variable variable, const DenseVector& column,
                    const DenseVector& direction) const;

  // A gain too small even for the corrected direction to show, such as
  // 4 - 4e15 x 1.0000000000000001e-15 along a ray, may still go on for ever. The exact direction
  // differs from the corrected one of the last PriceAlongDirection() by B^-1 times the corrected
  // one's residual, summed nearly exactly: what remains unknown of the rate is the prices times
  // that residual, here counted twice over for the prices' own rounding.
  void WeighAgainstResidual(RateAlongDirection& rate) const;

  // The gain of a rate that the residual of the corrected direction decides. It counts on a ray
  // that the corrected direction confirms, and on a step that the corrected direction's parts
  // end: a part of 2e-21 that the solve leaves out ends a step of 4e21 at the bound of its basic
  // column; so does one that both end only past the largest double, and a ray that only the
  // corrected direction shows, where the exact signs show it too. The step that the direction
  // as solved ends sooner is the rounding of numbers that are meant to cancel, and its gain counts
  // for nothing; where its side has no bound, the basis follows it, since a ray may start behind
  // that bound, as where two free columns gain together and neither alone.
  Gain GainAlongCorrectedDirection(Variable variable, const RateAlongDirection& rate,
                                   double allowance);

  // Where the direction as solved is a ray and the corrected direction ends it at `position`
  // after `length`, with no ray nor long step that the exact signs show, the step to that
  // position, followed as one within rounding, since the ray or a long gain may lie past it: a
  // free column's rate of 6e-300 that a degenerate equality row stops at once, past which the
  // gain needs values past the doubles. Only on a basis of a few rows, where the exact signs
  // carry the basic variable at `position` to its bound and leave the rate other than 0.
  Gain StepToCorrectedStop(Variable variable, const RateAlongDirection& rate, double length,
                           int position) const;

  // How far the variable may go, the way that a rising or falling step moves it, before a basic
  // variable that the direction of the last PriceAlongDirection(), corrected, moves meets a bound,
  // or its own range ends: without end where nothing stops it.
  // Where `exact_signs` are given, only the basic variables that they move toward a bound count,
  // and one whose corrected part has not the exact sign counts at the largest that its exact part
  // may be (ExactRateBound), which makes the length no longer than the true one; where even that
  // is out of reach, the length is unknown: 0. `stopping_position`, where given, gets the
  // position of the basic variable that ends the step (-1 where none does).
  double CorrectedStepLength(Variable variable, bool rising, int lift,
                             const std::vector<int>* exact_signs = nullptr,
                             int* stopping_position = nullptr) const;

  // The binary exponent of a length that the step of CorrectedStepLength() reaches at the least
  // before a basic variable meets a bound, which stays known where the length itself passes the
  // largest double (a room of 1e300 at a rate of 3e-84): +infinity where no such bound stops it.
  double CorrectedStepExponent(Variable variable, bool rising, int lift,
                               const std::vector<int>* exact_signs = nullptr) const;

  // The part of the corrected direction at `position` that a rising or falling step moves its
  // basic variable by, per unit, in the program's units times 2^lift, and whether that part ends
  // the step at a bound of its: with `exact_signs`, only where they move the variable toward
  // that bound. Where the corrected part has not their sign (the rounding of parts that cancel
  // leaves 0 where the exact part is -1.6e-249), the rate is the largest that the exact part may
  // be, on a basis of a few rows; `known` is false where that is out of reach too.
  struct StepPart {
    double rate = 0.0;
    bool meets_a_bound = false;
    bool known = true;
  };
  StepPart CorrectedStepPart(Variable variable, int position, bool rising, int lift,
                             const std::vector<int>* exact_signs) const;

  // Whether, along the direction that the last PriceAlongDirection() took, some basic variable
  // moves toward a bound that it has, the way that a rising or falling step moves it.
  bool DirectionMeetsABound(bool rising) const;

 public:
  // The rise to meet a missed bound (rise_to_meet_bounds.cc).
  // The basis's prices refined to double-doubles, by row, and how far each may be off.
  struct RefinedPrices {
    DenseVector high;
    DenseVector low;
    DenseVector doubts;
  };
  RefinedPrices RefinePrices();
  // A variable's reduced cost at such prices, nearly exactly, and how far it may be off.
  struct RefinedReducedCost {
    double value;
    double doubt;
  };
  RefinedReducedCost ReducedCostAt(const RefinedPrices& prices, Variable variable) const;
  // How much, at the least, the objective rises where a step of the dual simplex from this basis
  // moves the basic variable back to the bound that it misses: the miss times the step's rate, the
  // least cost per unit of the move over the variables at a bound that can make it (the basic
  // variable falls by its row of the inverse times their column per unit of their rise). The
  // prices stay feasible along such a step, so the optimum lies that far past the dual objective
  // at least; where no rate beyond rounding can make the move, RiseThroughDoubtfulRates(). Where
  // `carries_past_bounds` is given, it says whether that step carries another basic variable, or
  // the entering one, past its own bound beyond rounding: the rise of the step alone then says
  // little, for meeting that bound in turn may cost far more, even where the tolerance would let
  // the new miss pass. A row carried 5e-9 past its bound of 0 may be met only by a column of cost
  // 0.57 moving by 1e-4.
  double RiseToMeetBound(Variable variable, double miss, bool up,
                         bool* carries_past_bounds = nullptr);

  // Where no rate beyond its doubt can move a basic variable back to its bound, the point's miss
  // may be only the rounding of its values about a vertex that meets the bound: 1 - 2 x0 - x1 at
  // x0 = -2/3 and x1 = 1/3, each rounded. Where the basis's own vertex misses it too, beyond
  // what the solves leave in doubt, the rates are worked out again to about twice the digits of
  // a double, rates that cancel to 0 included. A miss that no rate meets even then is one of a
  // program that only the tolerance makes feasible: 0, as where the vertex meets the bound, or
  // may. A miss that such a rate, known far beyond its doubt, meets leaves the optimum undecided
  // (kInfinity): the basis that meets it holds a pivot below the rounding of doubles, and the
  // optimum of the program as it stands may lie far past the claim. Two rows that are multiples
  // but for 1e-17 of their entries leave a vertex that misses one by 2.3e-15, met only by a step
  // for nothing through a rate of 3.5e-18, a move of 660, and the bases past it are singular in
  // doubles too; the claim of 32 lies 3.7 past the optimum. A rate within a few times its doubt
  // prices the miss.
  //
  // Such a step bounds the optimum only where the basis's prices are feasible: to double-doubles,
  // a reduced cost of -9e-16 of a free column off the basis, which rounding hides, leaves no bound
  // at all, and one of a column with a range, as much less as it gains across that range.
  double RiseThroughDoubtfulRates(Variable variable);
  // Whether a rate worked out to double-doubles, far beyond its doubt there, can move the basic
  // variable the way that `up` says.
  bool MetOnlyThroughPreciseRates(Variable variable, bool up);
  // Whether RiseThroughDoubtfulRates() found a miss so met.
  bool miss_undecided() const { return miss_undecided_; }
  // Whether the last VertexMisses() found a basic value of the exact vertex past its bound by less
  // than the smallest double: no double prices that miss, nor the rate that meets it.
  bool vertex_missed_below_the_doubles() const { return vertex_missed_below_the_doubles_; }

  // Whether the part at `position` of the basis's direction for `variable`, B^-1 times its
  // column, may differ from 0: false where one prime says that it is 0 exactly (see
  // ExactSystem::MayDifferFromZero), on a basis of at most a few rows; true on a larger one.
  bool RateIsOtherThanZero(Variable variable, int position) const;

  // The exact sign of that part, on a basis of at most a few rows: 0 where it is 0, or where the
  // basis is larger or the work would be too much.
  int ExactRateSign(Variable variable, int position) const;

  // How large that part, of exact sign `sign`, is at the most: the least trial, from `start` up by
  // a few factors at a time, or down so where the part lies far below it, and then down to within
  // a factor of 2, that its size stays below; infinite where none within reach does, or the work
  // is too much.
  // With `finer_halvings`, the bound is narrowed further, to within 2^(1/2^finer_halvings).
  double ExactRateBound(Variable variable, int position, int sign, double start,
                        int finer_halvings = 0) const;

  // What the reduced costs of the wrong sign, beyond their doubt, of the basis's prices refined
  // to double-doubles gain across the ranges of their variables: infinite where one of them has
  // no bound the way that it gains.
  double GainOfInfeasiblePrices();

  // How far the optimum may lie below the objective of the answer's point, at the basis's prices
  // refined to double-doubles: the point lies above the basis's vertex by the reduced costs off
  // the basis times its distances from their bounds (a row's activity summed nearly exactly), and
  // each variable off the basis may gain, at the most, its reduced cost with its doubt across its
  // room the ways that it may leave its bound where that reduced cost may have the sign of a gain.
  // At a vertex of the basis, the prices as doubles hold them may leave a gap of their rounding
  // alone (1e10 in place of 1e10 - 2e-7, over a bound of 240000, leaves 0.05), which these do
  // not. Infinite where a room that counts has no end.
  double GapAtRefinedPrices();

 private:
  // The rise to meet a missed bound (rise_to_meet_bounds.cc).
  // The entering variable of a step of the dual simplex on a basic variable's row of the inverse:
  // the variable at a bound that moves the basic one the way `up` says at the least cost per unit
  // of the move (its price), the rate at which the basic variable falls per unit of its rise, and
  // which way it goes. `left` is a variable that a step before took out of the basis, at the
  // bound that it had missed, with a reduced cost of 0, and `entered` the one that took its
  // place, or kNone.
  struct Step {
    Variable entering = kNone;
    double rate = 0.0;
    bool rising = false;
    double price = kInfinity;
    double rate_doubt = 0.0;  // How far rounding may have moved the rate.
    // Whether the variable's reduced cost has the sign that makes the step's price feasible: a
    // price of the wrong sign within the tolerance counts as 0.
    bool priced_feasibly = true;
    // The reduced cost that the price is of, per unit of the entering variable's move: a cost of
    // 1e300 over a rate of 1e-15 is a price past the largest double, and a miss of 1e-15 at it
    // still a rise of 1e300.
    double cost_rate = 0.0;
    // Whether the rate's exact size lies below the smallest double, so that `rate` bounds it from
    // above only, and the step may cost any amount beyond its price.
    bool below_the_doubles = false;
  };

  // Whether `a` is a cheaper step than `b`: any step is cheaper than none, and of two prices past
  // the largest double the smaller reduced cost per unit of the basic variable's move.
  static bool Cheaper(const Step& a, const Step& b);

  // Whether a step that refutes a claim goes through a rate below the smallest double at a price:
  // its cost is known only from below.
  bool CostUnknownBelowTheDoubles(const Step& step) const;

  // What `amount` of the basic variable's move costs at the step's price, worked out from its
  // reduced cost and rate where the price itself is past the largest double.
  static double CostOfMove(const Step& step, double amount);

  // What `amount` costs at the price of `to` beyond that of `from`.
  static double CostOfMoveBeyond(const Step& to, const Step& from, double amount);

  Step CheapestStep(InverseRowEntries& inverse_row, bool up, Variable left,
                    Directions left_free_to = {false, false}, Variable entered = kNone);

  // How far rounding may move the price of a step whose rate is worked out to double-doubles: the
  // prices' rounding in proportion to the largest of them (Rounding), unless their residual on the
  // basic columns, taken back through the basis, shows them known far better, as a refined row of
  // the inverse knows its rates (a thousand times its correction, and the rounding of the reduced
  // cost's own terms). A price of 2.7e-38 beside an entry of 1e250 on a row priced at 0 leaves a
  // reduced cost of 1e9 unknown by the first, which the second knows to a part in 1e15: the only
  // column that meets a miss of rows near multiples of each other does so at that cost.
  double PreciseRounding(Variable variable);

  // Each step of the dual simplex that the row of the inverse allows, priced as above.
  template <typename Visit>
  void ForEachStep(InverseRowEntries& row_of_inverse, bool up, Variable left,
                   Directions left_free_to, Variable entered, Visit visit);

  // The rise of the dual simplex's long step: where the entering variable's range makes up only
  // part of the miss, it crosses to its other bound and the step goes on, the rest of the miss now
  // priced by the next cheapest variable. Past each price the objective rises by what is still
  // missed times the price's growth, and the prices stay feasible with each crossed variable at
  // its other bound, so the optimum lies beyond the largest such rise. A miss that a cheap row of
  // a short range meets only in part may need a costly column for the rest. `steps` holds every
  // step that the row of the inverse allows; it is left sorted by price.
  double RiseAcrossRanges(std::vector<Step>& steps, double miss, int position, bool up);
  // Whether every step of `steps` whose price has the wrong sign is of a variable with a bound
  // either way, and `shift`, what moving their costs to make those prices 0 moves the optimum
  // and the dual objective by, at the most.
  bool ShiftOfWrongSignedPrices(const std::vector<Step>& steps, double& shift) const;

  // Where every variable whose rate doubles show crosses its whole range and some of the miss is
  // still left, rows that are multiples of each other but for their last digits may leave rates
  // that doubles round to 0 exactly: a row's range of 8e-4 at a rate of 5e-28 makes up little of
  // a miss of 2.5e-25, whose rest only a column of cost 1e7 meets, at a rate of 1e-32. Worked out
  // to double-doubles, the cheapest of those rates that the steps before left out prices the rest,
  // as far as the basis's prices are feasible to double-doubles too. Nothing where none meets it,
  // or the least is asked for: the rest is then as unknown as rounding.
  double RiseOfTheRestThroughPreciseRates(const std::vector<Step>& crossed, const Step& reached,
                                          int position, bool up);

  // How much of a miss the step's entering variable makes up as it crosses its whole range, from
  // the bound that its status puts it at, as the basic values priced here have it.
  double MadeUp(const Step& step) const;

  // Whether that leaves some of `miss` beyond the rounding of the rate and of the miss itself.
  bool MakesUpOnlyPart(const Step& step, double miss) const;

  double RangeRounding(const Step& step, double miss) const;

  // Where the cheapest step meets the bound for nothing (its entering variable's price is 0), the
  // prices stay as they are and the step only moves the basic values: the entering one takes the
  // missed one's place, which goes to its bound, and the others move along the entering column.
  // A basic value that this carries past its bound beyond rounding then needs a step of its own,
  // on its row of the new basis's inverse, whose rise counts instead.
  double RiseAfterDegenerateStep(int position, const InverseRowEntries& inverse_row, double miss,
                                 const Step& step);

 public:
  // Chains of dual steps (rise_to_meet_bounds.cc).
  // How much, at the least, the objective rises where the dual simplex goes on from this basis
  // until the basic variable and every one that its steps carry past their bounds beyond rounding
  // meet them: the sum over its steps of what the leaving variable misses
  // times the step's rate, each step from the basis that the one before left, with its own
  // prices. The prices stay feasible all the way, so the optimum lies that far past the dual
  // objective at least. A miss of 1e-15 that a cheap column meets only by carrying a row of an
  // entry of 3e38 past its bound by 3e28 is met in the end by a column of cost 1e250. From the
  // basis's own values, where asked (`go_on`), the steps go on with the largest miss left once
  // they carry none. Takes at most a few steps, each factorised and priced; the basis and values
  // are those of the steps afterwards.
  //
  // `from_vertex` says that the values are the basis's vertex: each step then leaves a vertex
  // too, whose values are refined (WorstMissOfTheVertex()), and where no rate beyond its doubt
  // meets a miss, the row of the inverse is worked out again to double-doubles. Beside rows that
  // are multiples of each other but for a part of 1e-9, the doubt of a rate of 1e-5 may be put
  // at 0.8 from the rounding of the row's largest entries, where it is known to 3e-8; a rate left
  // in doubt even then counts only as a step for nothing, and ends the steps.
  //
  // Past a step through a price of the wrong sign, within the tolerance, of a variable that has
  // no bound the way that it moves, the prices prove nothing; the steps go on, and what they rise
  // by counts as well: a claim that such a price and the misses together keep cheap is one that
  // the tolerance alone makes. Only the check of a claim follows the steps.
  //
  // A step that leads to a basis that doubles cannot factorise, or whose row of the inverse at
  // the miss that the step carried overflows (rates past the largest double), ends the steps;
  // on a basis of a few rows, where that miss lies beyond the move's doubt and the tolerance,
  // what meeting it costs is unknown, and the rise is endless for the check of a claim.
  double RiseAlongDualSteps(Variable variable, double miss, bool up, double tolerance = 0.0,
                            bool go_on = false, bool from_vertex = false);

  void ShiftCost(Variable variable, double shift);

  // Puts every variable at the value that the basis gives it: the non-basic ones at the bounds
  // that their statuses name, the basic ones solved for from those. Where the answer leaves a
  // non-basic row off its bound, its values are not the basis's, and a step priced from the one
  // and moved from the other carries rows past bounds that the basis's own values meet. Returns
  // how far `variable`, basic, then misses its bound, 0 where it meets it within the rounding of
  // its value, and through `up` whether it must rise.
  double MoveToBasisValues(Variable variable, bool& up, bool refined = false);

 private:
  // Chains of dual steps (rise_to_meet_bounds.cc).
  // The basic variable, other than the one at `position`, that a move of `move` of the entering
  // variable, of `direction` through the basis, carries furthest past its bound beyond rounding
  // and beyond where it already was, with its miss and whether it must rise; position -1 where
  // none. Given `entering`, the entering variable's own miss of its range counts too, at
  // `position`, which it takes; given a `tolerance`, only a miss beyond that of its bound's size
  // does.
  CarriedMiss WorstMissAlong(int position, const DenseVector& direction, double move,
                             Variable entering = kNone, double tolerance = 0.0,
                             bool across = false) const;

  // The basic variable that misses its bound by the most beyond the rounding of its value, at
  // the values as they are; none where every one meets its bounds so.
  CarriedMiss LargestBasicMiss() const;

  // A step of the dual simplex: the entering variable moves by `move`, the basic ones along
  // `direction`, and the one at `position` leaves at the bound that it missed (its lower one where
  // it had to rise), free to go back into its range. False where the new basis cannot be
  // factorised.
  bool DualPivot(int position, Variable entering, const DenseVector& direction, double move,
                 bool up);

  // Where the basis that a step of the dual simplex leads to cannot be factorised (rows that are
  // multiples of each other but for 4e-10 of an entry of 1e4 leave a pivot of 3e-24 in the
  // scaled basis, though it is not singular), whether the miss that the step carried lies beyond
  // what the move's doubt leaves open, and beyond what the check's tolerance lets pass: the move
  // is known to the rate's doubt, and the entering column's direction through the basis to twice
  // what a correction against its residual, summed nearly exactly, moves it by. A row carried
  // 1.9e10 past its bound of -5600, which only a column of 2e7 a unit meets, is such a miss. Puts
  // back the basis that the step left, `leaving` at `position`, and factorises it again; true
  // where that fails.
  bool CarriedBeyondDoubt(int position, Variable leaving, const Step& step,
                          const DenseVector& direction, double move, const CarriedMiss& carried);

 public:
  // The vertex and its misses (vertex_misses.cc).
  // How far the basis's vertex, with the non-basic variables at the bounds that their statuses
  // say, misses a bound of a basic variable, and whether it must rise to it: the answer's values
  // corrected twice through the basis against the rows' residuals, summed nearly exactly; a miss
  // of 0 where the last correction leaves each bound met within its doubt. The vertex may miss
  // the other side of a row of equal bounds than the point: -200000002 - 1.4e-6 at the point,
  // -200000002 + 7e-13 at the vertex.
  struct BoundMiss {
    double miss = 0.0;
    bool up = false;
  };

  BoundMiss VertexMiss(Variable variable);

  // The same, where the non-basic variables keep the values that the steps so far left them at.
  BoundMiss MissAtTheseValues(Variable variable);

  template <typename PointValue>
  BoundMiss MissThroughResiduals(Variable variable, PointValue point_value);

  // The basic variables whose values, as the basis gives them from the non-basic ones at their
  // bounds, miss their bounds beyond the rounding of their terms: with the answer's values put
  // back within the bounds, postsolve's or the move's, such a miss shows in the answer only as a
  // non-basic row off its bound. Appends each with its miss and whether the value must rise.
  template <typename Append>
  void FindBasisValueMisses(Append append);

  // What the basis's own vertex, the non-basic variables at the bounds that their statuses give
  // them, makes of a basic variable: whether its value there is known more closely than a double
  // of it holds, and if so, how far it misses a bound (0 where it meets them) and which way it
  // must move to meet it.
  struct VertexValue {
    bool known = false;
    double miss = 0.0;
    bool up = false;
    // Whether the answer's value misses the same bound by more, and the miss is the answer's.
    bool from_answer = false;
  };

  // The vertex's misses, by variable: the columns, then the rows; those of non-basic variables
  // are not known. The answer's values, each rounded to a double, hide what the vertex misses
  // by less than their rounding, and may show misses that are only that rounding. Rows that are
  // multiples of each other but for 1e-14 hold a vertex that misses a row of activity 10 by
  // 4e-21, which no double beside 10 holds, and which only a change of basis costing 400 mends.
  // The basic values are solved for the non-basic ones' part of each row, summed nearly exactly,
  // and refined twice against their residual, also summed nearly exactly, as two halves; what the
  // last correction moved them by, twice over, is what they are known to.
  std::vector<VertexValue> VertexMisses();

  // Whether the last VertexMisses() knew the basic variable's value at the vertex to the rounding
  // of a double, within its bounds: no step from the vertex starts from a miss of it.
  bool VertexMeetsBounds(Variable variable) const;

  // The basic values of a vertex, solved for the non-basic variables' part of each row, `rhs`,
  // and refined against their residual, summed nearly exactly, as two halves: each is known where
  // twice what the last correction moved it by is within the rounding of a double of it, or far
  // below what the correction before moved it by, so that the refinement is seen to converge.
  struct RefinedVertex {
    DenseVector high;
    DenseVector low;
    DenseVector doubt;
    std::vector<bool> known;
    // Known to the rounding of a double of it: the value, not only its misses.
    std::vector<bool> exact;

    // How far the basic variable at `position` misses a bound beyond its doubt, where it is known:
    // position -1 where it meets them, or may.
    CarriedMiss MissAt(int position, const Bounds& bounds) const {
      CarriedMiss found;
      if (!known[position]) return found;
      for (const bool lower : {true, false}) {
        const double bound = lower ? bounds.lower : bounds.upper;
        if (!std::isfinite(bound)) continue;
        ExactishSum beyond;
        beyond.Add(high[position]);
        beyond.Add(low[position]);
        beyond.Add(-bound);
        const double past = lower ? -beyond.value() : beyond.value();
        if (past > doubt[position] + beyond.rounding()) found = {position, past, lower};
      }
      return found;
    }
  };

  RefinedVertex SolveForVertex(const std::vector<ExactishSum>& rhs);

  // The vertex of the basis as the steps of the dual simplex left it, its non-basic variables at
  // their values: the basic values become the vertex's, worked out more closely than the steps'
  // own updates hold them, and the basic variable that misses its bound furthest beyond its
  // doubt is the next to leave. Beside a bound of -1e5, a miss of 9e-11 or of 8.7e-11 may decide
  // whether a column that only a cost of 4e7 a unit moves goes past its own bound, which the
  // steps' doubles cannot tell apart. A basic value that the refinement does not know to the
  // rounding of a double keeps the step's own update, and `along`, the miss that the step carried
  // it to, counts where it is one of those: on a basis that a step leaves nearly singular, the
  // refined values may be known only to far more than the miss.
  CarriedMiss WorstMissOfTheVertex(const CarriedMiss& along);

  // The basic values of the vertex of the non-basic variables' values, refined; those known to
  // the rounding of a double become the basic variables' values.
  RefinedVertex RefineTheVertex();

  // How far the answer's objective lies above that of the basis's vertex, in minimising form, as
  // the last VertexMisses() found it: what a rise from the vertex must make up before it lifts the
  // optimum above the answer.
  double answer_above_vertex() const { return answer_above_vertex_; }

  // Whether the vertex of the last VertexMisses() is proven to be a point of the program whose
  // objective lies no more than `allowance` above the answer's: the optimum then lies no higher
  // either. Its values, refined as two halves, leave a residual of each row that is summed nearly
  // exactly, with what that sum may be off by. Where that residual is exactly 0, they are the
  // vertex; otherwise, on a basis of a few rows and where `bound_by_inverse` says so, the whole
  // inverse bounds how far they may lie from it (the residual mapped through it, and what the
  // inverse misses of the basis's). Each value, that far off either way, must lie within its
  // bounds beyond the rounding of its distance to each.
  bool VertexProvenWithin(double allowance, bool bound_by_inverse);

  // Whether the vertex of the last VertexMisses() is proven to be a point of the program, as
  // VertexProvenWithin() proves it with the whole inverse where its residual is not exactly 0,
  // whose objective lies more than `allowance` below the answer's: the answer is then no optimum,
  // though it meets every row and bound, since its values, rounded, lose what the vertex gains
  // (a column of cost 1e7 at 0 where the vertex puts it at 5e-9). Where the inverse bounds the
  // error too loosely for that, the exact vertex may still prove it (ExactVertexProvenBelow()).
  bool VertexProvenBelow(double allowance);

  // After a Factorize() that found the statuses a basis but could not factorise it in doubles,
  // whether its exact vertex is a point below the answer by more than `allowance`, as
  // ExactVertexProvenBelow() proves it: rows that are multiples of each other but for a part in
  // 1e11 of two entries leave a basis of pivots near 1e-17 whose vertex lies 5.6e11 below an
  // answer of -8.0003e16. False on a larger basis, or where the statuses make none.
  bool UnfactorizedVertexProvenBelow(double allowance);

  // The columns' values at the vertex of the last VertexMisses(), each basic one rounded to the
  // nearest double, the others at the values that their statuses give them.
  DenseVector VertexColumnValues() const;

 private:
  // The vertex and its misses (vertex_misses.cc).
  // How far, at the most, each basic value of the exact vertex lies from the refined one, by
  // position, where the refined values leave the residual `left` of each row, off by
  // `left_doubt` at the most. With R the inverse as the solves give it and E = I - R B, where
  // every row of E sums below 1/2 in magnitude, B^-1 = (I - E)^-1 R, and each part of
  // (I - E)^-1 v lies within |v| + |E| |v|max / (1 - |E|) of 0, for v = R times the residual.
  // False where the basis has too many rows, or R is too far off for that.
  bool BoundVertexErrors(const DenseVector& left, const DenseVector& left_doubt, DenseVector& off);

  // Whether the vertex of the last VertexMisses() is proven to be a point of the program (see
  // VertexProvenWithin()), and what the difference of its objective from the answer's may then be
  // off by. With `exact_on_bounds`, a value that lies on a bound within its doubt meets it where
  // the exact vertex does, on a basis of a few rows (ExactVertexMeetsBound): a column that a row
  // 0.1 x2 = 0 holds at 0, on a basis of entries of 1e6, is known only to 6e-35 either way.
  bool VertexProvenAPoint(bool bound_by_inverse, double& objective_doubt,
                          bool exact_on_bounds = false);

  // Whether the exact vertex puts the basic variable at `position` on or within its lower bound
  // (`lower`) or its upper one, by the exact sign of its distance to it: false on a basis of more
  // than a few rows, or where the work is too much.
  bool ExactVertexMeetsBound(int position, bool lower) const;

  // Whether the value that each non-basic variable's status gives it lies within its bounds.
  bool NonbasicValuesWithinBounds() const;

  // Whether the exact vertex, on a basis of a few rows, meets every bound of its basic variables
  // and has an objective more than `allowance` below the answer's, by the exact signs of their
  // distances: rows that are multiples of each other but for a part in 1e12 of an entry make a
  // basis whose inverse, of entries near 1e12, bounds the refined vertex's error by more than the
  // vertex gains, 3.8e8 below an answer of -4.74e12, though it lies on the program's optimum.
  // False on a larger basis, or where the work is too much.
  bool ExactVertexProvenBelow(double allowance) const;

  // The system of `size` equations whose first rows are the basis's, B x_B = r - N x_N, the
  // non-basic values given by their statuses, or where `at_these_values` by the current values;
  // its rows and unknowns past the basis's are left to the caller.
  ExactSystem VertexSystem(int size, bool at_these_values) const;

  // Where the refined vertex puts the basic variable at `position` on a bound within its doubt,
  // or past it where the refinement did not converge, how far the exact vertex lies past that
  // bound at the least, by the exact signs of its value less the bound less trial misses, down to
  // the smallest double: 0 where it meets the bound, or where a basis too large, a miss fainter
  // than that or the work cannot tell. Rows that are multiples of each other but for 1e-15
  // hold a vertex that misses a row of activity -8 by 1.6e-36, beyond what even its value's two
  // halves hold, and which only a change of basis costing 1.25e242 mends. A value that the
  // refinement puts on its bound exactly, with no doubt, is compared too, since its corrections
  // may have fallen below the doubles: where the exact vertex lies past the bound by less than
  // the smallest double, `below_the_doubles` is set and the miss given is that double (8e-329 past
  // a bound of 0, beside values of 2.4e-299, which only a change of basis costing 0.75 mends).
  // With `at_these_values`, the non-basic variables keep the values that the steps of the dual
  // simplex left them at, as in RefineTheVertex().
  CarriedMiss ExactMissWithinDoubt(int position, const RefinedVertex& vertex,
                                   bool& below_the_doubles, bool at_these_values = false) const;

  // The vertex's system B x = rhs for the basic values, with one more unknown: the value at
  // `position` less `bound` less `shift`.
  ExactSystem VertexBoundSystem(int position, double bound, double shift,
                                bool at_these_values) const;

  // Whether `high` + `low`, moved by up to `off` either way, lies within `bounds`: its distance
  // to each, summed nearly exactly, exceeds `off` and that sum's rounding, or all three are 0.
  static bool WithinBoundsBy(const Bounds& bounds, double high, double low, double off);
  // The same of one bound, the lower one where `lower` says so; an endless one is met.
  static bool WithinBoundBy(double bound, bool lower, double high, double low, double off);

 private:
  const DoubtfulRates doubtful_rates_;
  // Whether rows of the inverse are refined to double-doubles before any rate is weighed, for
  // RiseThroughDoubtfulRates(), and what its check of the basis's prices found.
  bool precise_rates_ = false;
  // Whether rates that double-doubles leave within their doubt are taken by their exact signs:
  // only where no other rate gives a step, so that the rise never falls below what it was.
  bool exact_rates_in_doubt_ = false;
  std::optional<double> gain_of_infeasible_prices_;
  bool miss_undecided_ = false;
  bool vertex_missed_below_the_doubles_ = false;
  // What the answer's objective lies above its basis's vertex's, as VertexMisses() found it.
  double answer_above_vertex_ = 0.0;
  // What that difference may be off by, and the vertex as VertexMisses() refined it: the
  // non-basic part of each row, and the basic values' two halves, by position.
  double answer_above_vertex_rounding_ = 0.0;
  std::vector<ExactishSum> vertex_rhs_;
  DenseVector vertex_high_;
  DenseVector vertex_low_;
  std::vector<bool> vertex_meets_bounds_;  // By variable: the columns, then the rows.
  // The misses of the last VertexMisses() that only the exact vertex showed, or showed in place
  // of one within the last place of the refined value, by variable, until the basis changes: the
  // refined vertex of a miss's rise through doubtful rates shows none, or that rounding.
  std::vector<BoundMiss> exact_vertex_misses_;
  const LinearProgram& lp_;
  const double tolerance_;  // Of the check: how far a point may miss a bound, relative to it.
  const double allowance_;  // How far the claimed optimum's objective may lie from the optimum.
  const SolutionRecord& solution_;
  // The answer's values, as the steps of FindBasisGain() move them.
  DenseVector column_values_;
  DenseVector row_values_;
  DenseVector cost_shifts_;  // By column, then by row; empty while nothing is shifted.
  std::vector<Variable> heads_;
  SparseMatrix basis_;
  LuFactorization lu_;
  DenseVector row_scales_;
  DenseVector column_scales_;  // By position in the basis.
  DenseVector prices_;
  // The scaled prices that the last factorisation afresh solved for to try its scaling, which
  // ComputePrices() takes in place of solving for them again; empty where there are none.
  DenseVector fresh_scaled_prices_;
  // By row: how far each price may lie from the basis's own (see PriceDoubt); empty until asked.
  DenseVector price_doubts_;
  // Directions priced, at these prices, for prices within that doubt alone.
  int doubtful_directions_priced_ = 0;
  // Rows whose price, scaled back, fell below the smallest normal double, and that price's sign.
  std::vector<bool> prices_underflowed_;
  DenseVector underflowed_signs_;
  DenseVector rhs_;
  DenseVector basic_values_;  // By position in the basis.
  IndexedVector direction_;   // Of the last step, by position in the basis.
  // The last direction that PriceAlongDirection() took, as solved and its correction, by
  // position, in the scaled basis's units.
  DenseVector refined_high_;
  DenseVector refined_low_;
  DenseVector refined_column_;  // The variable's column, lifted as its direction was.
  double largest_price_ = 0.0;
  std::vector<bool> basic_rows_;
  std::vector<bool> basic_columns_;
  std::vector<Directions> free_to_;  // Columns, then rows.
  int directions_priced_ = 0;
  // Whether a step of a gain within rounding led to this basis.
  bool followed_rounding_ = false;
  bool pass_faint_parts_ = false;
  bool took_faint_step_ = false;
  bool stepped_past_the_doubles_ = false;
  bool left_directions_unpriced_ = false;
  // The rate of RateSystem() modulo the prime, for RateMayDifferFromZero(), of the bases that it
  // met: each by its heads and basic costs, the last met last. Copies of a pricing share them, so
  // that a look from the same basis finds what another worked out.
  struct ModularRateOfBasis {
    uint64_t key;
    std::vector<Variable> heads;
    DenseVector head_costs;
    ModularUnknown rate;
  };
  std::shared_ptr<std::vector<ModularRateOfBasis>> modular_rates_ =
      std::make_shared<std::vector<ModularRateOfBasis>>();
  // What FactorizeScaledBasis() made of the bases that the pricings of the answer met, shared by
  // them all (CheckedSolution::factorized_bases()).
  std::shared_ptr<std::vector<FactorizedBasis>> factorized_bases_;
  // The directions that PriceAlongDirection() priced at the basis of KeepDirectionPrices(), with
  // what it left of each; null where none are kept. Whether this pricing is still at that basis,
  // with the factorisation that it had there.
  struct PricedDirection {
    Variable variable;
    RateAlongDirection rate;
    DenseVector high;
    DenseVector low;
    DenseVector column;
    // Its doubt, once WeighAgainstResidual() has weighed it.
    std::optional<double> weighed_doubt;
  };
  struct KeptDirections {
    std::vector<PricedDirection> priced;
    size_t doubles = 0;  // Held by the vectors of `priced`.
  };
  std::shared_ptr<KeptDirections> kept_directions_;
  bool at_kept_basis_ = false;
  // The kept direction that the last PriceAlongDirection() took or kept, or -1.
  int kept_direction_ = -1;
};

// The accessors that the looks at the basis call in their inner loops, inline for them all.

inline bool BasisPricing::IsBasic(Variable variable) const {
  return (variable.is_row ? basic_rows_ : basic_columns_)[variable.index];
}

inline int BasisPricing::PositionOf(Variable variable) const {
  for (int position = 0; position < Size(heads_); ++position) {
    if (heads_[position].is_row == variable.is_row && heads_[position].index == variable.index)
      return position;
  }
  return -1;
}

inline DenseVector BasisPricing::UnitAt(int position) const {
  DenseVector unit(lp_.num_rows(), 0.0);
  unit[position] = 1.0;
  return unit;
}

inline void BasisPricing::AddScaledProduct(ExactishSum& sum, double a, double scale, double b) {
  if ((std::abs(a) >= 1.0) == (scale <= 1.0)) {
    sum.AddProduct(a * scale, b);
  } else {
    sum.AddProduct(a, scale * b);
  }
}

inline double BasisPricing::ScaledProduct(double a, double scale, double b) {
  return (std::abs(a) >= 1.0) == (scale <= 1.0) ? (a * scale) * b : a * (scale * b);
}

inline BasisPricing::Directions& BasisPricing::FreeTo(Variable variable) {
  return free_to_[variable.is_row ? lp_.num_cols() + variable.index : variable.index];
}

inline double BasisPricing::Room(Variable variable, bool rising) const {
  const Bounds bounds = BoundsOf(variable);
  if (bounds.IsFixed()) return 0.0;
  const double value = ValueOf(variable);
  return std::max(0.0, rising ? bounds.upper - value : value - bounds.lower);
}

inline ColumnEntries BasisPricing::ColumnOf(Variable variable) const {
  return variable.is_row ? ColumnEntries(variable.index)
                         : ColumnEntries(lp_.Column(variable.index));
}

inline double BasisPricing::CostOf(Variable variable) const {
  const double cost = variable.is_row ? 0.0 : lp_.MinimizationCost(variable.index);
  if (cost_shifts_.empty()) return cost;
  return cost + cost_shifts_[variable.is_row ? lp_.num_cols() + variable.index : variable.index];
}

inline Bounds BasisPricing::BoundsOf(Variable variable) const {
  return variable.is_row ? lp_.ConstraintBounds(variable.index)
                         : lp_.VariableBounds(variable.index);
}

inline double BasisPricing::ValueOf(Variable variable) const {
  return variable.is_row ? row_values_[variable.index] : column_values_[variable.index];
}

inline void BasisPricing::SetValue(Variable variable, double value) {
  (variable.is_row ? row_values_ : column_values_)[variable.index] = value;
}

inline double BasisPricing::Price(Variable variable) const {
  double price = CostOf(variable);
  for (const auto [row, a] : ColumnOf(variable)) price -= a * prices_[row];
  return price;
}

template <typename Append>
void BasisPricing::FindBasisValueMisses(Append append) {
  ComputeBasicValues();
  // Each miss weighed costs a solve: only the largest few of those beyond the rounding of the
  // value itself.
  const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
  std::vector<std::pair<double, int>> misses;
  for (int position = 0; position < Size(heads_); ++position) {
    const Bounds bounds = BoundsOf(heads_[position]);
    const double value = basic_values_[position];
    const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
    const double miss = bounds.Violation(value);
    if (miss > rounding * std::max(std::abs(value), std::abs(bound))) {
      misses.push_back({miss, position});
    }
  }
  std::sort(misses.rbegin(), misses.rend());
  if (Size(misses) > kMostMissesPriced) misses.resize(kMostMissesPriced);
  for (const auto& [miss, position] : misses) {
    DenseVector inverse_row(lp_.num_rows(), 0.0);
    inverse_row[position] = 1.0;
    lu_.SolveLeft(inverse_row);
    double terms = 0.0;
    for (int row = 0; row < lp_.num_rows(); ++row) {
      terms += std::abs(column_scales_[position] * row_scales_[row] * inverse_row[row] * rhs_[row]);
    }
    if (miss > rounding * terms) {
      const double value = basic_values_[position];
      append(heads_[position], miss, value < BoundsOf(heads_[position]).lower);
    }
  }
}

}  // namespace optimization::trelp::basis_check
