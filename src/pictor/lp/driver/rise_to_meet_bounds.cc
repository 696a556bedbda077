// What meeting a bound that a basic value misses costs at the least. A miss within the tolerance
// lets an answer pass for feasible, but the optimum may lie far past its objective where only a
// costly step meets that bound: the cheapest step of the dual simplex that moves the value back,
// from prices that stay feasible, bounds how far. Here are that step, across the ranges of the
// columns and rows that make up only part of the miss and past a step for nothing, and the chains
// of such steps, each from the basis that the one before left, until nothing beyond rounding is
// missed, so that a cheap first step cannot hide a costly one behind it.
#include "pictor/lp/driver/basis_pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace optimization::trelp::basis_check {

namespace {

// How many steps of the dual simplex a followed miss takes at the most: a few, or, while the
// rise so far is a share of the claim's allowance, one for every few rows of the program, up to a
// cap. On a camera path each step may carry the miss on by a frame only: over the 304 rows of 11
// frames, 16 steps rise by 3.5e-7 of an allowance of 1e-6, and 35 by 2.8e-6; over the 912 rows of
// 30 frames, 120 steps rise by 1.15e-4 of an allowance of 2.3e-5. A rise far below the allowance
// is not followed so far, since each step costs a factorisation.
constexpr int kLeastDualSteps = 16;
constexpr int kRowsPerDualStep = 4;
constexpr int kMostDualSteps = 256;
constexpr double kShareOfAllowanceToGoOn = 0.125;
// The most rows of a basis that the dual steps go on through every miss on: each step past the
// misses that the first one carries costs a factorisation, which on the stabiliser's camera paths
// of 30 frames and more takes longer than the solve's own pivots.
constexpr int kMostRowsToGoOn = 512;
// The most rows of a basis on which the steps give up where a pivot leads to a basis that doubles
// cannot factorise: on the stabiliser's camera paths, of hundreds of rows, a chain that follows
// misses of a unit in the last place for a dozen steps meets such bases where the optimum holds.
constexpr int kMostRowsToGiveUpPastAFailedPivot = 64;
// How many times what its correction moves it by a part of a direction may be off by.
constexpr double kDirectionDoubtShare = 2.0;
// How many times its correction a rate from a refined row of the inverse must be, to count.
constexpr double kRefinedRateShare = 1e3;
// How many times its doubt a rate refined to double-doubles may be and still be taken for what
// its exact value says.
constexpr double kExactRateShare = 4.0;
// The most rows of a basis whose rates are decided exactly, and the most work, in multiplications
// modulo a prime, of each sign.
constexpr int kMostRowsOfExactRates = 8;
constexpr double kMostExactStepRateWork = 1e6;
// The trial sizes of an exact part, each this factor above the one before, as far as the last.
constexpr double kExactRateTrialFactor = 0x1p-20;
constexpr int kExactRateTrials = 16;
// How many times its doubt a rate worked out to double-doubles must be to show that a miss can be
// met through it: one barely beyond its doubt may still be 0.
constexpr double kPreciseRateMargin = 1e3;
// How many times its doubt a step's rate must be for its length to be known well enough that a
// failed pivot past it ends the steps with what they proved: through a rate within that, the
// step may carry any basic value anywhere.
constexpr double kKnownStepRateShare = 4.0;

}  // namespace

double BasisPricing::RiseToMeetBound(Variable variable, double miss, bool up,
                                     bool* carries_past_bounds) {
  if (carries_past_bounds != nullptr) *carries_past_bounds = false;
  const int position = PositionOf(variable);
  if (position < 0) return 0.0;
  InverseRowEntries inverse_row = InverseRow(position);
  std::vector<Step> steps;
  ForEachStep(inverse_row, up, kNone, {false, false}, kNone,
              [&](const Step& step) { steps.push_back(step); });
  // Where not even the rates worked out to double-doubles give a step, their exact signs may.
  if (steps.empty() && precise_rates_) {
    exact_rates_in_doubt_ = true;
    ForEachStep(inverse_row, up, kNone, {false, false}, kNone,
                [&](const Step& step) { steps.push_back(step); });
    exact_rates_in_doubt_ = false;
  }
  Step cheapest;
  for (const Step& step : steps) {
    if (Cheaper(step, cheapest)) cheapest = step;
  }
  if (cheapest.entering.index < 0) return RiseThroughDoubtfulRates(variable);
  // The cheapest step may cost any amount, through a rate below the doubles: where the optimum
  // lies is not decided.
  if (CostUnknownBelowTheDoubles(cheapest)) {
    miss_undecided_ = true;
    return kInfinity;
  }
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

double BasisPricing::RiseThroughDoubtfulRates(Variable variable) {
  if (precise_rates_ || doubtful_rates_ == DoubtfulRates::kAtTheirLeast) return 0.0;
  BoundMiss vertex = VertexMiss(variable);
  // A miss that only the exact vertex shows is beyond what the refined prices hold as well:
  // prices that gain without end at a reduced cost within the tolerance (a copy of a basic column
  // that costs 1e-7 less, held off only by that column's bound) do not excuse the rise: the
  // answer rests on that miss, and no claim is proven where meeting it costs more than the
  // allowance. Such a rise is no bound on the optimum, and the least rise is never asked here.
  // It counts in place of the miss that the residuals show, which may be their rounding.
  bool exact_miss = false;
  const int slot = variable.is_row ? lp_.num_cols() + variable.index : variable.index;
  if (slot < Size(exact_vertex_misses_) && exact_vertex_misses_[slot].miss > 0.0) {
    vertex = exact_vertex_misses_[slot];
    exact_miss = true;
  }
  if (!(vertex.miss > 0.0)) return 0.0;
  // The basis that meets the miss through a rate that only double-doubles show holds that rate
  // as a pivot, which no factorisation in doubles holds: where the optimum lies then, doubles
  // cannot tell.
  if (MetOnlyThroughPreciseRates(variable, vertex.up)) {
    miss_undecided_ = true;
    return kInfinity;
  }
  // A rate within a few times its doubt still prices the miss, where the basis's prices are
  // feasible.
  if (!gain_of_infeasible_prices_.has_value()) {
    gain_of_infeasible_prices_ = GainOfInfeasiblePrices();
  }
  const double infeasible_gain = *gain_of_infeasible_prices_;
  if (!(infeasible_gain < kInfinity) && !exact_miss) return 0.0;
  precise_rates_ = true;
  const double rise = RiseToMeetBound(variable, vertex.miss, vertex.up);
  precise_rates_ = false;
  if (!(infeasible_gain < kInfinity)) return rise;
  return std::max(0.0, rise - infeasible_gain);
}

bool BasisPricing::MetOnlyThroughPreciseRates(Variable variable, bool up) {
  precise_rates_ = true;
  InverseRowEntries inverse_row = InverseRow(PositionOf(variable));
  bool met = false;
  ForEachStep(inverse_row, up, kNone, {false, false}, kNone, [&](const Step& step) {
    met |= std::abs(step.rate) > kPreciseRateMargin * step.rate_doubt;
  });
  precise_rates_ = false;
  return met;
}

BasisPricing::RefinedPrices BasisPricing::RefinePrices() {
  DenseVector costs(lp_.num_rows(), 0.0);
  for (int position = 0; position < Size(heads_); ++position) {
    costs[position] = CostOf(heads_[position]);
  }
  const auto residuals_of = [&](const DenseVector& high, const DenseVector& low) {
    DenseVector residuals(lp_.num_rows(), 0.0);
    for (int at = 0; at < Size(heads_); ++at) {
      ExactishValue residual;
      residual.Add(costs[at]);
      for (const auto [row, a] : ColumnOf(heads_[at])) {
        residual.AddProduct(-a, high[row]);
        residual.AddProduct(-a, low[row]);
      }
      residuals[at] = residual.value();
    }
    return residuals;
  };
  RefinedPrices prices;
  prices.high = LeftSolve(costs);
  prices.low.assign(lp_.num_rows(), 0.0);
  const DenseVector correction = LeftSolve(residuals_of(prices.high, prices.low));
  for (int row = 0; row < lp_.num_rows(); ++row) {
    prices.low[row] = AddKeepingRounding(prices.high[row], correction[row]);
  }
  const DenseVector last = LeftSolve(residuals_of(prices.high, prices.low));
  prices.doubts.assign(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    prices.low[row] += last[row];
    prices.doubts[row] = std::abs(last[row]) + kUnitRoundoff * std::abs(prices.low[row]);
  }
  // A basic row's price is 0 exactly.
  for (const Variable head : heads_) {
    if (!head.is_row) continue;
    prices.high[head.index] = prices.low[head.index] = prices.doubts[head.index] = 0.0;
  }
  return prices;
}

BasisPricing::RefinedReducedCost BasisPricing::ReducedCostAt(const RefinedPrices& prices,
                                                             Variable variable) const {
  ExactishSum price;
  price.Add(CostOf(variable));
  double doubt = 0.0;
  for (const auto [row, a] : ColumnOf(variable)) {
    price.AddProduct(-a, prices.high[row]);
    price.AddProduct(-a, prices.low[row]);
    doubt += std::abs(a) * prices.doubts[row];
  }
  return {price.value(), kRefinedRateShare * doubt + price.doubt() + price.rounding()};
}

double BasisPricing::GainOfInfeasiblePrices() {
  const RefinedPrices prices = RefinePrices();
  double gain = 0.0;
  const auto weigh = [&](Variable variable) {
    if (IsBasic(variable)) return;
    const Directions free_to = FreeTo(variable);
    if (!free_to.rise && !free_to.fall) return;
    const RefinedReducedCost reduced = ReducedCostAt(prices, variable);
    const bool rising = reduced.value < 0.0;
    if (!(std::abs(reduced.value) > reduced.doubt) || (rising ? !free_to.rise : !free_to.fall)) {
      return;
    }
    gain += std::abs(reduced.value) * Room(variable, rising);
  };
  for (int col = 0; col < lp_.num_cols(); ++col) weigh({false, col});
  for (int row = 0; row < lp_.num_rows(); ++row) weigh({true, row});
  return std::isnan(gain) ? kInfinity : gain;
}

bool BasisPricing::CostUnknownBelowTheDoubles(const Step& step) const {
  return step.below_the_doubles && step.cost_rate > 0.0 &&
         doubtful_rates_ == DoubtfulRates::kLeftOut;
}

double BasisPricing::GapAtRefinedPrices() {
  const RefinedPrices prices = RefinePrices();
  // Each non-basic row's activity, nearly exactly: the point's basic values are rounded, and its
  // rows at a bound miss them by that rounding.
  std::vector<ExactishSum> activities(lp_.num_rows());
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double value = ValueOf({false, col});
    if (value == 0.0) continue;
    for (const auto [row, a] : lp_.Column(col)) activities[row].AddProduct(a, value);
  }
  // At the exact prices, every basic variable's reduced cost is 0, so the point's objective lies
  // above its vertex's by the reduced costs off the basis times their distances from their bounds:
  // summed with their signs, since a basic value's rounding moves several rows that cancel, and
  // with what the refined reduced costs may be off by over those distances apart.
  ExactishSum above_vertex;
  double doubt = 0.0;
  double gain = 0.0;
  const auto weigh = [&](Variable variable) {
    if (IsBasic(variable)) return;
    const RefinedReducedCost reduced = ReducedCostAt(prices, variable);
    double off = 0.0;
    if (variable.is_row) {
      ExactishSum& beyond = activities[variable.index];
      beyond.Add(-NonbasicValueOf(variable));
      off = beyond.value();
      doubt += std::abs(reduced.value) * (beyond.doubt() + beyond.rounding());
    } else {
      off = ValueOf(variable) - NonbasicValueOf(variable);
    }
    if (off != 0.0) {
      above_vertex.AddProduct(reduced.value, off);
      doubt += reduced.doubt * std::abs(off);
    }
    // What leaving the bound may gain, where the exact reduced cost may have the sign of a gain.
    const Directions free_to = FreeTo(variable);
    for (const bool rising : {true, false}) {
      if (!(rising ? free_to.rise : free_to.fall)) continue;
      const bool may_gain =
          rising ? reduced.value - reduced.doubt < 0.0 : reduced.value + reduced.doubt > 0.0;
      if (!may_gain) continue;
      const double room = Room(variable, rising);
      if (room > 0.0) gain += (std::abs(reduced.value) + reduced.doubt) * room;
    }
  };
  for (int col = 0; col < lp_.num_cols(); ++col) weigh({false, col});
  for (int row = 0; row < lp_.num_rows(); ++row) weigh({true, row});
  const double gap = std::abs(above_vertex.value()) + above_vertex.doubt() +
                     above_vertex.rounding() + doubt + gain;
  return std::isnan(gap) ? kInfinity : gap;
}

bool BasisPricing::Cheaper(const Step& a, const Step& b) {
  if (b.entering.index < 0) return a.entering.index >= 0;
  if (std::isfinite(a.price) || std::isfinite(b.price)) return a.price < b.price;
  return a.cost_rate * std::abs(b.rate) < b.cost_rate * std::abs(a.rate);
}

double BasisPricing::CostOfMove(const Step& step, double amount) {
  if (std::isfinite(step.price) || amount == 0.0) return amount * step.price;
  const double rate = std::abs(step.rate);
  // A product below the normal doubles has lost its digits, or all of it, before the division by
  // the rate brings it back up: a miss of 1e-323 at 0.25 a unit, over a rate of 5e-324, costs 0.5.
  const double product = amount * step.cost_rate;
  const double by_cost = product / rate;
  const bool keeps_digits = std::isnormal(product) || step.cost_rate == 0.0;
  return keeps_digits && std::isfinite(by_cost) ? by_cost : amount / rate * step.cost_rate;
}

double BasisPricing::CostOfMoveBeyond(const Step& to, const Step& from, double amount) {
  return CostOfMove(to, amount) - CostOfMove(from, amount);
}

BasisPricing::Step BasisPricing::CheapestStep(InverseRowEntries& inverse_row, bool up,
                                              Variable left, Directions left_free_to,
                                              Variable entered) {
  Step cheapest;
  ForEachStep(inverse_row, up, left, left_free_to, entered, [&](const Step& step) {
    if (Cheaper(step, cheapest)) cheapest = step;
  });
  return cheapest;
}

double BasisPricing::PreciseRounding(Variable variable) {
  const double rounding = Rounding(variable);
  double terms = std::abs(CostOf(variable));
  for (const auto [row, a] : ColumnOf(variable)) terms += std::abs(a * prices_[row]);
  // PriceDoubt() is twice the correction.
  const double refined =
      0.5 * kRefinedRateShare * PriceDoubt(variable) + kUnitRoundoff * (lp_.num_rows() + 1) * terms;
  return std::min(rounding, refined);
}

template <typename Visit>
void BasisPricing::ForEachStep(InverseRowEntries& row_of_inverse, bool up, Variable left,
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
    // A rate or price that is no number, of terms past the largest double that cancel, says
    // nothing of whether the variable meets the miss, nor of what that costs: taken for a step,
    // such a rate of a column at no cost, of entries of 1e10 beside rows of the inverse of 1e300,
    // met a miss for nothing that only a column of 1e6 a unit meets, and such a price, of prices
    // of 1e305 and -1e305 over entries of 1e5, counted as 0. Such a variable makes no step here.
    const double own_price = priced_at_zero ? 0.0 : Price(other);
    if (std::isnan(rate) || std::isnan(own_price)) return;
    // Worked out to double-doubles, a rate within a few times its doubt may still be exactly 0,
    // as that of a copy of a basic column is: no step at all, at any price. On a basis of a few
    // rows, one prime tells.
    if (double_doubles && std::abs(rate) <= kExactRateShare * rate_doubt &&
        !RateIsOtherThanZero(other, row_of_inverse.position)) {
      return;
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
                               (priced_at_zero || !(std::abs(own_price) > PreciseRounding(other)));
      if (doubtful_rates_ == DoubtfulRates::kLeftOut && !for_nothing) {
        // On a basis of a few rows, the exact sign of such a rate says whether the step is there
        // and which way it goes, and the exact part how large the rate may be at the most: the
        // least that the step may cost. A miss of 8e-15 of a row of -8 that only a column of cost
        // 11 meets, through a rate that double-doubles leave at 0, is no rounding of a program
        // that the tolerance alone makes feasible: meeting it costs 2.9e271.
        if (double_doubles && exact_rates_in_doubt_) {
          const int position = row_of_inverse.position;
          const int sign = ExactRateSign(other, position);
          const bool rising = (sign < 0) == up;
          if (sign == 0 || (rising ? !free_to.rise : !free_to.fall)) return;
          // The doubt itself may have fallen below the doubles with the rate: the exact part
          // bounds the rate's size too.
          const double largest_rate =
              ExactRateBound(other, position, sign, std::abs(rate) + rate_doubt);
          if (!std::isfinite(largest_rate)) return;
          const double price = own_price;
          const double price_doubt = priced_at_zero ? 0.0 : PreciseRounding(other);
          const double cost_rate = std::max(0.0, (rising ? price : -price) - price_doubt);
          // A part below the smallest double is bounded by it from above only: the step through
          // it may cost any amount past its price (a rate of 1e-600, a row of 1e-300 met through
          // one of -1e300, at a price of 1e-50 a unit, costs 1e250 where 5e-324 would cost 2e-27).
          const bool below_the_doubles = largest_rate == std::numeric_limits<double>::denorm_min();
          visit(Step{other, sign * largest_rate, rising, cost_rate / largest_rate, rate_doubt,
                     (rising ? price : -price) >= 0.0, cost_rate, below_the_doubles});
        }
        return;
      }
      // The true rate may be as large as the doubt, of either sign: each way that the
      // variable may move, at the least cost that such a rate gives.
      const double largest_rate = std::abs(rate) + rate_doubt;
      const double price = for_nothing ? 0.0 : own_price;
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
    const double price = own_price;
    // Over a rate of 1e-20, the rounding of the basis's prices is worth more than the price of
    // most steps: where the rates are worked out to double-doubles, a price counts only beyond
    // that rounding.
    const double price_doubt = precise_rates_ && !priced_at_zero ? PreciseRounding(other) : 0.0;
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

double BasisPricing::RiseAcrossRanges(std::vector<Step>& steps, double miss, int position,
                                      bool up) {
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

double BasisPricing::RiseOfTheRestThroughPreciseRates(const std::vector<Step>& crossed,
                                                      const Step& reached, int position, bool up) {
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
  const auto weigh = [&](const Step& step) {
    if (was_crossed(step.entering) || !(std::abs(step.rate) > step.rate_doubt)) return;
    if (Cheaper(step, cheapest)) cheapest = step;
  };
  ForEachStep(inverse_row, up, kNone, {false, false}, kNone, weigh);
  // Where none of those rates gives a step, their exact signs may.
  if (cheapest.entering.index < 0) {
    exact_rates_in_doubt_ = true;
    ForEachStep(inverse_row, up, kNone, {false, false}, kNone, weigh);
    exact_rates_in_doubt_ = false;
  }
  precise_rates_ = false;
  if (cheapest.entering.index < 0 || !Cheaper(reached, cheapest)) return 0.0;
  if (CostUnknownBelowTheDoubles(cheapest)) return kInfinity;
  return std::max(0.0, CostOfMoveBeyond(cheapest, reached, left) - infeasible_gain);
}

double BasisPricing::MadeUp(const Step& step) const {
  const Bounds bounds = BoundsOf(step.entering);
  return (bounds.upper - bounds.lower) * std::abs(step.rate);
}

bool BasisPricing::MakesUpOnlyPart(const Step& step, double miss) const {
  return miss - MadeUp(step) > RangeRounding(step, miss);
}

double BasisPricing::RangeRounding(const Step& step, double miss) const {
  const Bounds bounds = BoundsOf(step.entering);
  const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
  const double range = bounds.upper - bounds.lower;
  return (range == 0.0 ? 0.0 : range * step.rate_doubt) + rounding * miss;
}

double BasisPricing::RiseAfterDegenerateStep(int position, const InverseRowEntries& inverse_row,
                                             double miss, const Step& step) {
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

bool BasisPricing::CarriedBeyondDoubt(int position, Variable leaving, const Step& step,
                                      const DenseVector& direction, double move,
                                      const CarriedMiss& carried) {
  // Back to the basis that the step left, which factorised before.
  const Variable entering = heads_[position];
  heads_[position] = leaving;
  if (!entering.is_row) basic_columns_[entering.index] = false;
  if (!leaving.is_row) basic_columns_[leaving.index] = true;
  if (!FactorizeScaledBasis()) return true;
  // The direction's residual, summed nearly exactly, solved: what the direction is off by.
  std::vector<ExactishValue> residual(lp_.num_rows());
  for (const auto [row, a] : ColumnOf(entering)) residual[row].Add(a);
  for (int at = 0; at < Size(heads_); ++at) {
    if (direction[at] == 0.0) continue;
    for (const auto [row, b] : ColumnOf(heads_[at])) residual[row].AddProduct(-b, direction[at]);
  }
  DenseVector residual_values(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) residual_values[row] = residual[row].value();
  const DenseVector correction = InverseTimesResidual(std::move(residual_values));
  // The move is known to the rate's doubt, and each basic value's change to that and to twice
  // what the correction moves its part of the direction by. A rate within its doubt may be 0,
  // and the step carry nothing.
  const double rate = std::abs(step.rate);
  if (!(rate > step.rate_doubt)) return false;
  const double move_share = step.rate_doubt / (rate - step.rate_doubt);
  const int at = carried.position;
  const double part = at == position ? -1.0 : direction[at];
  const double part_doubt = at == position ? 0.0 : kDirectionDoubtShare * std::abs(correction[at]);
  const double change_doubt = std::abs(move) * (part_doubt + std::abs(part) * move_share);
  if (!(carried.miss > change_doubt)) return false;
  // A miss that the tolerance lets pass may be what the claim rests on, priced by steps that
  // doubles cannot take; one beyond it is not.
  const Bounds bounds = BoundsOf(at == position ? entering : heads_[at]);
  const double bound = carried.up ? bounds.lower : bounds.upper;
  return carried.miss > tolerance_ * std::max(1.0, std::abs(bound));
}

double BasisPricing::RiseAlongDualSteps(Variable variable, double miss, bool up, double tolerance,
                                        bool go_on, bool from_vertex) {
  int position = PositionOf(variable);
  double rise = 0.0;
  double shifted_away = 0.0;
  // The most that the steps so far prove: a later shift of a cost takes nothing from them.
  double best = 0.0;
  // Whether a step went through a price of the wrong sign that no bound lets the cost shift
  // away, and the most that the steps rise by from there on, which they do not prove.
  bool past_infeasible_price = false;
  double best_past_infeasible_price = 0.0;
  const auto reach = [&](double rise_so_far) {
    double& most = past_infeasible_price ? best_past_infeasible_price : best;
    most = std::max(most, rise_so_far);
  };
  // Whether the steps went on past the misses that the first one carried.
  bool went_on = false;
  // Whether the miss now followed is one that the step before carried.
  bool carried = false;
  // The last step taken, while what it carried past a bound is what the steps go on with.
  struct TakenStep {
    int position;
    Variable leaving;
    Step step;
    DenseVector direction;
    double move;
    CarriedMiss carried;
  };
  std::optional<TakenStep> last;
  // What meeting the miss that the step before carried costs is unknown where the basis that it
  // led to cannot be priced in doubles: on a basis of a few rows, after steps priced feasibly,
  // that counts as endless where the rise is to refute a claim, as where a pivot fails.
  const auto unknown_past_last_step = [&]() {
    return last.has_value() && last->carried.position >= 0 &&
           doubtful_rates_ == DoubtfulRates::kLeftOut && last->step.priced_feasibly &&
           !past_infeasible_price && Size(heads_) <= kMostRowsToGiveUpPastAFailedPivot &&
           CarriedBeyondDoubt(last->position, last->leaving, last->step, last->direction,
                              last->move, last->carried);
  };
  const int most_steps =
      std::clamp(lp_.num_rows() / kRowsPerDualStep, kLeastDualSteps, kMostDualSteps);
  for (int steps = 0; steps < most_steps && position >= 0; ++steps) {
    if (steps >= kLeastDualSteps &&
        !(std::max(best, best_past_infeasible_price) >= kShareOfAllowanceToGoOn * allowance_)) {
      break;
    }
    InverseRowEntries inverse_row = InverseRow(position);
    // A basis whose inverse holds rates past the largest double (a row of entries of 1e300,
    // carried past its bound through a rate of 3.75e-13, met only through a rate of 3e311)
    // overflows in its row of the inverse, and its rates and prices say nothing of the step.
    if (!std::all_of(inverse_row.entries.begin(), inverse_row.entries.end(),
                     [](double entry) { return std::isfinite(entry); })) {
      if (unknown_past_last_step()) return kInfinity;
      break;
    }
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
    // Where nothing meets a miss that the step before carried, as doubles have the rates, the
    // program would have no point that meets the bound, where the given one has: the rates worked
    // out to double-doubles, and on a basis of a few rows their exact signs, say what meeting it
    // costs at the least (a row carried 2.55 past its bound, on rows that are multiples of each
    // other but for a part in 1e9, that only a rate below the doubles' rounding meets). So would
    // it where nothing meets the largest miss left once the steps went on, which the optimum must
    // meet as much: a row missed by 6.7e-30 that only a row's rate of 2.7e-29 meets, left of terms
    // of 1 that cancel, for a rise of 0.25.
    const bool followed_on = (carried || went_on) && doubtful_rates_ == DoubtfulRates::kLeftOut;
    const bool look_closer = from_vertex || followed_on;
    if (step.entering.index < 0 && look_closer) {
      precise_rates_ = true;
      InverseRowEntries precise_row = InverseRow(position);
      choose(precise_row);
      if (step.entering.index < 0 && (followed_on || from_vertex)) {
        exact_rates_in_doubt_ = true;
        choose(precise_row);
        exact_rates_in_doubt_ = false;
      }
      precise_rates_ = false;
      through_doubt = step.entering.index >= 0 && std::abs(step.rate) <= step.rate_doubt;
    }
    if (step.entering.index < 0) break;
    if (CostUnknownBelowTheDoubles(step)) return kInfinity;
    if (!std::isfinite(step.rate) || std::isnan(step.price)) {
      if (unknown_past_last_step()) return kInfinity;
      break;
    }
    // Where the entering variable's range makes up only part of the miss, the step is a long
    // one, which the prices of this basis price on: the basis that the step leads to may hold
    // the rest only through a pivot that doubles cannot solve with. So it is where the prices of
    // the wrong sign are all of variables with a bound either way, whose costs may move to make
    // them 0 (below), for a rise that refutes a claim: a row's price of 0 taken for its wrong-
    // signed 8e-300, whose range of 1e-12 makes up 1e-28 of a miss of 1.25e287, is no step that
    // meets it; a column of 1e-23 a unit of the miss does, for 1.25e264.
    double wrong_signed_shift = 0.0;
    const bool long_step_priced =
        priced_feasibly || (doubtful_rates_ == DoubtfulRates::kLeftOut &&
                            ShiftOfWrongSignedPrices(all_steps, wrong_signed_shift));
    if (long_step_priced && MakesUpOnlyPart(step, miss)) {
      reach(rise + RiseAcrossRanges(all_steps, miss, position, up) - shifted_away -
            wrong_signed_shift);
    }
    rise += CostOfMove(step, miss);
    reach(rise - shifted_away);
    if (through_doubt) break;
    // A step through a price of the wrong sign, taken as 0, would leave prices past it that
    // are not feasible, by as much as that price over the step's rate: no bound follows from
    // them. Unless the variable has a bound either way: then its cost moves by that price, to
    // make it 0, which moves the program's optimum and the dual objective that the rise counts
    // from by no more than the price times the variable's largest value each. A row's miss that
    // a column of price -1e-13 within the range of 8e-8 repairs may push another row past its
    // bound by 0.1, which only a column of cost 1e7 meets.
    // A variable with no bound the way that it moves leaves no such shift: the steps go on with
    // its price taken as 0, which the tolerance allows, and what they rise by from there on
    // counts too, unproven. The claim rests on that price and the misses together: a free
    // column priced 1e-6 the wrong way that meets a row's miss of 3e-11 may carry another row
    // past its bound, whose repair costs 24.
    if (!step.priced_feasibly) {
      const Bounds bounds = BoundsOf(step.entering);
      const double largest = std::max(std::abs(bounds.lower), std::abs(bounds.upper));
      if (std::isfinite(largest)) {
        const double price = Price(step.entering);
        ShiftCost(step.entering, -price);
        shifted_away += 2.0 * std::abs(price) * largest;
      } else {
        past_infeasible_price = true;
      }
    }
    const DenseVector direction = InverseTimes(step.entering);
    const double move = (step.rising ? 1.0 : -1.0) * miss / std::abs(step.rate);
    CarriedMiss next = WorstMissAlong(position, direction, move, step.entering, tolerance, true);
    // A basis that doubles cannot factorise ends the steps. Where the step, priced feasibly as
    // every one before it, carried a basic value past its bound beyond what the move's doubt
    // leaves open, through a rate that is not 0, what meeting that miss costs is unknown, on a
    // basis of a few rows. Unknown counts as endless only where the rise is to refute a claim:
    // the least rise (kAtTheirLeast) excuses a move of the objective, and there it is what the
    // steps before proved.
    // So is it where the step went through a rate within a few times its doubt: its length, and
    // what it carries, are then as unknown as the rate, and the basis that it leads to, singular
    // in doubles, cannot say either (rows that are multiples of each other but for a part in 1e9,
    // where a step through a rate of 3.7e3 known to 3.7e3 seems to carry nothing: 1.4e-5 was all
    // that the steps proved, where meeting the miss costs 0.015).
    // Where the steps end past this one whatever the basis it leads to says, that basis is
    // not factorised: a pivot that fails there ends the steps as well, with what they proved, on
    // a basis of more than a few rows. The steps end at their count, at a rise far below the
    // allowance past the least steps, and, off the vertex, where the step carries nothing past
    // a bound and the steps go on past no miss left.
    const bool last_step =
        steps + 1 >= most_steps ||
        (steps + 1 >= kLeastDualSteps &&
         !(std::max(best, best_past_infeasible_price) >= kShareOfAllowanceToGoOn * allowance_)) ||
        (!from_vertex && next.position < 0 && !(go_on && lp_.num_rows() <= kMostRowsToGoOn));
    if (last_step && Size(heads_) > kMostRowsToGiveUpPastAFailedPivot) break;
    const Variable leaving = heads_[position];
    if (!DualPivot(position, step.entering, direction, move, up)) {
      if (doubtful_rates_ == DoubtfulRates::kLeftOut && step.priced_feasibly &&
          !past_infeasible_price && Size(heads_) <= kMostRowsToGiveUpPastAFailedPivot &&
          (!(std::abs(step.rate) > kKnownStepRateShare * step.rate_doubt) ||
           (next.position >= 0 &&
            CarriedBeyondDoubt(position, leaving, step, direction, move, next)))) {
        return kInfinity;
      }
      break;
    }
    carried = next.position >= 0 && !went_on;
    last = TakenStep{position, leaving, step, direction, move, next};
    // From the vertex, the miss that the step carried is what the vertex it led to misses, which
    // the doubles' update of its values may not show at all: a row of 2.7e-320 less 1e-262 that a
    // step of 1e-300 through an entry of 1e38 carries 8e-324 past its bound of 5e-324.
    if (from_vertex) {
      next = WorstMissOfTheVertex(next);
      carried = next.position >= 0 && !went_on;
    }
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
      last.reset();
    }
  }
  return std::max(best, best_past_infeasible_price);
}

bool BasisPricing::ShiftOfWrongSignedPrices(const std::vector<Step>& steps, double& shift) const {
  shift = 0.0;
  for (const Step& step : steps) {
    if (step.priced_feasibly) continue;
    const Bounds bounds = BoundsOf(step.entering);
    const double largest = std::max(std::abs(bounds.lower), std::abs(bounds.upper));
    if (!std::isfinite(largest)) return false;
    shift += 2.0 * std::abs(Price(step.entering)) * largest;
  }
  return true;
}

void BasisPricing::ShiftCost(Variable variable, double shift) {
  at_kept_basis_ = false;
  if (cost_shifts_.empty()) cost_shifts_.assign(lp_.num_cols() + lp_.num_rows(), 0.0);
  cost_shifts_[variable.is_row ? lp_.num_cols() + variable.index : variable.index] += shift;
}

double BasisPricing::MoveToBasisValues(Variable variable, bool& up, bool refined) {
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

CarriedMiss BasisPricing::WorstMissAlong(int position, const DenseVector& direction, double move,
                                         Variable entering, double tolerance, bool across) const {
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

CarriedMiss BasisPricing::LargestBasicMiss() const {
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

bool BasisPricing::DualPivot(int position, Variable entering, const DenseVector& direction,
                             double move, bool up) {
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
  exact_vertex_misses_.clear();
  if (!FactorizeScaledBasis()) return false;
  ComputePrices();
  return true;
}

int BasisPricing::ExactRateSign(Variable variable, int position) const {
  if (position < 0 || Size(heads_) > kMostRowsOfExactRates) return 0;
  const ExactSystem system = RateSystem(variable, 0.0);
  if (!system.MayDifferFromZero(position)) return 0;
  const double work = system.WorkFor(1);
  std::vector<int> signs;
  if (!(work <= kMostExactStepRateWork) || !system.SolutionSigns({position}, work, signs)) return 0;
  return signs[0];
}

double BasisPricing::ExactRateBound(Variable variable, int position, int sign, double start,
                                    int finer_halvings) const {
  // The part less the trial, on the part's side: below 0 where the part's size is below it.
  const int size = Size(heads_) + 1;
  const int excess_unknown = size - 1;
  const auto below = [&](double trial) {
    ExactSystem system(size);
    for (int at = 0; at < Size(heads_); ++at) {
      for (const auto [row, b] : ColumnOf(heads_[at])) system.AddProduct(row, at, b, 1.0);
    }
    for (const auto [row, a] : ColumnOf(variable)) system.AddProduct(row, size, a, 1.0);
    // sign * part - excess = trial.
    system.AddProduct(excess_unknown, position, sign, 1.0);
    system.AddProduct(excess_unknown, excess_unknown, -1.0, 1.0);
    system.AddProduct(excess_unknown, size, trial, 1.0);
    if (!system.MayDifferFromZero(excess_unknown)) return false;
    const double work = system.WorkFor(1);
    std::vector<int> signs;
    return work <= kMostExactStepRateWork && system.SolutionSigns({excess_unknown}, work, signs) &&
           signs[0] < 0;
  };
  double trial = std::max(start, std::numeric_limits<double>::min());
  if (below(trial)) {
    // The start may lie far above the part: a doubt of 2.4e19, left by prices of 8e12 over
    // entries of 3e38 that cancel, beside a rate of 1. Down a factor at a time while the part
    // stays below, as far as the smallest normal double, past which the search below goes on.
    bool still_below = true;
    for (int i = 0; i < kExactRateTrials && still_below; ++i) {
      const double lower =
          std::max(trial * kExactRateTrialFactor, std::numeric_limits<double>::min());
      still_below = lower < trial && below(lower);
      if (still_below) trial = lower;
    }
    // Fainter still, the least power of two down to the smallest double that the part stays
    // below, by halving the range of exponents: a rate of 2e-292, what is left of entries of 1e8
    // and 1e300 beside 2 that cancel, lies some 650 binary places below a doubt of 4.4e-32, and
    // bounded 320 places down, a miss of 1e-292 through it seemed to cost 1e-126 where it costs
    // 1.5e38.
    if (still_below && trial > std::numeric_limits<double>::min()) {
      int below_exponent = std::ilogb(trial) + 1;
      int above_exponent = std::numeric_limits<double>::min_exponent -
                           std::numeric_limits<double>::digits;  // The smallest double's.
      if (!below(std::ldexp(1.0, above_exponent))) {
        while (below_exponent - above_exponent > 1) {
          const int middle = above_exponent + (below_exponent - above_exponent) / 2;
          (below(std::ldexp(1.0, middle)) ? below_exponent : above_exponent) = middle;
        }
        trial = std::min(trial, std::ldexp(1.0, below_exponent));
      } else {
        trial = std::numeric_limits<double>::denorm_min();
      }
    }
  } else {
    for (int i = 0; !below(trial); ++i) {
      if (i == kExactRateTrials || !std::isfinite(trial)) return kInfinity;
      trial /= kExactRateTrialFactor;
    }
  }
  // A part below the smallest normal double is sought on down through the subnormal ones, to the
  // smallest: bounded by the normal ones alone, a rate of 1.6e-324 would count as 1e-317, and a
  // step through it as costing ten million times less than it does.
  const bool below_the_normal_doubles = trial == std::numeric_limits<double>::min();
  for (const int exponent : {32, 16, 8, 4, 2, 1}) {
    if (exponent == 32 && !below_the_normal_doubles) continue;
    const double smaller = std::ldexp(trial, -exponent);
    if (smaller > 0.0 && below(smaller)) trial = smaller;
  }
  double factor = 1.0;
  for (int halving = 0; halving < finer_halvings; ++halving) {
    factor = std::sqrt(factor == 1.0 ? 0.5 : factor);
    if (below(trial * factor)) trial *= factor;
  }
  return trial;
}

bool BasisPricing::RateIsOtherThanZero(Variable variable, int position) const {
  if (position < 0 || Size(heads_) > kMostRowsOfExactRates) return true;
  return RateSystem(variable, 0.0).MayDifferFromZero(position);
}

}  // namespace optimization::trelp::basis_check
