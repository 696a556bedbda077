#include "pictor/lp/driver/basis_gain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/data/sparse_matrix.h"
#include "pictor/lp/factor/lu_factorization.h"

namespace optimization::trelp {
namespace {

constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
constexpr int kMostMissesPriced = 16;
constexpr int kMostDirectionsPriced = 16;
// The misses whose dual simplex is followed past its first step, and how many steps it takes.
constexpr int kMostMissesFollowed = 4;
constexpr int kMostDualSteps = 16;
// The most rows of a basis that the dual steps go on through every miss on: each step past the
// misses that the first one carries costs a factorisation, which on the stabiliser's camera paths
// of 30 frames and more takes longer than the solve's own pivots.
constexpr int kMostRowsToGoOn = 512;
// How many times its correction a rate from a refined row of the inverse must be, to count.
constexpr double kRefinedRateShare = 1e3;
// How many times the basis's vertex is refined against its residual.
constexpr int kVertexRefinements = 2;
// The most rows of a basis whose inverse, worked out whole, bounds how far its refined vertex may
// lie from the exact one: each row costs a solve and a pass over the basis.
constexpr int kMostRowsOfABoundedInverse = 64;
// A vertex's value whose last correction is this far below the one before converges, and is known
// to twice that last correction.
constexpr double kVertexContraction = 1e-4;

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

class BasisPricing {
 public:
  explicit BasisPricing(const CheckedSolution& checked,
                        DoubtfulRates doubtful_rates = DoubtfulRates::kLeftOut)
      : doubtful_rates_(doubtful_rates),
        lp_(checked.program()),
        solution_(checked.solution()),
        column_values_(checked.solution().primal_values),
        row_values_(checked.activities()) {}

  // False when the statuses make no basis, or one that cannot be factorised.
  bool Factorize() {
    if (!FindBasis()) return false;
    lu_.ApplyParameters(TrelpParameters());
    if (!FactorizeScaledBasis()) return false;
    ComputePrices();
    return true;
  }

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
  };
  Gain GainOf(Variable variable, double allowance) {
    // A row's own reduced cost is its price, whose sign the scaled solve keeps where its value
    // falls below the doubles: it gains, or not, by that sign, at a rate too small for any double.
    if (variable.is_row && prices_underflowed_[variable.index]) {
      return GainAt(variable,
                    underflowed_signs_[variable.index] * std::numeric_limits<double>::denorm_min(),
                    allowance);
    }
    const double price = Price(variable);
    const double underflow = UnderflowDoubt(variable);
    if (underflow > 0.0 && std::abs(price) <= underflow && EndlessEitherWay(variable)) {
      return {Gain::kUndecided, price};
    }
    // Where the prices cannot tell the reduced cost from rounding, the costs along the
    // variable's direction may still show it: the basic costs that the direction meets may be
    // far smaller than the largest price. Each look costs a solve with the basis, so only a few
    // variables of endless range have it.
    if (std::abs(price) <= Rounding(variable)) {
      const Bounds bounds = BoundsOf(variable);
      const bool within_range = bounds.HasLower() && bounds.HasUpper();
      if (within_range && !(Rounding(variable) * (bounds.upper - bounds.lower) > allowance)) {
        return {};
      }
      if (directions_priced_ == kMostDirectionsPriced) return {};
      ++directions_priced_;
      RateAlongDirection rate = PriceAlongDirection(variable);
      if (rate.IsCoarselyDecided()) {
        const Gain gain = GainAt(variable, rate.Value(), allowance);
        return followed_rounding_ ? RayOnTheCorrectedDirection(variable, gain, rate.lift, allowance)
                                  : gain;
      }
      // Over the variable's own range, which a rate within the prices' rounding may turn into a
      // gain beyond the allowance (1e235 over 5e-15), the step is as long as that range; a step
      // that a basic variable's bound ends sooner is left as above.
      if (within_range) {
        WeighAgainstResidual(rate);
        if (!rate.IsDecided()) return {};
        const Gain gain = GainAt(variable, rate.Value(), allowance);
        return gain.stopping_position < 0 ? gain : Gain{};
      }
      WeighAgainstResidual(rate);
      if (!rate.IsDecided()) return {};
      return GainAlongCorrectedDirection(variable, rate, allowance);
    }
    const Gain gain = GainAt(variable, price, allowance);
    if (!gain.ray || directions_priced_ == kMostDirectionsPriced) return gain;
    // A ray is taken on its rate along its direction, where that is known more closely than the
    // price: the prices' rounding grows with the basis's condition, and a price of -1.3e-15 may be
    // all rounding on an endless face of optima.
    ++directions_priced_;
    RateAlongDirection rate = PriceAlongDirection(variable);
    WeighAgainstResidual(rate);
    if (!(rate.Doubt() < std::abs(price))) return gain;
    if (!rate.IsDecided()) return {};
    if ((rate.value < 0.0) == gain.rising) {
      return followed_rounding_ ? RayOnTheCorrectedDirection(variable, gain, rate.lift, allowance)
                                : gain;
    }
    return GainAt(variable, rate.Value(), allowance);
  }

  // A ray that the direction as solved shows holds where the corrected direction of the last
  // PriceAlongDirection() shows one too, or meets a bound only past the doubles. Where it meets
  // one sooner, parts of 1e-16 that the solve left out carry a basic variable to its bound, and
  // the step gains its price times the corrected length (LongStepGain). Asked only past a step
  // that a gain within rounding took: at the answer's own basis, and past steps of gains beyond
  // rounding, a ray of the direction as solved is taken as it is, since beside rows that are
  // nearly multiples of each other the corrected direction may itself be rounding.
  Gain RayOnTheCorrectedDirection(Variable variable, const Gain& gain, int lift,
                                  double allowance) const {
    if (!gain.ray || !DirectionMeetsABound(gain.rising)) return gain;
    const double length = CorrectedStepLength(variable, gain.rising, lift);
    if (!std::isfinite(length)) return gain;
    return LongStepGain(gain.price, gain.rising, length, allowance);
  }

  // The gain of a step of the corrected direction's length, where it is beyond the allowance.
  Gain LongStepGain(double price, bool rising, double length, double allowance) const {
    if (!std::isfinite(length) || !(std::abs(price) * length > allowance)) return {};
    return {Gain::kBeyondAllowance, price, rising, length};
  }

  // The basic variable at a position of the basis.
  Variable HeadAt(int position) const { return heads_[position]; }

  bool IsBasic(Variable variable) const {
    return (variable.is_row ? basic_rows_ : basic_columns_)[variable.index];
  }

  // Takes the step of `gain` with `variable` entering: the basic variable that ends it leaves at
  // the bound that it meets, and the basis is factorised and priced again, with a new allowance
  // of directions to price past a step of a gain within rounding. Where the new basis cannot be
  // factorised, the basis and values are put back as they were: false, and `restored` says
  // whether that basis is factorised again.
  bool Pivot(Variable variable, const Gain& gain, bool* restored) {
    const std::vector<Variable> heads = heads_;
    const std::vector<bool> basic_columns = basic_columns_;
    const DenseVector column_values = column_values_;
    const DenseVector row_values = row_values_;
    const int directions_priced = directions_priced_;
    if (TakeStep(variable, gain)) {
      if (gain.within_rounding) {
        directions_priced_ = 0;
        followed_rounding_ = true;
      }
      return true;
    }
    heads_ = heads;
    basic_columns_ = basic_columns;
    column_values_ = column_values;
    row_values_ = row_values;
    directions_priced_ = directions_priced;
    *restored = FactorizeScaledBasis();
    if (*restored) ComputePrices();
    return false;
  }

  // The step of Pivot(); false where the new basis cannot be factorised.
  bool TakeStep(Variable variable, const Gain& gain) {
    // Again, for the direction of the step.
    LongestStep(variable, gain.rising, Room(variable, gain.rising));
    const double move = gain.rising ? gain.step : -gain.step;
    SetValue(variable, ValueOf(variable) + move);
    for (const int position : direction_.non_zeros) {
      const double part = direction_[position] * column_scales_[position];
      SetValue(heads_[position], ValueOf(heads_[position]) - part * move);
    }
    const Variable leaving = heads_[gain.stopping_position];
    const Bounds bounds = BoundsOf(leaving);
    const double part = direction_[gain.stopping_position] * column_scales_[gain.stopping_position];
    // It falls, to its lower bound, where the step moves it against the direction.
    const bool falls = gain.rising ? part > 0.0 : part < 0.0;
    SetValue(leaving, falls ? bounds.lower : bounds.upper);
    if (!leaving.is_row) basic_columns_[leaving.index] = false;
    if (!variable.is_row) basic_columns_[variable.index] = true;
    heads_[gain.stopping_position] = variable;
    if (!FactorizeScaledBasis()) return false;
    ComputePrices();
    return true;
  }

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
                         bool* carries_past_bounds = nullptr) {
    if (carries_past_bounds != nullptr) *carries_past_bounds = false;
    const int position = PositionOf(variable);
    if (position < 0) return 0.0;
    InverseRowEntries inverse_row = InverseRow(position);
    std::vector<Step> steps;
    ForEachStep(inverse_row, up, kNone, {false, false}, kNone,
                [&](const Step& step) { steps.push_back(step); });
    Step cheapest;
    for (const Step& step : steps) {
      if (Cheaper(step, cheapest)) cheapest = step;
    }
    if (cheapest.entering.index < 0) return RiseThroughDoubtfulRates(variable);
    if (carries_past_bounds != nullptr) {
      const DenseVector direction = InverseTimes(cheapest.entering);
      const double move = (cheapest.rising ? 1.0 : -1.0) * miss / std::abs(cheapest.rate);
      *carries_past_bounds =
          WorstMissAlong(position, direction, move, cheapest.entering, 0.0, true).position >= 0;
    }
    if (cheapest.price > 0.0) return RiseAcrossRanges(steps, miss, position, up);
    // A free step through a rate in doubt moves the basic values by a length that nothing sets.
    if ((doubtful_rates_ == DoubtfulRates::kAtTheirLeast || precise_rates_) &&
        std::abs(cheapest.rate) <= cheapest.rate_doubt) {
      return 0.0;
    }
    // A step for nothing through a variable whose range makes up only part of the miss is the
    // first of a long step, like any other.
    if (MakesUpOnlyPart(cheapest, miss)) {
      return RiseAcrossRanges(steps, miss, position, up);
    }
    return RiseAfterDegenerateStep(position, inverse_row, miss, cheapest);
  }

  // Where no rate beyond its doubt can move a basic variable back to its bound, the point's miss
  // may be only the rounding of its values about a vertex that meets the bound: 1 - 2 x0 - x1 at
  // x0 = -2/3 and x1 = 1/3, each rounded. Where the basis's own vertex misses it too, beyond
  // what the solves leave in doubt, the rates are worked out again to about twice the digits of
  // a double, rates that cancel to 0 included: two rows that are multiples but for 4e-17 of their
  // entries may leave no other way to meet a miss of 1e-12 than a step of 1e18 a unit, through a
  // rate that doubles round to 0. A miss that no rate meets even then is one of a program that
  // only the tolerance makes feasible: 0, as where the vertex meets the bound, or may.
  //
  // Such a step bounds the optimum only where the basis's prices are feasible: to double-doubles,
  // a reduced cost of -9e-16 of a free column off the basis, which rounding hides, leaves no bound
  // at all, and one of a column with a range, as much less as it gains across that range.
  double RiseThroughDoubtfulRates(Variable variable) {
    if (precise_rates_ || doubtful_rates_ == DoubtfulRates::kAtTheirLeast) return 0.0;
    const BoundMiss vertex = VertexMiss(variable);
    if (!(vertex.miss > 0.0)) return 0.0;
    if (!gain_of_infeasible_prices_.has_value()) {
      gain_of_infeasible_prices_ = GainOfInfeasiblePrices();
    }
    if (!(*gain_of_infeasible_prices_ < kInfinity)) return 0.0;
    precise_rates_ = true;
    const double rise = RiseToMeetBound(variable, vertex.miss, vertex.up);
    precise_rates_ = false;
    return std::max(0.0, rise - *gain_of_infeasible_prices_);
  }

  // What the reduced costs of the wrong sign, beyond their doubt, of the basis's prices refined
  // to double-doubles gain across the ranges of their variables: infinite where one of them has
  // no bound the way that it gains.
  double GainOfInfeasiblePrices() {
    DenseVector costs(lp_.num_rows(), 0.0);
    for (int position = 0; position < Size(heads_); ++position) {
      costs[position] = CostOf(heads_[position]);
    }
    const auto residuals_of = [&](const DenseVector& high, const DenseVector& low) {
      DenseVector residuals(lp_.num_rows(), 0.0);
      for (int at = 0; at < Size(heads_); ++at) {
        ExactishSum residual;
        residual.Add(costs[at]);
        for (const auto [row, a] : ColumnOf(heads_[at])) {
          residual.AddProduct(-a, high[row]);
          residual.AddProduct(-a, low[row]);
        }
        residuals[at] = residual.value();
      }
      return residuals;
    };
    DenseVector high = LeftSolve(costs);
    DenseVector low(lp_.num_rows(), 0.0);
    const DenseVector correction = LeftSolve(residuals_of(high, low));
    for (int row = 0; row < lp_.num_rows(); ++row) {
      low[row] = AddKeepingRounding(high[row], correction[row]);
    }
    const DenseVector last = LeftSolve(residuals_of(high, low));
    DenseVector doubts(lp_.num_rows(), 0.0);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      low[row] += last[row];
      doubts[row] = std::abs(last[row]) + kUnitRoundoff * std::abs(low[row]);
    }
    // A basic row's price is 0 exactly.
    for (const Variable head : heads_) {
      if (!head.is_row) continue;
      high[head.index] = low[head.index] = doubts[head.index] = 0.0;
    }
    double gain = 0.0;
    const auto weigh = [&](Variable variable) {
      if (IsBasic(variable)) return;
      const Directions free_to = FreeTo(variable);
      if (!free_to.rise && !free_to.fall) return;
      ExactishSum price;
      price.Add(CostOf(variable));
      double doubt = 0.0;
      for (const auto [row, a] : ColumnOf(variable)) {
        price.AddProduct(-a, high[row]);
        price.AddProduct(-a, low[row]);
        doubt += std::abs(a) * doubts[row];
      }
      doubt = kRefinedRateShare * doubt + price.doubt() + price.rounding();
      const double reduced_cost = price.value();
      const bool rising = reduced_cost < 0.0;
      if (!(std::abs(reduced_cost) > doubt) || (rising ? !free_to.rise : !free_to.fall)) return;
      gain += std::abs(reduced_cost) * Room(variable, rising);
    };
    for (int col = 0; col < lp_.num_cols(); ++col) weigh({false, col});
    for (int row = 0; row < lp_.num_rows(); ++row) weigh({true, row});
    return std::isnan(gain) ? kInfinity : gain;
  }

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
  BoundMiss VertexMiss(Variable variable) {
    return MissThroughResiduals(
        variable, [&](Variable of) { return IsBasic(of) ? ValueOf(of) : NonbasicValueOf(of); });
  }

  // The same, where the non-basic variables keep the values that the steps so far left them at.
  BoundMiss MissAtTheseValues(Variable variable) {
    return MissThroughResiduals(variable, [&](Variable of) { return ValueOf(of); });
  }

  template <typename PointValue>
  BoundMiss MissThroughResiduals(Variable variable, PointValue point_value) {
    const int position = PositionOf(variable);
    if (position < 0) return {};
    // Minus what each row of A x - r = 0 leaves at the point.
    std::vector<ExactishSum> residuals(lp_.num_rows());
    for (int col = 0; col < lp_.num_cols(); ++col) {
      const double value = point_value({false, col});
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) residuals[row].AddProduct(-a, value);
    }
    for (int row = 0; row < lp_.num_rows(); ++row) residuals[row].Add(point_value({true, row}));
    const auto residual_values = [&]() {
      DenseVector values(lp_.num_rows(), 0.0);
      for (int row = 0; row < lp_.num_rows(); ++row) values[row] = residuals[row].value();
      return values;
    };
    const DenseVector first = InverseTimesResidual(residual_values());
    for (int at = 0; at < Size(heads_); ++at) {
      for (const auto [row, a] : ColumnOf(heads_[at])) residuals[row].AddProduct(-a, first[at]);
    }
    const DenseVector second = InverseTimesResidual(residual_values());
    const Bounds bounds = BoundsOf(variable);
    for (const bool up : {true, false}) {
      const double bound = up ? bounds.lower : bounds.upper;
      if (!std::isfinite(bound)) continue;
      ExactishSum past;
      past.Add(up ? bound : -bound);
      past.Add(up ? -ValueOf(variable) : ValueOf(variable));
      past.Add(up ? -first[position] : first[position]);
      past.Add(up ? -second[position] : second[position]);
      if (!std::isfinite(past.value())) return {};
      // The second correction stands for how far the first was off; the one after it, unknown,
      // is taken to be no larger.
      const double doubt = 2.0 * std::abs(second[position]) + past.doubt() + past.rounding();
      if (past.value() > doubt) return {past.value(), up};
    }
    return {};
  }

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
  double RiseAlongDualSteps(Variable variable, double miss, bool up, double tolerance = 0.0,
                            bool go_on = false, bool from_vertex = false) {
    int position = PositionOf(variable);
    double rise = 0.0;
    double shifted_away = 0.0;
    // The most that the steps so far prove: a later shift of a cost takes nothing from them.
    double best = 0.0;
    // Whether the steps went on past the misses that the first one carried.
    bool went_on = false;
    for (int steps = 0; steps < kMostDualSteps && position >= 0; ++steps) {
      InverseRowEntries inverse_row = InverseRow(position);
      std::vector<Step> all_steps;
      Step step;
      bool priced_feasibly = true;
      const auto choose = [&](InverseRowEntries& row) {
        all_steps.clear();
        ForEachStep(row, up, kNone, {false, false}, kNone,
                    [&](const Step& each) { all_steps.push_back(each); });
        step = Step();
        priced_feasibly = true;
        for (const Step& each : all_steps) {
          if (Cheaper(each, step)) step = each;
          priced_feasibly &= each.priced_feasibly;
        }
      };
      choose(inverse_row);
      bool through_doubt = false;
      if (step.entering.index < 0 && from_vertex) {
        precise_rates_ = true;
        InverseRowEntries precise_row = InverseRow(position);
        choose(precise_row);
        precise_rates_ = false;
        through_doubt = step.entering.index >= 0 && std::abs(step.rate) <= step.rate_doubt;
      }
      if (step.entering.index < 0) break;
      // Where the entering variable's range makes up only part of the miss, the step is a long
      // one, which the prices of this basis price on: the basis that the step leads to may hold
      // the rest only through a pivot that doubles cannot solve with.
      if (priced_feasibly && MakesUpOnlyPart(step, miss)) {
        best =
            std::max(best, rise + RiseAcrossRanges(all_steps, miss, position, up) - shifted_away);
      }
      rise += CostOfMove(step, miss);
      best = std::max(best, rise - shifted_away);
      if (through_doubt) break;
      // A step through a price of the wrong sign, taken as 0, would leave prices past it that
      // are not feasible, by as much as that price over the step's rate: no bound follows from
      // them. Unless the variable has a bound either way: then its cost moves by that price, to
      // make it 0, which moves the program's optimum and the dual objective that the rise counts
      // from by no more than the price times the variable's largest value each. A row's miss that
      // a column of price -1e-13 within the range of 8e-8 repairs may push another row past its
      // bound by 0.1, which only a column of cost 1e7 meets.
      if (!step.priced_feasibly) {
        const Bounds bounds = BoundsOf(step.entering);
        const double largest = std::max(std::abs(bounds.lower), std::abs(bounds.upper));
        if (!std::isfinite(largest)) break;
        const double price = Price(step.entering);
        ShiftCost(step.entering, -price);
        shifted_away += 2.0 * std::abs(price) * largest;
      }
      const DenseVector direction = InverseTimes(step.entering);
      const double move = (step.rising ? 1.0 : -1.0) * miss / std::abs(step.rate);
      CarriedMiss next = WorstMissAlong(position, direction, move, step.entering, tolerance, true);
      if (!DualPivot(position, step.entering, direction, move, up)) break;
      if (from_vertex) next = WorstMissOfTheVertex(next);
      position = next.position;
      miss = next.miss;
      up = next.up;
      // A miss across the other bound may be no more than the rounding of the value, worked out
      // by a solve: a row of 3.6e11 carried a unit in its last place across. It is priced as the
      // new basis's residuals, summed nearly exactly, give it; so is every miss carried once the
      // steps went on past the first one's, through values that many steps have moved.
      if (position >= 0 && (next.crossed || went_on)) {
        const BoundMiss exact = MissAtTheseValues(HeadAt(position));
        if (!(exact.miss > 0.0) || exact.up != up) break;
        miss = exact.miss;
      }
      // From the basis's own values, every miss is one that the optimum must meet: once the
      // steps carry none past a bound, the dual simplex goes on with the largest miss left. Many
      // rows missed by 1e-9 each, at prices of 1e3, may together lie as far from the optimum as
      // none of them alone. The values that the steps carried are known only to the rounding of
      // each change: the miss counts as their residuals, summed nearly exactly, give it.
      if (position < 0 && go_on && lp_.num_rows() <= kMostRowsToGoOn) {
        const CarriedMiss left = LargestBasicMiss();
        if (left.position < 0) break;
        const BoundMiss exact = MissAtTheseValues(HeadAt(left.position));
        if (!(exact.miss > 0.0) || exact.up != left.up) break;
        position = left.position;
        miss = exact.miss;
        up = left.up;
        went_on = true;
      }
    }
    return best;
  }

  void ShiftCost(Variable variable, double shift) {
    if (cost_shifts_.empty()) cost_shifts_.assign(lp_.num_cols() + lp_.num_rows(), 0.0);
    cost_shifts_[variable.is_row ? lp_.num_cols() + variable.index : variable.index] += shift;
  }

  // Puts every variable at the value that the basis gives it: the non-basic ones at the bounds
  // that their statuses name, the basic ones solved for from those. Where the answer leaves a
  // non-basic row off its bound, its values are not the basis's, and a step priced from the one
  // and moved from the other carries rows past bounds that the basis's own values meet. Returns
  // how far `variable`, basic, then misses its bound, 0 where it meets it within the rounding of
  // its value, and through `up` whether it must rise.
  double MoveToBasisValues(Variable variable, bool& up, bool refined = false) {
    ComputeBasicValues();
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (!basic_columns_[col]) SetValue({false, col}, NonbasicValueOf({false, col}));
    }
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (!basic_rows_[row]) SetValue({true, row}, NonbasicValueOf({true, row}));
    }
    for (int position = 0; position < Size(heads_); ++position) {
      SetValue(heads_[position], basic_values_[position]);
    }
    const int position = PositionOf(variable);
    if (position < 0) return 0.0;
    const Bounds bounds = BoundsOf(variable);
    if (refined) {
      const RefinedVertex vertex = RefineTheVertex();
      if (vertex.exact[position]) {
        const CarriedMiss miss = vertex.MissAt(position, bounds);
        up = miss.up;
        return miss.miss;
      }
    }
    const double value = ValueOf(variable);
    const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
    const double miss = bounds.Violation(value);
    const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
    if (!(miss > rounding * std::max(std::abs(value), std::abs(bound)))) return 0.0;
    up = value < bounds.lower;
    return miss;
  }

  // The basic variables whose values, as the basis gives them from the non-basic ones at their
  // bounds, miss their bounds beyond the rounding of their terms: with the answer's values put
  // back within the bounds, postsolve's or the move's, such a miss shows in the answer only as a
  // non-basic row off its bound. Appends each with its miss and whether the value must rise.
  template <typename Append>
  void FindBasisValueMisses(Append append) {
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
        terms +=
            std::abs(column_scales_[position] * row_scales_[row] * inverse_row[row] * rhs_[row]);
      }
      if (miss > rounding * terms) {
        const double value = basic_values_[position];
        append(heads_[position], miss, value < BoundsOf(heads_[position]).lower);
      }
    }
  }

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
  std::vector<VertexValue> VertexMisses() {
    const int num_rows = lp_.num_rows();
    std::vector<VertexValue> found(lp_.num_cols() + num_rows);
    std::vector<ExactishSum> rhs(num_rows);
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (solution_.variable_statuses[col] == VariableStatus::BASIC) continue;
      const double value = NonbasicValueOf({false, col});
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) rhs[row].AddProduct(-a, value);
    }
    for (int row = 0; row < num_rows; ++row) {
      if (solution_.constraint_statuses[row] != ConstraintStatus::BASIC) {
        rhs[row].Add(NonbasicValueOf({true, row}));
      }
    }
    const RefinedVertex vertex = SolveForVertex(rhs);
    // The answer's objective less the vertex's, in minimising form: the prices of the basis meet
    // the vertex's objective, from which a step of the dual simplex rises.
    ExactishSum excess;
    for (int col = 0; col < lp_.num_cols(); ++col) {
      const double cost = lp_.MinimizationCost(col);
      if (cost == 0.0) continue;
      excess.AddProduct(cost, solution_.primal_values[col]);
      if (solution_.variable_statuses[col] != VariableStatus::BASIC) {
        excess.AddProduct(-cost, NonbasicValueOf({false, col}));
      }
    }
    for (int position = 0; position < num_rows; ++position) {
      const double cost = CostOf(heads_[position]);
      if (cost == 0.0) continue;
      excess.AddProduct(-cost, vertex.high[position]);
      excess.AddProduct(-cost, vertex.low[position]);
    }
    answer_above_vertex_ = excess.value();
    answer_above_vertex_rounding_ = excess.rounding() + excess.doubt();
    vertex_rhs_ = std::move(rhs);
    vertex_high_ = vertex.high;
    vertex_low_ = vertex.low;
    vertex_meets_bounds_.assign(lp_.num_cols() + num_rows, false);
    for (int position = 0; position < num_rows; ++position) {
      const Variable head = heads_[position];
      const int slot = head.is_row ? lp_.num_cols() + head.index : head.index;
      VertexValue& value = found[slot];
      value.known = vertex.known[position];
      const CarriedMiss miss = vertex.MissAt(position, BoundsOf(head));
      if (miss.position >= 0) value = {true, miss.miss, miss.up};
      vertex_meets_bounds_[slot] = vertex.exact[position] && miss.position < 0;
    }
    return found;
  }

  // Whether the last VertexMisses() knew the basic variable's value at the vertex to the rounding
  // of a double, within its bounds: no step from the vertex starts from a miss of it.
  bool VertexMeetsBounds(Variable variable) const {
    const int slot = variable.is_row ? lp_.num_cols() + variable.index : variable.index;
    return slot < Size(vertex_meets_bounds_) && vertex_meets_bounds_[slot];
  }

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
  RefinedVertex SolveForVertex(const std::vector<ExactishSum>& rhs) {
    const int num_rows = lp_.num_rows();
    RefinedVertex vertex;
    DenseVector& high = vertex.high;
    DenseVector& low = vertex.low;
    high.assign(num_rows, 0.0);
    for (int row = 0; row < num_rows; ++row) high[row] = rhs[row].value();
    high = InverseTimes(std::move(high));
    low.assign(num_rows, 0.0);
    DenseVector correction;
    DenseVector previous_correction;
    for (int pass = 0; pass < kVertexRefinements; ++pass) {
      previous_correction = correction;
      std::vector<ExactishSum> residual = rhs;
      for (int position = 0; position < num_rows; ++position) {
        for (const auto [row, b] : ColumnOf(heads_[position])) {
          if (high[position] != 0.0) residual[row].AddProduct(-b, high[position]);
          if (low[position] != 0.0) residual[row].AddProduct(-b, low[position]);
        }
      }
      DenseVector left(num_rows, 0.0);
      for (int row = 0; row < num_rows; ++row) left[row] = residual[row].value();
      correction = InverseTimesResidual(std::move(left));
      for (int position = 0; position < num_rows; ++position) low[position] += correction[position];
    }
    vertex.doubt.assign(num_rows, 0.0);
    vertex.known.assign(num_rows, false);
    vertex.exact.assign(num_rows, false);
    for (int position = 0; position < num_rows; ++position) {
      if (!std::isfinite(high[position]) || !std::isfinite(low[position])) continue;
      const double doubt = 2.0 * std::abs(correction[position]);
      const bool converged = !previous_correction.empty() &&
                             doubt <= kVertexContraction * std::abs(previous_correction[position]);
      vertex.doubt[position] = doubt;
      vertex.exact[position] = doubt <= kUnitRoundoff * std::abs(high[position]);
      vertex.known[position] = vertex.exact[position] || converged;
    }
    return vertex;
  }

  // The vertex of the basis as the steps of the dual simplex left it, its non-basic variables at
  // their values: the basic values become the vertex's, worked out more closely than the steps'
  // own updates hold them, and the basic variable that misses its bound furthest beyond its
  // doubt is the next to leave. Beside a bound of -1e5, a miss of 9e-11 or of 8.7e-11 may decide
  // whether a column that only a cost of 4e7 a unit moves goes past its own bound, which the
  // steps' doubles cannot tell apart. A basic value that the refinement does not know to the
  // rounding of a double keeps the step's own update, and `along`, the miss that the step carried
  // it to, counts where it is one of those: on a basis that a step leaves nearly singular, the
  // refined values may be known only to far more than the miss.
  CarriedMiss WorstMissOfTheVertex(const CarriedMiss& along) {
    const RefinedVertex vertex = RefineTheVertex();
    CarriedMiss worst;
    if (along.position >= 0 && !vertex.exact[along.position]) worst = along;
    for (int at = 0; at < lp_.num_rows(); ++at) {
      const CarriedMiss miss = vertex.MissAt(at, BoundsOf(heads_[at]));
      if (miss.position >= 0 && miss.miss > worst.miss) worst = miss;
    }
    return worst;
  }

  // The basic values of the vertex of the non-basic variables' values, refined; those known to
  // the rounding of a double become the basic variables' values.
  RefinedVertex RefineTheVertex() {
    const int num_rows = lp_.num_rows();
    std::vector<ExactishSum> rhs(num_rows);
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (basic_columns_[col]) continue;
      const double value = ValueOf({false, col});
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) rhs[row].AddProduct(-a, value);
    }
    for (int row = 0; row < num_rows; ++row) {
      if (!basic_rows_[row]) rhs[row].Add(ValueOf({true, row}));
    }
    const RefinedVertex vertex = SolveForVertex(rhs);
    for (int at = 0; at < num_rows; ++at) {
      if (vertex.exact[at]) SetValue(heads_[at], vertex.high[at] + vertex.low[at]);
    }
    return vertex;
  }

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
  bool VertexProvenWithin(double allowance, bool bound_by_inverse) {
    const int num_rows = lp_.num_rows();
    if (Size(vertex_high_) != num_rows || !NonbasicValuesWithinBounds()) return false;
    std::vector<ExactishSum> residual = vertex_rhs_;
    for (int position = 0; position < num_rows; ++position) {
      const double high = vertex_high_[position];
      const double low = vertex_low_[position];
      if (!std::isfinite(high) || !std::isfinite(low)) return false;
      for (const auto [row, b] : ColumnOf(heads_[position])) {
        if (high != 0.0) residual[row].AddProduct(-b, high);
        if (low != 0.0) residual[row].AddProduct(-b, low);
      }
    }
    DenseVector left(num_rows, 0.0);
    DenseVector left_doubt(num_rows, 0.0);
    bool exact = true;
    for (int row = 0; row < num_rows; ++row) {
      left[row] = residual[row].value();
      left_doubt[row] = residual[row].rounding() + residual[row].doubt();
      if (!std::isfinite(left[row]) || !std::isfinite(left_doubt[row])) return false;
      exact = exact && left[row] == 0.0 && left_doubt[row] == 0.0;
    }
    DenseVector off(num_rows, 0.0);
    if (!exact && !(bound_by_inverse && BoundVertexErrors(left, left_doubt, off))) return false;
    double objective_doubt = answer_above_vertex_rounding_;
    for (int position = 0; position < num_rows; ++position) {
      if (!WithinBoundsBy(BoundsOf(heads_[position]), vertex_high_[position], vertex_low_[position],
                          off[position])) {
        return false;
      }
      objective_doubt += std::abs(CostOf(heads_[position])) * off[position];
    }
    objective_doubt *= 1.0 + 2.0 * (num_rows + 2) * kUnitRoundoff;
    return std::isfinite(objective_doubt) && -answer_above_vertex_ + objective_doubt <= allowance;
  }

 private:
  // How far, at the most, each basic value of the exact vertex lies from the refined one, by
  // position, where the refined values leave the residual `left` of each row, off by
  // `left_doubt` at the most. With R the inverse as the solves give it and E = I - R B, where
  // every row of E sums below 1/2 in magnitude, B^-1 = (I - E)^-1 R, and each part of
  // (I - E)^-1 v lies within |v| + |E| |v|max / (1 - |E|) of 0, for v = R times the residual.
  // False where the basis has too many rows, or R is too far off for that.
  bool BoundVertexErrors(const DenseVector& left, const DenseVector& left_doubt, DenseVector& off) {
    const int num_rows = lp_.num_rows();
    if (num_rows > kMostRowsOfABoundedInverse) return false;
    // Sums of magnitudes, each rounded, fall short of the exact ones by a share of this at most;
    // products below the normal doubles by the smallest subnormal each.
    const double sum_share = 1.0 + 4.0 * (num_rows + 2) * kUnitRoundoff;
    const double underflow = (num_rows + 1) * std::numeric_limits<double>::denorm_min();
    // The inverse, by row of the program (its columns), each by position.
    std::vector<DenseVector> inverse(num_rows);
    for (int row = 0; row < num_rows; ++row) {
      DenseVector unit(num_rows, 0.0);
      unit[row] = 1.0;
      inverse[row] = InverseTimes(std::move(unit));
      for (const double part : inverse[row]) {
        if (!std::isfinite(part)) return false;
      }
    }
    DenseVector miss_of_inverse(num_rows, 0.0);  // Each row of E, summed in magnitude.
    for (int column = 0; column < num_rows; ++column) {
      for (int position = 0; position < num_rows; ++position) {
        ExactishSum part;
        if (position == column) part.Add(1.0);
        for (const auto [row, b] : ColumnOf(heads_[column])) {
          part.AddProduct(-inverse[row][position], b);
        }
        miss_of_inverse[position] += std::abs(part.value()) + part.rounding() + part.doubt();
      }
    }
    double largest_miss = 0.0;
    for (const double miss : miss_of_inverse) largest_miss = std::max(largest_miss, miss);
    largest_miss = largest_miss * sum_share + underflow;
    if (!(largest_miss <= 0.5)) return false;
    double largest_part = 0.0;
    for (int position = 0; position < num_rows; ++position) {
      ExactishSum part;
      double spread = 0.0;
      for (int row = 0; row < num_rows; ++row) {
        const double rate = inverse[row][position];
        if (left[row] != 0.0) part.AddProduct(rate, left[row]);
        spread += std::abs(rate) * left_doubt[row];
      }
      off[position] =
          (std::abs(part.value()) + part.rounding() + part.doubt() + spread) * sum_share +
          underflow;
      if (!std::isfinite(off[position])) return false;
      largest_part = std::max(largest_part, off[position]);
    }
    const double carried = largest_miss * largest_part / (1.0 - largest_miss) * sum_share;
    for (double& value_off : off) value_off = (value_off + carried) * sum_share;
    return std::isfinite(carried);
  }

  // Whether the value that each non-basic variable's status gives it lies within its bounds.
  bool NonbasicValuesWithinBounds() const {
    const auto within = [&](Variable variable) {
      const Bounds bounds = BoundsOf(variable);
      const double value = NonbasicValueOf(variable);
      return bounds.lower <= value && value <= bounds.upper;
    };
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (!basic_columns_[col] && !within({false, col})) return false;
    }
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (!basic_rows_[row] && !within({true, row})) return false;
    }
    return true;
  }

  // Whether `high` + `low`, moved by up to `off` either way, lies within `bounds`: its distance
  // to each, summed nearly exactly, exceeds `off` and that sum's rounding, or all three are 0.
  static bool WithinBoundsBy(const Bounds& bounds, double high, double low, double off) {
    for (const bool lower : {true, false}) {
      const double bound = lower ? bounds.lower : bounds.upper;
      if (!std::isfinite(bound)) continue;
      ExactishSum inside;
      inside.Add(lower ? high : -high);
      inside.Add(lower ? low : -low);
      inside.Add(lower ? -bound : bound);
      const double margin =
          (inside.rounding() + inside.doubt() + off) * (1.0 + 4.0 * kUnitRoundoff);
      if (!(inside.value() >= margin)) return false;
    }
    return true;
  }

  // The value that a non-basic variable's status gives it.
  double NonbasicValueOf(Variable variable) const {
    const Bounds bounds = BoundsOf(variable);
    if (variable.is_row) {
      switch (solution_.constraint_statuses[variable.index]) {
        case ConstraintStatus::AT_UPPER_BOUND:
          return bounds.upper;
        case ConstraintStatus::AT_LOWER_BOUND:
        case ConstraintStatus::FIXED_VALUE:
          return bounds.lower;
        default:
          return 0.0;
      }
    }
    switch (solution_.variable_statuses[variable.index]) {
      case VariableStatus::AT_UPPER_BOUND:
        return bounds.upper;
      case VariableStatus::AT_LOWER_BOUND:
      case VariableStatus::FIXED_VALUE:
        return bounds.lower;
      default:
        return 0.0;
    }
  }

  // The basic variables' values that the non-basic ones' give through the basis: B v = rhs, with
  // rhs minus the non-basic variables' part of each row.
  void ComputeBasicValues() {
    rhs_.assign(lp_.num_rows(), 0.0);
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (solution_.variable_statuses[col] == VariableStatus::BASIC) continue;
      const double value = NonbasicValueOf({false, col});
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) rhs_[row] -= a * value;
    }
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (solution_.constraint_statuses[row] != ConstraintStatus::BASIC) {
        rhs_[row] += NonbasicValueOf({true, row});
      }
    }
    basic_values_.resize(lp_.num_rows());
    for (int row = 0; row < lp_.num_rows(); ++row)
      basic_values_[row] = row_scales_[row] * rhs_[row];
    lu_.SolveRight(basic_values_);
    for (int position = 0; position < Size(heads_); ++position) {
      basic_values_[position] *= column_scales_[position];
    }
  }

  // Which ways a variable at a bound may leave it; a basic one, neither.
  struct Directions {
    bool rise;
    bool fall;
  };
  template <typename Status>
  static Directions DirectionsOf(Status status) {
    return {status == Status::AT_LOWER_BOUND || status == Status::FREE,
            status == Status::AT_UPPER_BOUND || status == Status::FREE};
  }

  int PositionOf(Variable variable) const {
    for (int position = 0; position < Size(heads_); ++position) {
      if (heads_[position].is_row == variable.is_row && heads_[position].index == variable.index)
        return position;
    }
    return -1;
  }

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
  void Refine(InverseRowEntries& row_of_inverse) {
    const int position = row_of_inverse.position;
    if (position < 0 || !row_of_inverse.doubts.empty()) return;
    DenseVector& entries = row_of_inverse.entries;
    DenseVector residuals(lp_.num_rows(), 0.0);
    for (int at = 0; at < Size(heads_); ++at) {
      ExactishSum residual;
      if (at == position) residual.Add(1.0);
      for (const auto [row, a] : ColumnOf(heads_[at])) residual.AddProduct(-a, entries[row]);
      residuals[at] = residual.value();
    }
    const DenseVector correction = LeftSolve(residuals);
    row_of_inverse.doubts.assign(lp_.num_rows(), 0.0);
    if (precise_rates_) {
      RefineToDoubleDoubles(row_of_inverse, correction);
    } else {
      for (int row = 0; row < lp_.num_rows(); ++row) {
        entries[row] += correction[row];
        row_of_inverse.doubts[row] =
            std::abs(correction[row]) + kUnitRoundoff * std::abs(entries[row]);
      }
    }
    for (int at = 0; at < Size(heads_); ++at) {
      if (!heads_[at].is_row) continue;
      entries[heads_[at].index] = at == position ? -1.0 : 0.0;
      row_of_inverse.doubts[heads_[at].index] = 0.0;
      if (precise_rates_) row_of_inverse.lows[heads_[at].index] = 0.0;
    }
  }

  // Adds `term` to `sum` and returns what the addition rounded off, exactly.
  static double AddKeepingRounding(double& sum, double term) {
    const double rounded = sum + term;
    const double virtual_term = rounded - sum;
    const double rounding = (sum - (rounded - virtual_term)) + (term - virtual_term);
    sum = rounded;
    return rounding;
  }

  // The entries plus `correction`, kept as double-doubles, and corrected once more against their
  // residual, summed nearly exactly: that last correction stands for how far each entry may still
  // be off.
  void RefineToDoubleDoubles(InverseRowEntries& row_of_inverse, const DenseVector& correction) {
    DenseVector& entries = row_of_inverse.entries;
    DenseVector& lows = row_of_inverse.lows;
    lows.assign(lp_.num_rows(), 0.0);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      lows[row] = AddKeepingRounding(entries[row], correction[row]);
    }
    DenseVector residuals(lp_.num_rows(), 0.0);
    for (int at = 0; at < Size(heads_); ++at) {
      ExactishSum residual;
      if (at == row_of_inverse.position) residual.Add(1.0);
      for (const auto [row, a] : ColumnOf(heads_[at])) {
        residual.AddProduct(-a, entries[row]);
        residual.AddProduct(-a, lows[row]);
      }
      residuals[at] = residual.value();
    }
    const DenseVector last = LeftSolve(residuals);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      lows[row] += last[row];
      row_of_inverse.doubts[row] = std::abs(last[row]) + kUnitRoundoff * std::abs(lows[row]);
    }
  }

  DenseVector UnitAt(int position) const {
    DenseVector unit(lp_.num_rows(), 0.0);
    unit[position] = 1.0;
    return unit;
  }

  // v B^-1 for v by position, by row: B^-1 = D (R B D)^-1 R.
  DenseVector LeftSolve(DenseVector by_position) {
    for (int position = 0; position < lp_.num_rows(); ++position) {
      by_position[position] *= column_scales_[position];
    }
    lu_.SolveLeft(by_position);
    for (int row = 0; row < lp_.num_rows(); ++row) by_position[row] *= row_scales_[row];
    return by_position;
  }

  // B^-1 times the variable's column, by position.
  DenseVector InverseTimes(Variable variable) {
    DenseVector column(lp_.num_rows(), 0.0);
    for (const auto [row, a] : ColumnOf(variable)) column[row] = a;
    return InverseTimes(std::move(column));
  }

  // B^-1 times a vector by row, by position.
  DenseVector InverseTimes(DenseVector vector) {
    vector = ScaledInverseTimes(std::move(vector));
    for (int position = 0; position < lp_.num_rows(); ++position) {
      vector[position] *= column_scales_[position];
    }
    return vector;
  }

  // B^-1 times a residual by row, by position. A residual is small beside the values it corrects,
  // and the row scales of entries of 1e300 would carry a part of 4e-27 below the smallest double,
  // and with it the miss of 4e-27 that it makes in a basic row of those entries: the solve is of
  // the residual lifted by the power of two that brings its largest part to about 1, and the
  // result is scaled back, exactly wherever it stays above the smallest normal double.
  DenseVector InverseTimesResidual(DenseVector residual) {
    double largest = 0.0;
    for (const double part : residual) largest = std::max(largest, std::abs(part));
    if (!(largest > 0.0) || !std::isfinite(largest) || largest >= 1.0) {
      return InverseTimes(std::move(residual));
    }
    const int lift = -std::ilogb(largest);
    for (double& part : residual) part = std::ldexp(part, lift);
    DenseVector solved = InverseTimes(std::move(residual));
    for (double& part : solved) part = std::ldexp(part, -lift);
    return solved;
  }

  // The same in the units of the scaled basis's columns: each part is to be multiplied by its
  // position's column scale, which may carry a part of a direction below the smallest double
  // (4e-386 of a column of cost 7e300, worth 3e-85) or past the largest.
  DenseVector ScaledInverseTimes(DenseVector vector) {
    for (int row = 0; row < lp_.num_rows(); ++row) vector[row] *= row_scales_[row];
    lu_.SolveRight(vector);
    return vector;
  }

  // Adds a times the power of two `scale` times b, the scale taken into whichever factor it
  // brings toward 1.
  static void AddScaledProduct(ExactishSum& sum, double a, double scale, double b) {
    if ((std::abs(a) >= 1.0) == (scale <= 1.0)) {
      sum.AddProduct(a * scale, b);
    } else {
      sum.AddProduct(a, scale * b);
    }
  }
  // The same product, as doubles round it.
  static double ScaledProduct(double a, double scale, double b) {
    return (std::abs(a) >= 1.0) == (scale <= 1.0) ? (a * scale) * b : a * (scale * b);
  }

  // What `column` less B times the direction leaves in each row, nearly exactly: the direction's
  // halves `high` and `low`, by position in the scaled basis's units, are multiplied out with their
  // rounding.
  std::vector<ExactishSum> DirectionResidual(const DenseVector& column, const DenseVector& high,
                                             const DenseVector& low) const {
    std::vector<ExactishSum> residual(lp_.num_rows());
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (column[row] != 0.0) residual[row].Add(column[row]);
    }
    for (int position = 0; position < Size(heads_); ++position) {
      const double scale = column_scales_[position];
      for (const auto [row, b] : ColumnOf(heads_[position])) {
        if (high[position] != 0.0) AddScaledProduct(residual[row], -b, scale, high[position]);
        if (low[position] != 0.0) AddScaledProduct(residual[row], -b, scale, low[position]);
      }
    }
    return residual;
  }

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
  };
  // Whether `a` is a cheaper step than `b`: any step is cheaper than none, and of two prices past
  // the largest double the smaller reduced cost per unit of the basic variable's move.
  static bool Cheaper(const Step& a, const Step& b) {
    if (b.entering.index < 0) return a.entering.index >= 0;
    if (std::isfinite(a.price) || std::isfinite(b.price)) return a.price < b.price;
    return a.cost_rate * std::abs(b.rate) < b.cost_rate * std::abs(a.rate);
  }
  // What `amount` of the basic variable's move costs at the step's price, worked out from its
  // reduced cost and rate where the price itself is past the largest double.
  static double CostOfMove(const Step& step, double amount) {
    if (std::isfinite(step.price) || amount == 0.0) return amount * step.price;
    const double rate = std::abs(step.rate);
    const double by_cost = amount * step.cost_rate / rate;
    return std::isfinite(by_cost) ? by_cost : amount / rate * step.cost_rate;
  }
  // What `amount` costs at the price of `to` beyond that of `from`.
  static double CostOfMoveBeyond(const Step& to, const Step& from, double amount) {
    return CostOfMove(to, amount) - CostOfMove(from, amount);
  }
  Step CheapestStep(InverseRowEntries& inverse_row, bool up, Variable left,
                    Directions left_free_to = {false, false}, Variable entered = kNone) {
    Step cheapest;
    ForEachStep(inverse_row, up, left, left_free_to, entered, [&](const Step& step) {
      if (Cheaper(step, cheapest)) cheapest = step;
    });
    return cheapest;
  }

  // Each step of the dual simplex that the row of the inverse allows, priced as above.
  template <typename Visit>
  void ForEachStep(InverseRowEntries& row_of_inverse, bool up, Variable left,
                   Directions left_free_to, Variable entered, Visit visit) {
    // Unrefined, the row of the inverse is known only to the rounding of its largest entry in the
    // scaled program: a rate within that, over the column's scaled entries, may be 0, and a step
    // through it would be priced at the miss over nothing but rounding. Where some rate that is
    // not 0 lies within that, the row is refined, and those rates are weighed again: each entry is
    // then known to its own doubt, and the rate to those of its terms and their rounding.
    // To double-doubles, the row is refined before any rate is weighed: an entry that the solve
    // left at 0 may be one of 1e-20.
    if (precise_rates_) Refine(row_of_inverse);
    const DenseVector& inverse_row = row_of_inverse.entries;
    const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
    double largest_scaled = 0.0;
    for (int row = 0; row < lp_.num_rows(); ++row) {
      largest_scaled = std::max(largest_scaled, std::abs(inverse_row[row] / row_scales_[row]));
    }
    // A basic row's column of the inverse is its own unit column, so that every other row of the
    // inverse is 0 there exactly: an entry of the column on such a row brings in no rounding.
    // Most variables of a program are basic, or cannot move the way that the step needs: only
    // those that can are priced.
    struct Doubted {
      Variable variable;
      Directions free_to;
      bool priced_at_zero;
    };
    std::vector<Doubted> doubted;
    const auto consider = [&](Variable other, Directions free_to, bool priced_at_zero) {
      if (!free_to.rise && !free_to.fall) return;
      const bool refined = !row_of_inverse.doubts.empty();
      double rate = 0.0;
      double scaled_entries = 0.0;
      double terms = 0.0;
      double entry_doubts = 0.0;
      const bool double_doubles = !row_of_inverse.lows.empty();
      ExactishSum precise_rate;
      for (const auto [row, a] : ColumnOf(other)) {
        if (basic_rows_[row] && inverse_row[row] == 0.0) continue;
        rate += a * inverse_row[row];
        scaled_entries += std::abs(a) * row_scales_[row];
        if (!refined) continue;
        terms += std::abs(a * inverse_row[row]);
        entry_doubts += std::abs(a) * row_of_inverse.doubts[row];
        if (!double_doubles) continue;
        precise_rate.AddProduct(a, inverse_row[row]);
        precise_rate.AddProduct(a, row_of_inverse.lows[row]);
      }
      // A refined rate counts only where the correction moved it by a small share of itself:
      // one that moved further may be off by as much again.
      double rate_doubt = rounding * largest_scaled * scaled_entries;
      if (double_doubles) {
        rate = precise_rate.value();
        rate_doubt =
            kRefinedRateShare * entry_doubts + precise_rate.doubt() + precise_rate.rounding();
      } else if (refined) {
        rate_doubt = std::min(rate_doubt, kRefinedRateShare * entry_doubts + rounding * terms);
      }
      if (std::abs(rate) <= rate_doubt) {
        // Where the row can be refined, the rate is weighed again once it is.
        if (!refined && rate != 0.0 && row_of_inverse.position >= 0) {
          doubted.push_back({other, free_to, priced_at_zero});
          return;
        }
        // To double-doubles, a rate within its doubt may still be 0, or as small as rounding can
        // leave: it stands for a step only where its price may be 0 too, one for nothing.
        const bool for_nothing = precise_rates_ && rate_doubt > 0.0 &&
                                 (priced_at_zero || !(std::abs(Price(other)) > Rounding(other)));
        if (doubtful_rates_ == DoubtfulRates::kLeftOut && !for_nothing) return;
        // The true rate may be as large as the doubt, of either sign: each way that the
        // variable may move, at the least cost that such a rate gives.
        const double largest_rate = std::abs(rate) + rate_doubt;
        const double price = priced_at_zero || for_nothing ? 0.0 : Price(other);
        for (const bool rising : {true, false}) {
          if (rising ? !free_to.rise : !free_to.fall) continue;
          const double cost_rate = std::max(0.0, rising ? price : -price);
          // The sign that moves the basic variable the way `up` says.
          const double signed_rate = (rising == up) ? -largest_rate : largest_rate;
          visit(Step{other, signed_rate, rising, cost_rate / largest_rate, rate_doubt, true,
                     cost_rate});
        }
        return;
      }
      const bool rising = (rate < 0.0) == up;
      if (rising ? !free_to.rise : !free_to.fall) return;
      const double price = priced_at_zero ? 0.0 : Price(other);
      // Over a rate of 1e-20, the rounding of the basis's prices is worth more than the price of
      // most steps: where the rates are worked out to double-doubles, a price counts only beyond
      // that rounding.
      const double price_doubt = precise_rates_ && !priced_at_zero ? Rounding(other) : 0.0;
      const double cost_rate = std::max(0.0, (rising ? price : -price) - price_doubt);
      visit(Step{other, rate, rising, cost_rate / std::abs(rate), rate_doubt,
                 (rising ? price : -price) >= 0.0, cost_rate});
    };
    const auto is = [](Variable a, bool is_row, int index) {
      return a.is_row == is_row && a.index == index;
    };
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (is(left, false, col) || is(entered, false, col)) continue;
      consider({false, col}, FreeTo({false, col}), false);
    }
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (is(left, true, row) || is(entered, true, row)) continue;
      consider({true, row}, FreeTo({true, row}), false);
    }
    if (left.index >= 0) consider(left, left_free_to, true);
    if (doubted.empty() || row_of_inverse.position < 0) return;
    Refine(row_of_inverse);
    for (const auto& [other, free_to, priced_at_zero] : doubted) {
      consider(other, free_to, priced_at_zero);
    }
  }

  // The rise of the dual simplex's long step: where the entering variable's range makes up only
  // part of the miss, it crosses to its other bound and the step goes on, the rest of the miss now
  // priced by the next cheapest variable. Past each price the objective rises by what is still
  // missed times the price's growth, and the prices stay feasible with each crossed variable at
  // its other bound, so the optimum lies beyond the largest such rise. A miss that a cheap row of
  // a short range meets only in part may need a costly column for the rest. `steps` holds every
  // step that the row of the inverse allows; it is left sorted by price.
  double RiseAcrossRanges(std::vector<Step>& steps, double miss, int position, bool up) {
    std::sort(steps.begin(), steps.end(), Cheaper);
    double rise = 0.0;
    // The step of the price reached so far; at first none, of price 0.
    Step reached;
    reached.price = 0.0;
    double left = miss;
    for (int i = 0; i < Size(steps); ++i) {
      const Step& step = steps[i];
      rise += CostOfMoveBeyond(step, reached, left);
      reached = step;
      if (MakesUpOnlyPart(step, left)) {
        left -= MadeUp(step);
        if (i + 1 == Size(steps)) {
          rise += RiseOfTheRestThroughPreciseRates(steps, reached, position, up);
        }
        continue;
      }
      // A range that makes up the miss only to within rounding may leave some of it, which
      // doubles cannot show, to the next step: at a far higher price, that may be worth more than
      // the answer may be off by. A basic value of 1e-282 past its bound of 0, met by a row's
      // range of 1e18 over an entry of 1e300, leaves 1.2e-299 that rounding hides, for a column
      // of 1e307 a unit.
      // That is no rise that the optimum is known to lie past: where the least is asked for, it
      // does not count.
      const double unknown = std::max(0.0, left + RangeRounding(step, left) - MadeUp(step));
      if (i + 1 < Size(steps) && doubtful_rates_ == DoubtfulRates::kLeftOut) {
        rise += CostOfMoveBeyond(steps[i + 1], reached, unknown);
      }
      break;
    }
    return rise;
  }

  // Where every variable whose rate doubles show crosses its whole range and some of the miss is
  // still left, rows that are multiples of each other but for their last digits may leave rates
  // that doubles round to 0 exactly: a row's range of 8e-4 at a rate of 5e-28 makes up little of
  // a miss of 2.5e-25, whose rest only a column of cost 1e7 meets, at a rate of 1e-32. Worked out
  // to double-doubles, the cheapest of those rates that the steps before left out prices the rest,
  // as far as the basis's prices are feasible to double-doubles too. Nothing where none meets it,
  // or the least is asked for: the rest is then as unknown as rounding.
  double RiseOfTheRestThroughPreciseRates(const std::vector<Step>& crossed, const Step& reached,
                                          int position, bool up) {
    if (position < 0 || precise_rates_ || doubtful_rates_ == DoubtfulRates::kAtTheirLeast) {
      return 0.0;
    }
    // The miss, as the values carried by a solve give it, is known only to the rounding of its
    // terms: 2.5e-25 where it is 9.6e-26. Worked out against the residuals, it is known to the
    // last correction's doubt, at the values as they are: a row at a bound whose activity lies a
    // unit in the last place beyond it makes up its whole way across to the other bound.
    const BoundMiss exact = MissAtTheseValues(HeadAt(position));
    if (!(exact.miss > 0.0) || exact.up != up) return 0.0;
    double left = exact.miss;
    for (const Step& step : crossed) {
      const Bounds bounds = BoundsOf(step.entering);
      const double value = ValueOf(step.entering);
      left -= (step.rising ? bounds.upper - value : value - bounds.lower) * std::abs(step.rate);
    }
    if (!(left > 0.0)) return 0.0;
    const double infeasible_gain = GainOfInfeasiblePrices();
    if (!(infeasible_gain < kInfinity)) return 0.0;
    const auto was_crossed = [&](Variable variable) {
      for (const Step& step : crossed) {
        if (step.entering.is_row == variable.is_row && step.entering.index == variable.index) {
          return true;
        }
      }
      return false;
    };
    precise_rates_ = true;
    InverseRowEntries inverse_row = InverseRow(position);
    Step cheapest;
    ForEachStep(inverse_row, up, kNone, {false, false}, kNone, [&](const Step& step) {
      if (was_crossed(step.entering) || !(std::abs(step.rate) > step.rate_doubt)) return;
      if (Cheaper(step, cheapest)) cheapest = step;
    });
    precise_rates_ = false;
    if (cheapest.entering.index < 0 || !Cheaper(reached, cheapest)) return 0.0;
    return std::max(0.0, CostOfMoveBeyond(cheapest, reached, left) - infeasible_gain);
  }

  // How much of a miss the step's entering variable makes up as it crosses its whole range, from
  // the bound that its status puts it at, as the basic values priced here have it.
  double MadeUp(const Step& step) const {
    const Bounds bounds = BoundsOf(step.entering);
    return (bounds.upper - bounds.lower) * std::abs(step.rate);
  }

  // Whether that leaves some of `miss` beyond the rounding of the rate and of the miss itself.
  bool MakesUpOnlyPart(const Step& step, double miss) const {
    return miss - MadeUp(step) > RangeRounding(step, miss);
  }

  double RangeRounding(const Step& step, double miss) const {
    const Bounds bounds = BoundsOf(step.entering);
    const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
    const double range = bounds.upper - bounds.lower;
    return (range == 0.0 ? 0.0 : range * step.rate_doubt) + rounding * miss;
  }

  // Where the cheapest step meets the bound for nothing (its entering variable's price is 0), the
  // prices stay as they are and the step only moves the basic values: the entering one takes the
  // missed one's place, which goes to its bound, and the others move along the entering column.
  // A basic value that this carries past its bound beyond rounding then needs a step of its own,
  // on its row of the new basis's inverse, whose rise counts instead.
  double RiseAfterDegenerateStep(int position, const InverseRowEntries& inverse_row, double miss,
                                 const Step& step) {
    const DenseVector direction = InverseTimes(step.entering);
    if (direction[position] == 0.0) return 0.0;
    const double move = (step.rising ? 1.0 : -1.0) * miss / std::abs(step.rate);
    const CarriedMiss carried = WorstMissAlong(position, direction, move);
    const int worst = carried.position;
    if (worst < 0) return 0.0;
    // Row `worst` of the new inverse: that of the old, less its share of the entering column
    // times the old row of the position that the entering variable takes.
    InverseRowEntries new_row = {InverseRow(worst).entries, {}, -1};
    const double share = direction[worst] / direction[position];
    for (int row = 0; row < lp_.num_rows(); ++row) {
      new_row.entries[row] -= share * inverse_row.entries[row];
    }
    // The variable that left sits at the bound it missed, and may move back into its range.
    const Variable left = heads_[position];
    const Bounds bounds = BoundsOf(left);
    const bool was_below = ValueOf(left) < bounds.lower;
    const Directions left_free_to = {was_below && bounds.lower < bounds.upper,
                                     !was_below && bounds.lower < bounds.upper};
    const Step next = CheapestStep(new_row, carried.up, left, left_free_to, step.entering);
    return next.entering.index >= 0 ? CostOfMove(next, carried.miss) : 0.0;
  }

  // The gain of moving the variable at the reduced cost `price`, in minimising form.
  Gain GainAt(Variable variable, double price, double allowance) {
    const bool rising = price < 0.0;
    // No step is longer than the variable's own range: most end where they start.
    const double room = Room(variable, rising);
    if (!(std::abs(price) * room > allowance)) return {};
    const Reach step = LongestStep(variable, rising, room);
    Gain gain = {Gain::kNone, price, rising, step.length, step.stopping_position, !step.bounded};
    // A step that a bound ends past the largest double gains its price times that length, as the
    // exponents tell it, one more for their rounding.
    const bool gains_past_the_doubles =
        step.bounded && std::isinf(step.length) &&
        std::logb(std::abs(price)) + step.length_exponent > std::logb(allowance) + 1.0;
    if (gain.ray || gains_past_the_doubles ||
        (std::isfinite(step.length) && std::abs(price) * step.length > allowance)) {
      gain.kind = Gain::kBeyondAllowance;
    } else if (std::isinf(room)) {
      gain.kind = Gain::kBehindShortStep;
    }
    return gain;
  }

  // The basic variable, other than the one at `position`, that a move of `move` of the entering
  // variable, of `direction` through the basis, carries furthest past its bound beyond rounding
  // and beyond where it already was, with its miss and whether it must rise; position -1 where
  // none. Given `entering`, the entering variable's own miss of its range counts too, at
  // `position`, which it takes; given a `tolerance`, only a miss beyond that of its bound's size
  // does.
  CarriedMiss WorstMissAlong(int position, const DenseVector& direction, double move,
                             Variable entering = kNone, double tolerance = 0.0,
                             bool across = false) const {
    const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
    CarriedMiss worst;
    const auto weigh = [&](int at, Variable variable, double change) {
      const Bounds bounds = BoundsOf(variable);
      const double value = ValueOf(variable) - change;
      const double new_miss = bounds.Violation(value);
      const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
      // Where asked, what the value missed before counts against the new miss only on the same
      // side: a row of equal bounds that the step carries from 3e-18 above to 1e-25 below misses
      // anew, by as much as its terms summed nearly exactly say (MissAtTheseValues).
      const double old_value = ValueOf(variable);
      const bool old_miss_exists = bounds.Violation(old_value) > 0.0;
      const bool crossed =
          across && old_miss_exists && (value < bounds.lower) != (old_value < bounds.lower);
      const double old_miss = crossed ? 0.0 : std::max(0.0, bounds.Violation(old_value));
      // The value is known to its own last place, the change to the rounding of its solve: a
      // row of 3 carried 9e-16 past its bound may be met only by a column of cost 1e250.
      if (new_miss > old_miss + kUnitRoundoff * std::abs(value) + rounding * std::abs(change) &&
          new_miss > tolerance * std::max(1.0, std::abs(bound)) && new_miss > worst.miss) {
        worst = {at, new_miss, value < bounds.lower, crossed};
      }
    };
    for (int other = 0; other < lp_.num_rows(); ++other) {
      if (other == position || direction[other] == 0.0) continue;
      weigh(other, heads_[other], direction[other] * move);
    }
    if (entering.index >= 0) weigh(position, entering, -move);
    return worst;
  }

  // The basic variable that misses its bound by the most beyond the rounding of its value, at
  // the values as they are; none where every one meets its bounds so.
  CarriedMiss LargestBasicMiss() const {
    const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
    CarriedMiss largest;
    for (int position = 0; position < Size(heads_); ++position) {
      const Bounds bounds = BoundsOf(heads_[position]);
      const double value = ValueOf(heads_[position]);
      const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
      const double miss = bounds.Violation(value);
      if (miss > rounding * std::max(std::abs(value), std::abs(bound)) && miss > largest.miss) {
        largest = {position, miss, value < bounds.lower};
      }
    }
    return largest;
  }

  // A step of the dual simplex: the entering variable moves by `move`, the basic ones along
  // `direction`, and the one at `position` leaves at the bound that it missed (its lower one where
  // it had to rise), free to go back into its range. False where the new basis cannot be
  // factorised.
  bool DualPivot(int position, Variable entering, const DenseVector& direction, double move,
                 bool up) {
    SetValue(entering, ValueOf(entering) + move);
    for (int other = 0; other < lp_.num_rows(); ++other) {
      if (other == position || direction[other] == 0.0) continue;
      SetValue(heads_[other], ValueOf(heads_[other]) - direction[other] * move);
    }
    const Variable leaving = heads_[position];
    const Bounds bounds = BoundsOf(leaving);
    SetValue(leaving, up ? bounds.lower : bounds.upper);
    const bool ranged = bounds.lower < bounds.upper;
    FreeTo(leaving) = {up && ranged, !up && ranged};
    FreeTo(entering) = {false, false};
    if (!leaving.is_row) basic_columns_[leaving.index] = false;
    if (!entering.is_row) basic_columns_[entering.index] = true;
    heads_[position] = entering;
    if (!FactorizeScaledBasis()) return false;
    ComputePrices();
    return true;
  }

  // Which ways a non-basic variable may leave its bound, as the steps of the dual simplex leave
  // them; the answer's statuses at first.
  Directions& FreeTo(Variable variable) {
    return free_to_[variable.is_row ? lp_.num_cols() + variable.index : variable.index];
  }

  bool FindBasis() {
    for (int row = 0; row < lp_.num_rows(); ++row) {
      if (solution_.constraint_statuses[row] == ConstraintStatus::BASIC) {
        heads_.push_back({true, row});
      }
    }
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (solution_.variable_statuses[col] == VariableStatus::BASIC) heads_.push_back({false, col});
    }
    basic_columns_.assign(lp_.num_cols(), false);
    for (const Variable head : heads_) {
      if (!head.is_row) basic_columns_[head.index] = true;
    }
    free_to_.clear();
    for (const VariableStatus status : solution_.variable_statuses) {
      free_to_.push_back(DirectionsOf(status));
    }
    for (const ConstraintStatus status : solution_.constraint_statuses) {
      free_to_.push_back(DirectionsOf(status));
    }
    return Size(heads_) == lp_.num_rows();
  }

  void BuildScaledBasis() {
    basis_.Reset(lp_.num_rows(), 0);
    for (int position = 0; position < Size(heads_); ++position) {
      SparseVector& column = basis_.mutable_column(basis_.NewEmptyColumn());
      for (const auto [row, a] : ColumnOf(heads_[position])) {
        column.AppendEntry(row, row_scales_[row] * a * column_scales_[position]);
      }
    }
  }

  // How far the variable may go from its value before it meets its own bound.
  double Room(Variable variable, bool rising) const {
    const Bounds bounds = BoundsOf(variable);
    if (bounds.IsFixed()) return 0.0;
    const double value = ValueOf(variable);
    return std::max(0.0, rising ? bounds.upper - value : value - bounds.lower);
  }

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
  Reach LongestStep(Variable variable, bool rising, double room) {
    Reach step = {room, -1, !std::isinf(room)};
    if (!std::isinf(room)) step.length_exponent = room > 0.0 ? std::logb(room) : -kInfinity;
    SparseVector column;
    for (const auto [row, a] : ColumnOf(variable)) column.AppendEntry(row, row_scales_[row] * a);
    direction_.Reset(lp_.num_rows());
    lu_.SolveLowerFromSparse(column, direction_);
    lu_.SolveUpperIndexed(direction_);
    for (const int position : direction_.non_zeros) {
      const double part = direction_[position] * column_scales_[position];
      const double rate = rising ? -part : part;
      if (rate == 0.0) continue;
      const Bounds basic_bounds = BoundsOf(heads_[position]);
      const double basic_value = ValueOf(heads_[position]);
      const double basic_room =
          rate > 0.0 ? basic_bounds.upper - basic_value : basic_value - basic_bounds.lower;
      if (std::isinf(basic_room)) continue;
      step.bounded = true;
      const double length = std::max(basic_room, 0.0) / std::abs(rate);
      step.length_exponent =
          std::min(step.length_exponent,
                   basic_room > 0.0 ? std::logb(basic_room) - std::logb(rate) : -kInfinity);
      if (length < step.length) {
        step.length = length;
        step.stopping_position = position;
      }
    }
    return step;
  }

  ColumnEntries ColumnOf(Variable variable) const {
    return variable.is_row ? ColumnEntries(variable.index)
                           : ColumnEntries(lp_.Column(variable.index));
  }

  // The cost that the steps of RiseAlongDualSteps() price the variable at: its own, moved by
  // whatever took a price of the wrong sign out of the way.
  double CostOf(Variable variable) const {
    const double cost = variable.is_row ? 0.0 : lp_.MinimizationCost(variable.index);
    if (cost_shifts_.empty()) return cost;
    return cost + cost_shifts_[variable.is_row ? lp_.num_cols() + variable.index : variable.index];
  }

  Bounds BoundsOf(Variable variable) const {
    return variable.is_row ? lp_.ConstraintBounds(variable.index)
                           : lp_.VariableBounds(variable.index);
  }

  double ValueOf(Variable variable) const {
    return variable.is_row ? row_values_[variable.index] : column_values_[variable.index];
  }

  void SetValue(Variable variable, double value) {
    (variable.is_row ? row_values_ : column_values_)[variable.index] = value;
  }

  // Factorises the basis of `heads_`, scaled. Scaling the rows first can leave a column that the
  // basic rows' slacks hold elsewhere only parts far below 1 in the rows left to it: entries of -8
  // beside 3e38 and 1e18, scaled to 2e-38 and 7e-18, make a pivot that the factorisation calls
  // singular in a basis that is not. The columns are then scaled first, and where that fails too
  // (an entry of -2 beside 3e38 in its column and -1e18 in its row), the basis is taken unscaled.
  bool FactorizeScaledBasis() {
    for (const BasisScaling scaling :
         {BasisScaling::kRowsFirst, BasisScaling::kColumnsFirst, BasisScaling::kNone}) {
      ScaleBasis(scaling);
      BuildScaledBasis();
      if (lu_.Factorize(ColumnListView(basis_)).ok()) return true;
    }
    return false;
  }

  // Powers of two that bring the largest entry of each row of the basis, and then of each of its
  // columns, to about 1 (or the columns first, then the rows), so that the factorisation's
  // thresholds mean the same for every program. The program's own numbers may spread over many
  // orders.
  enum class BasisScaling { kRowsFirst, kColumnsFirst, kNone };
  void ScaleBasis(BasisScaling scaling) {
    const auto power_of_two_near = [](double magnitude) {
      int exponent = 0;
      std::frexp(magnitude, &exponent);
      return magnitude > 0.0 ? std::ldexp(1.0, -exponent) : 1.0;
    };
    row_scales_.assign(lp_.num_rows(), 1.0);
    column_scales_.assign(heads_.size(), 1.0);
    const auto scale_rows = [&]() {
      DenseVector largest(lp_.num_rows(), 0.0);
      for (int position = 0; position < Size(heads_); ++position) {
        for (const auto [row, a] : ColumnOf(heads_[position])) {
          largest[row] = std::max(largest[row], std::abs(a * column_scales_[position]));
        }
      }
      for (int row = 0; row < lp_.num_rows(); ++row) {
        row_scales_[row] = power_of_two_near(largest[row]);
      }
    };
    const auto scale_columns = [&]() {
      for (int position = 0; position < Size(heads_); ++position) {
        double column_largest = 0.0;
        for (const auto [row, a] : ColumnOf(heads_[position])) {
          column_largest = std::max(column_largest, std::abs(row_scales_[row] * a));
        }
        column_scales_[position] = power_of_two_near(column_largest);
      }
    };
    if (scaling == BasisScaling::kRowsFirst) {
      scale_rows();
      scale_columns();
    } else if (scaling == BasisScaling::kColumnsFirst) {
      scale_columns();
      scale_rows();
    }
  }

  // The prices that make every basic variable's reduced cost zero. With the basis scaled as
  // R B D, they are R times the solution for D times the basic costs. A basic row's price is 0
  // exactly: its activity's reduced cost is minus that price.
  void ComputePrices() {
    prices_.assign(lp_.num_rows(), 0.0);
    largest_price_ = 0.0;
    for (int position = 0; position < Size(heads_); ++position) {
      prices_[position] = column_scales_[position] * CostOf(heads_[position]);
    }
    lu_.SolveLeft(prices_);
    prices_underflowed_.assign(lp_.num_rows(), false);
    underflowed_signs_.assign(lp_.num_rows(), 0.0);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      const double scaled = prices_[row];
      prices_[row] *= row_scales_[row];
      // A price of 1e-400, a cost of 1e-100 over an entry of 1e300, is 0 in doubles: the price is
      // known only to the smallest subnormal, however exact its scaled value.
      prices_underflowed_[row] = scaled != 0.0 && !std::isnormal(prices_[row]);
      underflowed_signs_[row] = prices_underflowed_[row] ? std::copysign(1.0, scaled) : 0.0;
      largest_price_ = std::max(largest_price_, std::abs(prices_[row]));
    }
    basic_rows_.assign(lp_.num_rows(), false);
    for (const Variable head : heads_) {
      if (head.is_row) {
        prices_[head.index] = 0.0;
        basic_rows_[head.index] = true;
      }
    }
  }

  // The reduced cost, in minimising form.
  double Price(Variable variable) const {
    double price = CostOf(variable);
    for (const auto [row, a] : ColumnOf(variable)) price -= a * prices_[row];
    return price;
  }

  // How far products of the variable's entries and the prices below the smallest normal double
  // may move its price: each has lost the precision of a double, and the price it came of may
  // itself be a subnormal one, known only to the smallest subnormal. 0 where none falls so low.
  double UnderflowDoubt(Variable variable) const {
    constexpr double kSmallestNormal = std::numeric_limits<double>::min();
    constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
    double doubt = 0.0;
    for (const auto [row, a] : ColumnOf(variable)) {
      const double price = prices_[row];
      if (price == 0.0 && !prices_underflowed_[row]) continue;
      if (std::abs(a * price) < kSmallestNormal || std::abs(price) < kSmallestNormal) {
        doubt += (1.0 + std::abs(a)) * kSmallestSubnormal;
      }
    }
    return doubt;
  }

  // Whether the variable, at its value, may go without end one way or the other, with no bound of
  // its own or of a basic variable to stop it.
  bool EndlessEitherWay(Variable variable) {
    for (const bool rising : {true, false}) {
      if (!LongestStep(variable, rising, Room(variable, rising)).bounded) return true;
    }
    return false;
  }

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
  // residual past it corrects nothing.
  RateAlongDirection PriceAlongDirection(Variable variable) {
    DenseVector column(lp_.num_rows(), 0.0);
    for (const auto [row, a] : ColumnOf(variable)) column[row] = a;
    refined_high_ = ScaledInverseTimes(column);
    const int lift = DirectionLift(variable, column, refined_high_);
    if (lift > 0) {
      for (double& entry : column) entry = std::ldexp(entry, lift);
      refined_high_ = ScaledInverseTimes(column);
    }
    const DenseVector& high = refined_high_;
    DenseVector residual(lp_.num_rows(), 0.0);
    {
      const std::vector<ExactishSum> misses =
          DirectionResidual(column, high, DenseVector(lp_.num_rows(), 0.0));
      for (int row = 0; row < lp_.num_rows(); ++row) residual[row] = misses[row].value();
    }
    refined_low_ = ScaledInverseTimes(std::move(residual));
    if (!std::all_of(refined_low_.begin(), refined_low_.end(),
                     [](double part) { return std::isfinite(part); })) {
      refined_low_.assign(lp_.num_rows(), 0.0);
    }
    refined_column_ = std::move(column);
    const DenseVector& low = refined_low_;
    ExactishSum sum;
    sum.Add(std::ldexp(CostOf(variable), lift));
    double terms = std::abs(std::ldexp(CostOf(variable), lift));
    double direction_doubt = 0.0;
    for (int position = 0; position < Size(heads_); ++position) {
      const double basic_cost = CostOf(heads_[position]);
      if (basic_cost == 0.0) continue;
      const double scale = column_scales_[position];
      direction_doubt += std::abs(ScaledProduct(basic_cost, scale, low[position]));
      terms += std::abs(ScaledProduct(basic_cost, scale, high[position] + low[position]));
      if (high[position] != 0.0) AddScaledProduct(sum, -basic_cost, scale, high[position]);
      if (low[position] != 0.0) AddScaledProduct(sum, -basic_cost, scale, low[position]);
    }
    if (!std::isfinite(sum.value())) return {};
    RateAlongDirection rate;
    rate.value = sum.value();
    rate.coarse_doubt =
        kUnitRoundoff * (lp_.num_rows() + 1) * terms + direction_doubt + sum.doubt();
    rate.sum_rounding = sum.doubt() + sum.rounding();
    rate.lift = lift;
    return rate;
  }

  // The exponent of the power of two by which the column is lifted, from its direction solved as
  // it is, so that its entries, its cost, its direction's parts and their products with the basic
  // costs all stay below 2^960: 0 where no part below the smallest double could count, times its
  // basic cost, beside the rounding of the rate's largest term.
  int DirectionLift(Variable variable, const DenseVector& column,
                    const DenseVector& direction) const {
    constexpr int kHeadroom = 960;
    constexpr double kSmallestExponent = -1074.0;  // Of the smallest subnormal double.
    int largest = std::numeric_limits<int>::min();
    const auto note = [&](double magnitude) {
      if (magnitude != 0.0 && std::isfinite(magnitude)) {
        largest = std::max(largest, static_cast<int>(std::logb(magnitude)));
      }
    };
    for (const double entry : column) note(std::abs(entry));
    note(std::abs(CostOf(variable)));
    double largest_term = std::logb(std::abs(CostOf(variable)));
    double largest_lost = -kInfinity;
    for (int position = 0; position < Size(heads_); ++position) {
      const double part = std::abs(direction[position]);
      if (!std::isfinite(part)) return 0;
      note(part);
      const double basic_cost = std::abs(CostOf(heads_[position]));
      if (basic_cost == 0.0) continue;
      const double cost_exponent = std::logb(basic_cost) + std::logb(column_scales_[position]);
      largest_lost = std::max(largest_lost, cost_exponent + kSmallestExponent);
      if (part == 0.0) continue;
      const double term = cost_exponent + std::logb(part);
      largest_term = std::max(largest_term, term);
      largest = std::max(largest, static_cast<int>(term));
    }
    // A double's rounding is 2^-53 of it.
    if (largest == std::numeric_limits<int>::min() || largest_lost < largest_term - 53.0) {
      return 0;
    }
    return std::max(0, kHeadroom - 2 - largest);
  }

  // A gain too small even for the corrected direction to show, such as
  // 4 - 4e15 x 1.0000000000000001e-15 along a ray, may still go on for ever. The exact direction
  // differs from the corrected one of the last PriceAlongDirection() by B^-1 times the corrected
  // one's residual, summed nearly exactly: what remains unknown of the rate is the prices times
  // that residual, here counted twice over for the prices' own rounding.
  void WeighAgainstResidual(RateAlongDirection& rate) const {
    double doubt = rate.sum_rounding;
    const std::vector<ExactishSum> left =
        DirectionResidual(refined_column_, refined_high_, refined_low_);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      doubt += 2.0 * std::abs(prices_[row]) *
               (std::abs(left[row].value()) + left[row].rounding() + left[row].doubt());
    }
    rate.doubt = std::isfinite(doubt) ? doubt : rate.coarse_doubt;
  }

  // The gain of a rate that the residual of the corrected direction decides. It counts on a ray
  // that the corrected direction confirms, and on a step that the corrected direction's parts
  // end: a part of 2e-21 that the solve leaves out ends a step of 4e21 at the bound of its basic
  // column. The step that the direction as solved ends sooner is the rounding of numbers that are
  // meant to cancel, and its gain counts for nothing; where its side has no bound, the basis
  // follows it, since a ray may start behind that bound, as where two free columns gain together
  // and neither alone.
  Gain GainAlongCorrectedDirection(Variable variable, const RateAlongDirection& rate,
                                   double allowance) {
    Gain gain = GainAt(variable, rate.Value(), allowance);
    if (gain.ray && !DirectionMeetsABound(gain.rising)) return gain;
    const bool rising = rate.Value() < 0.0;
    const Gain long_step = LongStepGain(
        rate.Value(), rising, CorrectedStepLength(variable, rising, rate.lift), allowance);
    if (long_step.kind != Gain::kNone) return long_step;
    if (gain.ray || gain.stopping_position < 0 || !std::isinf(Room(variable, gain.rising))) {
      return {};
    }
    gain.kind = Gain::kBehindShortStep;
    gain.within_rounding = true;
    return gain;
  }

  // How far the variable may go, the way that a rising or falling step moves it, before a basic
  // variable that the direction of the last PriceAlongDirection(), corrected, moves meets a bound,
  // or its own range ends: without end where nothing stops it.
  double CorrectedStepLength(Variable variable, bool rising, int lift) const {
    double length = Room(variable, rising);
    for (int position = 0; position < Size(heads_); ++position) {
      // The scales are powers of two: the part is the corrected one, in the program's units.
      const double part = std::ldexp(
          (refined_high_[position] + refined_low_[position]) * column_scales_[position], -lift);
      const double rate = rising ? -part : part;
      if (rate == 0.0) continue;
      const Variable head = heads_[position];
      const Bounds bounds = BoundsOf(head);
      if (!(rate > 0.0 ? bounds.HasUpper() : bounds.HasLower())) continue;
      const double room =
          std::max(0.0, rate > 0.0 ? bounds.upper - ValueOf(head) : ValueOf(head) - bounds.lower);
      length = std::min(length, room / std::abs(rate));
    }
    return length;
  }

  // Whether, along the direction that the last PriceAlongDirection() took, some basic variable
  // moves toward a bound that it has, the way that a rising or falling step moves it.
  bool DirectionMeetsABound(bool rising) const {
    for (int position = 0; position < Size(heads_); ++position) {
      const double part = refined_high_[position] + refined_low_[position];
      const double rate = rising ? -part : part;
      if (rate == 0.0) continue;
      const Bounds bounds = BoundsOf(heads_[position]);
      if (rate > 0.0 ? bounds.HasUpper() : bounds.HasLower()) return true;
    }
    return false;
  }

  // How far rounding of the prices, which the solves leave in proportion to the largest of them,
  // may move a reduced cost.
  double Rounding(Variable variable) const {
    double terms = 0.0;
    double largest_entry = 0.0;
    for (const auto [row, a] : ColumnOf(variable)) {
      terms += std::abs(a * prices_[row]);
      if (!basic_rows_[row]) largest_entry = std::max(largest_entry, std::abs(a));
    }
    terms = std::abs(CostOf(variable)) + std::max(terms, largest_price_ * largest_entry);
    return kUnitRoundoff * (lp_.num_rows() + 1) * terms;
  }

  const DoubtfulRates doubtful_rates_;
  // Whether rows of the inverse are refined to double-doubles before any rate is weighed, for
  // RiseThroughDoubtfulRates(), and what its check of the basis's prices found.
  bool precise_rates_ = false;
  std::optional<double> gain_of_infeasible_prices_;
  // What the answer's objective lies above its basis's vertex's, as VertexMisses() found it.
  double answer_above_vertex_ = 0.0;
  // What that difference may be off by, and the vertex as VertexMisses() refined it: the
  // non-basic part of each row, and the basic values' two halves, by position.
  double answer_above_vertex_rounding_ = 0.0;
  std::vector<ExactishSum> vertex_rhs_;
  DenseVector vertex_high_;
  DenseVector vertex_low_;
  std::vector<bool> vertex_meets_bounds_;  // By variable: the columns, then the rows.
  const LinearProgram& lp_;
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
};

// A basic column or row that misses a bound, by how much, and whether it must rise to meet it.
struct Miss {
  Variable variable;
  double miss;
  bool up;
  // What the answer's objective lies above the objective that the rise starts from.
  double head_start = 0.0;
};

// Whether the answer's point is its basis's vertex: each non-basic column at the value that its
// status names, and each non-basic row's activity, summed nearly exactly, on that bound. The
// misses of the one are then those of the other, as on programs of small integers.
bool PointIsItsBasisVertex(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    const double value = solution.primal_values[col];
    switch (solution.variable_statuses[col]) {
      case VariableStatus::BASIC:
        break;
      case VariableStatus::AT_UPPER_BOUND:
        if (value != bounds.upper) return false;
        break;
      case VariableStatus::AT_LOWER_BOUND:
      case VariableStatus::FIXED_VALUE:
        if (value != bounds.lower) return false;
        break;
      default:
        if (value != 0.0) return false;
        break;
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    ExactishSum beyond = checked.activity_sums()[row];
    switch (solution.constraint_statuses[row]) {
      case ConstraintStatus::BASIC:
        continue;
      case ConstraintStatus::AT_UPPER_BOUND:
        beyond.Add(-bounds.upper);
        break;
      case ConstraintStatus::AT_LOWER_BOUND:
      case ConstraintStatus::FIXED_VALUE:
        beyond.Add(-bounds.lower);
        break;
      default:
        break;
    }
    if (beyond.value() != 0.0) return false;
  }
  return true;
}

// At the vertex itself, a basic column's value is exact, and any miss of its is the vertex's, and
// a basic row misses by what its activity, summed nearly exactly, does: the rounding of the
// activity to a double may leave a share of the miss that a cheap range makes up, and hide the
// rest, which only a costly step meets. Makes `misses` those of the vertex.
void TakeMissesAtTheVertex(const CheckedSolution& checked, std::vector<Miss>& misses) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double rounding = kUnitRoundoff * (lp.num_rows() + 1);
  for (Miss& miss : misses) {
    if (!miss.variable.is_row) continue;
    const Bounds bounds = lp.ConstraintBounds(miss.variable.index);
    ExactishSum beyond = checked.activity_sums()[miss.variable.index];
    beyond.Add(miss.up ? -bounds.lower : -bounds.upper);
    const double past = miss.up ? -beyond.value() : beyond.value();
    if (past > 0.0) miss.miss = past;
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] != VariableStatus::BASIC) continue;
    const Bounds bounds = lp.VariableBounds(col);
    const double value = solution.primal_values[col];
    const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
    const double miss = bounds.Violation(value);
    // Beyond this rounding, the miss is counted already.
    if (miss > 0.0 && !(miss > rounding * std::max(std::abs(value), std::abs(bound)))) {
      misses.push_back({{false, col}, miss, value < bounds.lower});
    }
  }
}

// Whether some basic column or row lies within the tolerance of a bound: it may stand for a vertex
// that misses the bound by less than the value's rounding, which only the basis's own values,
// worked out more closely, tell.
bool BasicValueNearABound(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double tolerance = checked.tolerance();
  const auto near = [&](double value, const Bounds& bounds) {
    for (const double bound : {bounds.lower, bounds.upper}) {
      if (std::isfinite(bound) &&
          std::abs(value - bound) <= tolerance * std::max(1.0, std::abs(bound))) {
        return true;
      }
    }
    return false;
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] == VariableStatus::BASIC &&
        near(solution.primal_values[col], lp.VariableBounds(col))) {
      return true;
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (solution.constraint_statuses[row] == ConstraintStatus::BASIC &&
        near(checked.activities()[row], lp.ConstraintBounds(row))) {
      return true;
    }
  }
  return false;
}

// The vertex's own misses count beside the answer's: where it misses a bound by less than the
// rounding of the answer's values, only it shows the miss; where both miss the same bound, the
// larger counts, once, and a rise from the vertex's counts beyond how far the answer's objective
// lies above the vertex's. The answer's misses in `misses`, and those of the basis's values where
// `non_basic_row_missed` says that they are not the answer's, become the misses to price.
void AddVertexMisses(BasisPricing& pricing, bool non_basic_row_missed, int num_cols,
                     std::vector<Miss>& misses) {
  std::vector<BasisPricing::VertexValue> vertex = pricing.VertexMisses();
  const auto weigh = [&](Variable variable, double miss, bool up) {
    BasisPricing::VertexValue& at_vertex =
        vertex[variable.is_row ? num_cols + variable.index : variable.index];
    if (at_vertex.miss > 0.0 && at_vertex.up == up) {
      if (miss > at_vertex.miss) {
        at_vertex.miss = miss;
        at_vertex.from_answer = true;
      }
    } else {
      misses.push_back({variable, miss, up});
    }
  };
  std::vector<Miss> from_answer;
  from_answer.swap(misses);
  for (const Miss& miss : from_answer) weigh(miss.variable, miss.miss, miss.up);
  if (non_basic_row_missed) pricing.FindBasisValueMisses(weigh);
  const double head_start = pricing.answer_above_vertex();
  for (int slot = 0; slot < Size(vertex); ++slot) {
    if (vertex[slot].miss == 0.0) continue;
    const Variable variable =
        slot < num_cols ? Variable{false, slot} : Variable{true, slot - num_cols};
    misses.push_back({variable, vertex[slot].miss, vertex[slot].up,
                      vertex[slot].from_answer ? 0.0 : head_start});
  }
}

// How far a claimed optimum's objective may lie from the optimum.
double AllowanceOfTheClaim(const CheckedSolution& checked) {
  return checked.tolerance() *
         std::max(1.0, std::abs(checked.PrimalObjective() + checked.program().objective_offset()));
}

// Whether the answer's prices, as they stand, bound the optimum from below: none leaves the basis
// to decide whether a column or row could still gain, along a side without a bound, through a
// rounding that hides its rate, or at prices that are not the basis's own.
bool PricesLeaveNoGainToTheBasis(const CheckedSolution& checked, double allowance) {
  return !checked.MayGainAlongAnEndlessDirection() && !checked.PricedBelowTheNormalDoubles() &&
         !checked.FreeColumnPricedWithinRounding() && !checked.EndlessStepPricedWithinRounding() &&
         !checked.RangeGainWithinRounding(allowance) && !checked.BasicColumnOffItsOwnPrices() &&
         !checked.BasicColumnPricedOff();
}

// Whether the check of a claim may rest on the vertex of `pricing`, proven to be a point of the
// program near the answer (as VertexProvenWithin() says), in place of pricing the misses: where
// the prices also bound the optimum from below, it lies within the allowance of the answer. Where
// they leave that to the basis, the basis must find no gain, nor one that a basic bound cuts
// short over an endless range (a reduced cost of 2e-13 at a degenerate vertex, past which the
// optimum lies 32 further on), nor one that it cannot decide.
bool VertexSettlesTheClaim(const CheckedSolution& checked, BasisPricing& pricing,
                           bool bound_by_inverse) {
  const double allowance = AllowanceOfTheClaim(checked);
  if (!pricing.VertexProvenWithin(0.5 * allowance, bound_by_inverse)) return false;
  if (PricesLeaveNoGainToTheBasis(checked, allowance)) return true;
  const BasisGain gain = FindBasisGain(checked, allowance);
  return !gain.beyond_allowance && !gain.behind_short_step && !gain.undecided;
}

// The steps of the dual simplex from the basis's vertex, refined after each (see
// BasisPricing::RiseAlongDualSteps): where a miss that the doubles cannot hold decides which bound
// the next step must meet. On a basis that a step leaves nearly singular, only the doubles' own
// update may show what it carried past a bound, and the steps as doubles update them count too.
double RiseAlongRefinedSteps(const CheckedSolution& checked, const Miss& miss) {
  BasisPricing from_vertex(checked);
  if (!from_vertex.Factorize()) return 0.0;
  bool vertex_up = miss.up;
  const double vertex_miss = from_vertex.MoveToBasisValues(miss.variable, vertex_up, true);
  if (!(vertex_miss > 0.0)) return 0.0;
  return from_vertex.RiseAlongDualSteps(miss.variable, vertex_miss, vertex_up, 0.0, false, true);
}

}  // namespace

double BasisRiseToMeetBounds(const CheckedSolution& checked, DoubtfulRates doubtful_rates) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  // The basic columns and rows that miss their bounds beyond the rounding of their terms (a
  // column's value or bound, a row's terms at the point), largest miss first. Only a few are
  // priced: each costs a solve and a pass over the matrix, and a basis is factorised only where
  // something is missed.
  const double rounding = kUnitRoundoff * (lp.num_rows() + 1);
  DenseVector row_terms(lp.num_rows(), 0.0);
  for (int col = 0; col < lp.num_cols(); ++col) {
    const double value = solution.primal_values[col];
    if (value == 0.0) continue;
    for (const auto [row, a] : lp.Column(col)) row_terms[row] += std::abs(a * value);
  }
  std::vector<Miss> misses;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (solution.variable_statuses[col] != VariableStatus::BASIC) continue;
    const Bounds bounds = lp.VariableBounds(col);
    const double value = solution.primal_values[col];
    const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
    const double miss = bounds.Violation(value);
    if (miss > rounding * std::max(std::abs(value), std::abs(bound))) {
      misses.push_back({{false, col}, miss, value < bounds.lower});
    }
  }
  // A non-basic row off its bound says that the basis gives its basic variables other values than
  // the answer's.
  bool non_basic_row_missed = false;
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    const double activity = checked.activities()[row];
    const bool basic = solution.constraint_statuses[row] == ConstraintStatus::BASIC;
    double miss = bounds.Violation(activity);
    bool below = activity < bounds.lower;
    if (!(miss > rounding * row_terms[row])) {
      // Within the rounding of its terms, a basic row's miss may still be one that the nearly
      // exact sum shows beyond its doubt: 3 x0 - x1 = 3 at x0 = 1 and x1 = 1e-15.
      if (!basic) continue;
      // The sum less the bound, nearly exactly too: a miss of 5e-38 beside a bound of -1e-7,
      // which no double of the activity holds, is known to the doubt of that difference, and
      // which bound it misses to the sign of that difference alone.
      bool missed = false;
      for (const bool lower : {true, false}) {
        const double bound = lower ? bounds.lower : bounds.upper;
        if (!std::isfinite(bound)) continue;
        ExactishSum beyond = checked.activity_sums()[row];
        beyond.Add(-bound);
        const double past = lower ? -beyond.value() : beyond.value();
        if (past > beyond.doubt() + beyond.rounding()) {
          miss = past;
          below = lower;
          missed = true;
        }
      }
      if (!missed) continue;
    }
    if (basic) {
      misses.push_back({{true, row}, miss, below});
    } else {
      non_basic_row_missed = true;
    }
  }
  // Where the point is not its basis's vertex, a basic value near a bound calls for the basis too.
  const bool at_vertex = PointIsItsBasisVertex(checked);
  if (at_vertex) TakeMissesAtTheVertex(checked, misses);
  const bool near_bound = !at_vertex && BasicValueNearABound(checked);
  if (misses.empty() && !non_basic_row_missed && !near_bound) return 0.0;

  BasisPricing pricing(checked, doubtful_rates);
  if (!pricing.Factorize()) return 0.0;
  // The basis gives its basic variables other values than the answer's only off the vertex.
  if (!at_vertex) {
    AddVertexMisses(pricing, non_basic_row_missed, lp.num_cols(), misses);
    // A vertex proven to be a point of the program bounds the optimum from above by its
    // objective: where that lies within half the allowance above the answer's, meeting the
    // misses, which are then the rounding of the answer's values (rows of 0/1 entries at
    // 1 - 9e-16), costs no more than that, and no rise past the allowance can be found. A rise
    // asked for at its least is a bound from below, which such a point does not give. The
    // vertex that solves its rows exactly is proven here; one that needs the whole inverse to
    // bound its error, only where the misses priced seem to cost more than the allowance.
    if (doubtful_rates == DoubtfulRates::kLeftOut && !misses.empty() &&
        VertexSettlesTheClaim(checked, pricing, false)) {
      return 0.0;
    }
  }
  std::sort(misses.begin(), misses.end(),
            [](const Miss& a, const Miss& b) { return a.miss > b.miss; });
  if (Size(misses) > kMostMissesPriced) misses.resize(kMostMissesPriced);
  // The dual simplex that follows a miss starts from this basis as factorised afresh: once, and
  // copied for each start, whose steps change the copy.
  std::optional<BasisPricing> factorized;
  bool unfactorized = false;
  const auto start_of_steps = [&]() -> const BasisPricing* {
    if (!factorized.has_value() && !unfactorized) {
      factorized.emplace(checked);
      if (!factorized->Factorize()) {
        factorized.reset();
        unfactorized = true;
      }
    }
    return factorized.has_value() ? &*factorized : nullptr;
  };
  double rise = 0.0;
  // From the basis's own values the dual simplex goes on past the misses that its steps carry,
  // once: every miss that it meets then is met on that one way, whichever it started from.
  bool may_go_on = true;
  for (int i = 0; i < Size(misses); ++i) {
    const Miss& miss = misses[i];
    // The dual simplex is followed past its first step, from a basis of its own, for the largest
    // few misses, where that step carries another basic variable, or the entering one, past its
    // bound; not where the least rise is asked for.
    const bool followed = i < kMostMissesFollowed && doubtful_rates == DoubtfulRates::kLeftOut;
    bool carries_past_bounds = false;
    rise = std::max(rise, pricing.RiseToMeetBound(miss.variable, miss.miss, miss.up,
                                                  followed ? &carries_past_bounds : nullptr) -
                              miss.head_start);
    // A step that carries nothing past a bound as the doubles have it may still carry a row past
    // its bound by less than the doubles of its activity hold: a step for nothing, 12 beside
    // -5.874e17, which only a change of basis costing 2.7e11 mends, or a step of 1 a unit, 8e-16
    // beside 1e9, which only a column of 1e16 a unit meets. Only the steps from the vertex,
    // refined after each, show it. Where the vertex is known to meet the missed variable's
    // bounds, no step starts from it.
    const bool refined_steps = !pricing.VertexMeetsBounds(miss.variable);
    if (!carries_past_bounds && followed && refined_steps) {
      rise = std::max(rise, RiseAlongRefinedSteps(checked, miss) - pricing.answer_above_vertex());
      continue;
    }
    if (!carries_past_bounds) continue;
    if (start_of_steps() == nullptr) continue;
    BasisPricing steps = *start_of_steps();
    // Off the vertex, the answer's values are not the basis's, and a step priced at the one and
    // moved from the other may carry a row past a bound that the vertex meets: from the answer's
    // values, only misses carried beyond the tolerance are followed, and the steps go again from
    // the values that the basis gives, where the rise counts from the vertex's objective, which
    // the answer's lies above by its head start.
    const double carried_tolerance = at_vertex ? 0.0 : checked.tolerance();
    rise = std::max(rise, steps.RiseAlongDualSteps(miss.variable, miss.miss, miss.up,
                                                   carried_tolerance, at_vertex && may_go_on) -
                              miss.head_start);
    if (refined_steps) {
      rise = std::max(rise, RiseAlongRefinedSteps(checked, miss) - pricing.answer_above_vertex());
    }
    if (at_vertex) {
      may_go_on = false;
      continue;
    }
    BasisPricing from_vertex = *start_of_steps();
    bool vertex_up = miss.up;
    const double vertex_miss = from_vertex.MoveToBasisValues(miss.variable, vertex_up);
    if (vertex_miss > 0.0) {
      rise = std::max(rise, from_vertex.RiseAlongDualSteps(miss.variable, vertex_miss, vertex_up,
                                                           0.0, may_go_on) -
                                pricing.answer_above_vertex());
      may_go_on = false;
    }
  }
  // The steps above leave the basis of `pricing`, and the vertex that it refined, as they were.
  if (!at_vertex && doubtful_rates == DoubtfulRates::kLeftOut &&
      rise > AllowanceOfTheClaim(checked) && VertexSettlesTheClaim(checked, pricing, true)) {
    return 0.0;
  }
  return rise;
}

BasisGain FindBasisGain(const CheckedSolution& checked, double allowance) {
  BasisGain found;
  BasisPricing pricing(checked);
  if (!pricing.Factorize()) return found;
  const LinearProgram& lp = checked.program();
  // A variable of endless range that a basic variable's bound stops too soon may hide an endless
  // step, or a long gain, behind that bound: once it has entered, the prices of the new basis may
  // show one. The basis takes such steps, the largest price first, for a few pivots; each costs a
  // factorisation, and what hides behind a few bounds shows within as many.
  constexpr int kMostSteps = 16;
  // A variable whose step leads to a basis that cannot be factorised is not taken again.
  std::vector<bool> refused_columns(lp.num_cols(), false);
  std::vector<bool> refused_rows(lp.num_rows(), false);
  const auto refused = [&](Variable variable) -> std::vector<bool>::reference {
    return (variable.is_row ? refused_rows : refused_columns)[variable.index];
  };
  for (int steps = 0; steps <= kMostSteps; ++steps) {
    // A gain beyond rounding enters before one that only the costs along its direction show.
    Variable entering = {false, -1};
    BasisPricing::Gain best;
    Variable entering_within_rounding = {false, -1};
    BasisPricing::Gain best_within_rounding;
    const auto weigh = [&](Variable variable) {
      if (pricing.IsBasic(variable)) return;
      const BasisPricing::Gain gain = pricing.GainOf(variable, allowance);
      if (gain.kind == BasisPricing::Gain::kBeyondAllowance) found.beyond_allowance = true;
      if (gain.kind == BasisPricing::Gain::kUndecided) found.undecided = true;
      if (gain.kind != BasisPricing::Gain::kBehindShortStep) return;
      if (steps == 0 && !gain.within_rounding) found.behind_short_step = true;
      if (gain.stopping_position < 0 || refused(variable)) return;
      Variable& chosen = gain.within_rounding ? entering_within_rounding : entering;
      BasisPricing::Gain& chosen_gain = gain.within_rounding ? best_within_rounding : best;
      if (std::abs(gain.price) > std::abs(chosen_gain.price)) {
        chosen = variable;
        chosen_gain = gain;
      }
    };
    for (int col = 0; col < lp.num_cols() && !found.beyond_allowance; ++col) weigh({false, col});
    for (int row = 0; row < lp.num_rows() && !found.beyond_allowance; ++row) weigh({true, row});
    if (entering.index < 0) {
      entering = entering_within_rounding;
      best = best_within_rounding;
    }
    if (found.beyond_allowance || entering.index < 0 || steps == kMostSteps) break;
    bool restored = false;
    if (pricing.Pivot(entering, best, &restored)) continue;
    if (!restored) break;
    refused(entering) = true;
  }
  return found;
}

bool BasisMayStillGain(const CheckedSolution& checked, double allowance) {
  return FindBasisGain(checked, allowance).beyond_allowance;
}

}  // namespace optimization::trelp
