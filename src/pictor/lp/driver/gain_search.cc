// Whether a column or row at a bound, priced by the basis, gains by leaving it. An answer's prices
// may hide a gain in their rounding, or show one that is only rounding: the basis's own prices,
// the rate along a direction where even those cannot tell, and the length of the step that the
// basic bounds allow decide it. A gain that a basic bound cuts short may go on past it, so such a
// step is taken (Pivot) to look at the basis behind it.
#include "pictor/lp/driver/basis_pricing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "pictor/lp/data/exact_signs.h"

namespace optimization::trelp::basis_check {

namespace {

// How many columns or rows have their rate along their direction worked out, each at the cost of
// a solve with the basis, at one basis.
constexpr int kMostDirectionsPriced = 16;
// The most work, in multiplications modulo a prime, that the exact signs of a direction and its
// rate may take: a basis of a few dozen rows of moderate exponents.
constexpr double kMostExactRateWork = 1e7;
// The most rows of a basis whose directions are worked out exactly even where the corrected one
// shows a part toward a bound.
constexpr int kMostRowsOfRaysSolvedExactlyAnyway = 8;
// The most work that the exact signs of the directions of the columns and rows off a basis
// beyond a step that doubles cannot factorise may take, for a ray that the basis holds: a few
// tenths of a second, on a basis of a few dozen rows that holds a few dozen of endless range.
constexpr double kMostExactRayWorkPastAStep = 4e7;
// How closely the largest that an exact part of a direction may be is narrowed: to within
// 2^(1/16), a few exact solves more, so that the step that it ends is not taken for a much shorter
// one than it is.
constexpr int kFinerHalvingsOfParts = 4;
// The binary exponent of the largest power of two that a double holds.
constexpr double kLargestDoubleExponent = 1023.0;
// How many steps the simplex on the cone of directions takes, on a basis of at most how many
// rows, and how much work, in multiplications modulo a prime, the exact signs of its rates and
// directions may take: a few tenths of a second.
constexpr int kMostTurnsOnTheCone = 64;
constexpr int kMostRowsOfTheCone = 64;
constexpr double kMostExactConeWork = 4e7;
// How many bases' rates modulo the prime are kept: as many as two looks of the steps meet.
constexpr int kMostBasesOfModularRatesKept = 40;
// How many doubles the directions kept at one basis may hold: 16 MiB.
constexpr size_t kMostDoublesOfDirectionsKept = size_t{1} << 21;

}  // namespace

BasisPricing::Gain BasisPricing::GainOf(Variable variable, double allowance) {
  // A row's own reduced cost is its price, whose sign the scaled solve keeps where its value
  // falls below the doubles: it gains, or not, by that sign, at a rate too small for any double.
  if (variable.is_row && prices_underflowed_[variable.index]) {
    const int row = variable.index;
    const double sign = underflowed_signs_[row];
    constexpr double kLeast = std::numeric_limits<double>::denorm_min();
    const Gain gain = GainAt(variable, sign * kLeast, allowance);
    // That sign holds only beyond the price's doubt, which the prices' residual tells: prices
    // that cancel beside entries of 1e300 leave one of 3.3e-316, known to 6.6e-316, where the
    // true one is 1.2e-600 of the other sign, whose step past the largest double gains 0.25.
    // Where the other sign would gain beyond the allowance, which way the row gains is not known.
    if (gain.kind == Gain::kNone && std::abs(prices_[row]) <= PriceDoubt(variable) &&
        GainAt(variable, -sign * kLeast, allowance).kind == Gain::kBeyondAllowance) {
      return {Gain::kUndecided, 0.0};
    }
    // Over a step that a bound ends past the largest double, the least double is no rate that
    // tells what the step gains: weighed exactly, a row's price below the doubles, behind a step
    // of another that gains a unit in 1e315, gains 2 where the optimum's point lies past the
    // doubles and 2e-15 was called optimal.
    if (gain.kind == Gain::kBehindShortStep && gain.stopping_position < 0) {
      const Gain past = GainPastADoubtfulStop(variable, allowance);
      if (past.kind != Gain::kNone) return past;
    }
    return gain;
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
    return GainOfAPriceInDoubt(variable, Rounding(variable), allowance);
  }
  const Gain gain = GainAt(variable, price, allowance);
  // Prices that the basis leaves far from its own, as a basis of entries from 1e-15 to 3e38
  // does, may give a reduced cost beyond their rounding the wrong sign: the costs along the
  // variable's direction tell it where the prices' own residual leaves that sign open. Such a
  // look has an allowance of its own, so that it takes none of the directions that the others
  // are priced along, and only a gain beyond the allowance counts: the steps that the basis takes
  // are the prices' own.
  if ((gain.kind == Gain::kNone || gain.short_of_its_range) &&
      doubtful_directions_priced_ < kMostDirectionsPriced &&
      std::abs(price) <= PriceDoubt(variable)) {
    ++doubtful_directions_priced_;
    const int directions_priced = directions_priced_;
    directions_priced_ = 0;
    const Gain in_doubt = GainOfAPriceInDoubt(variable, PriceDoubt(variable), allowance);
    directions_priced_ = directions_priced;
    if (in_doubt.kind == Gain::kBeyondAllowance) return in_doubt;
    return gain;
  }
  if (!gain.ray || directions_priced_ == kMostDirectionsPriced) return gain;
  // A ray is taken on its rate along its direction, where that is known more closely than the
  // price: the prices' rounding grows with the basis's condition, and a price of -1.3e-15 may be
  // all rounding on an endless face of optima.
  ++directions_priced_;
  RateAlongDirection rate = PriceAlongDirection(variable);
  WeighAgainstResidual(rate);
  if (!(rate.Doubt() < std::abs(price))) return gain;
  if (!rate.IsDecided()) return RayOfExactSign(variable);
  if ((rate.value < 0.0) == gain.rising) {
    return followed_rounding_ ? RayOnTheCorrectedDirection(variable, gain, rate.lift, allowance)
                              : gain;
  }
  return GainAt(variable, rate.Value(), allowance);
}

bool BasisPricing::PriceInDoubtOverALongRoom(double allowance) {
  const auto in_doubt = [&](Variable variable) {
    if (IsBasic(variable)) return false;
    const double price = Price(variable);
    const double doubt = PriceDoubt(variable);
    if (!(doubt > 0.0) || !(std::abs(price) <= doubt)) return false;
    const Directions directions = FreeTo(variable);
    for (const bool rising : {true, false}) {
      // A way that the price says gains is weighed by the checks of the answer's prices.
      if (!(rising ? directions.rise : directions.fall) || (rising ? price : -price) < 0.0) {
        continue;
      }
      const double room = Room(variable, rising);
      if (std::isinf(room) || doubt * room > allowance) return true;
    }
    return false;
  };
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (in_doubt({false, col})) return true;
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (in_doubt({true, row})) return true;
  }
  return false;
}

BasisPricing::Gain BasisPricing::GainOfAPriceInDoubt(Variable variable, double doubt,
                                                     double allowance) {
  const Bounds bounds = BoundsOf(variable);
  const bool within_range = bounds.HasLower() && bounds.HasUpper();
  if (within_range && !(doubt * (bounds.upper - bounds.lower) > allowance)) {
    return {};
  }
  if (directions_priced_ == kMostDirectionsPriced) {
    left_directions_unpriced_ = true;
    return {};
  }
  ++directions_priced_;
  RateAlongDirection rate = PriceAlongDirection(variable);
  if (rate.IsCoarselyDecided()) {
    const Gain gain = GainAt(variable, rate.Value(), allowance);
    const Gain found = followed_rounding_
                           ? RayOnTheCorrectedDirection(variable, gain, rate.lift, allowance)
                           : gain;
    // The coarse doubt is the rounding of the rate's terms, not of the direction's parts, which
    // a basis of rows nearly multiples of each other leaves far off: a part of 1e-257 lost beside
    // parts of 1 may be all the rate there is, of the other sign. On a basis of a few rows the
    // residual says whether the rate is known, and where it is not, its exact sign decides.
    if (found.kind != Gain::kNone || Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) {
      return found;
    }
    WeighAgainstResidual(rate);
    return rate.IsDecided() ? found : GainOfExactSign(variable, rate, allowance);
  }
  // Over the variable's own range, which a rate within the prices' rounding may turn into a
  // gain beyond the allowance (1e235 over 5e-15), the step is as long as that range. A step
  // that a basic variable's bound ends sooner gains the rate over the corrected direction's
  // length: a rate of 8e-242, which prices of 1 hide, over a step of 2e250 that a row's bound
  // of 1e250 ends is a gain of 1.6e9.
  if (within_range) {
    WeighAgainstResidual(rate);
    // A rate that not even the corrected direction tells from 0 gains by its exact sign over the
    // step that the range and the basic bounds leave, as the exact signs of the direction end it:
    // 2e-262 a unit of a range of 1e300 that a basic row, whose part the doubles cancel to 0, ends
    // after 6.25e256. The corrected direction alone would leave out that end.
    if (!rate.IsDecided()) return LongStepOfExactSigns(variable, rate.lift, allowance);
    Gain gain = GainAt(variable, rate.Value(), allowance);
    if (gain.stopping_position < 0) return gain;
    const bool rising = rate.Value() < 0.0;
    const Gain long_step = LongStepGain(
        rate.Value(), rising, CorrectedStepLength(variable, rising, rate.lift), allowance);
    if (long_step.kind != Gain::kNone || gain.kind != Gain::kBehindShortStep) return long_step;
    gain.within_rounding = true;
    return gain;
  }
  WeighAgainstResidual(rate);
  if (!rate.IsDecided()) return GainOfExactSign(variable, rate, allowance);
  return GainAlongCorrectedDirection(variable, rate, allowance);
}

BasisPricing::Gain BasisPricing::GainOfExactSign(Variable variable, const RateAlongDirection& rate,
                                                 double allowance) {
  const Gain ray = RayOfExactSign(variable);
  if (ray.kind != Gain::kNone) return ray;
  const Gain long_step = LongStepOfExactRate(variable, rate.lift, allowance);
  if (long_step.kind != Gain::kNone) return long_step;
  // Where the rounding of parts that cancel leaves the corrected direction no part toward a
  // bound, the step seems endless and its gain unknown; the exact signs say which basic
  // variables truly move toward a bound, and how far at the most: a rate of 2e-262 over a step
  // of 6e256 that a row's part of 1.6e-249 ends, which doubles leave at 0, gains 1.25e-5.
  const Gain exact_long_step = LongStepOfExactSigns(variable, rate.lift, allowance);
  if (exact_long_step.kind != Gain::kNone) return exact_long_step;
  if (Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) return {};
  std::vector<int> signs;
  if (!ExactDirectionSigns(variable, signs)) return {};
  const Gain exact_step = StepOfExactParts(variable, signs, allowance);
  return exact_step.kind != Gain::kNone ? exact_step : StepOfExactSign(variable, signs);
}

BasisPricing::Gain BasisPricing::RayOnTheCorrectedDirection(Variable variable, const Gain& gain,
                                                            int lift, double allowance) const {
  if (!gain.ray || !DirectionMeetsABound(gain.rising)) return gain;
  const double length = CorrectedStepLength(variable, gain.rising, lift);
  if (!std::isfinite(length)) return gain;
  return LongStepGain(gain.price, gain.rising, length, allowance);
}

BasisPricing::Gain BasisPricing::RayOfExactSign(Variable variable) const {
  std::vector<int> signs;
  for (const bool rising : {true, false}) {
    if (!std::isinf(Room(variable, rising))) continue;
    // On a basis of more than a few rows only a ray that the corrected direction shows is worth
    // the exact solve; on a smaller one, a part toward a bound that it shows may be rounding.
    if (Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway && DirectionMeetsABound(rising)) continue;
    if (signs.empty() && !ExactDirectionSigns(variable, signs)) return {};
    const int rate_sign = signs.back();
    if (rate_sign == 0 || (rate_sign < 0) != rising) continue;
    if (ExactDirectionMeetsABound(signs, rising)) continue;
    Gain gain = {Gain::kBeyondAllowance,
                 std::copysign(std::numeric_limits<double>::denorm_min(), rate_sign), rising,
                 kInfinity};
    gain.ray = true;
    return gain;
  }
  return {};
}

bool BasisPricing::ExactDirectionMeetsABound(const std::vector<int>& signs, bool rising) const {
  // The basic variables move by -d per unit of a rising step, by d per unit of a falling one.
  for (int position = 0; position < Size(heads_); ++position) {
    const int move = rising ? -signs[position] : signs[position];
    const Bounds bounds = BoundsOf(heads_[position]);
    if ((move > 0 && bounds.HasUpper()) || (move < 0 && bounds.HasLower())) return true;
  }
  return false;
}

bool BasisPricing::ExactRayPastAStep(Variable entering, int position) {
  const std::vector<Variable> heads = heads_;
  heads_[position] = entering;
  std::vector<bool> basic(lp_.num_cols() + lp_.num_rows(), false);
  for (const Variable head : heads_) {
    basic[head.is_row ? lp_.num_cols() + head.index : head.index] = true;
  }
  bool ray = false;
  double work = 0.0;
  for (int k = 0; k < Size(basic) && !ray && work < kMostExactRayWorkPastAStep; ++k) {
    if (basic[k]) continue;
    const Variable variable =
        k < lp_.num_cols() ? Variable{false, k} : Variable{true, k - lp_.num_cols()};
    const bool rises_without_end = std::isinf(Room(variable, true));
    const bool falls_without_end = std::isinf(Room(variable, false));
    if (!rises_without_end && !falls_without_end) continue;
    std::vector<int> signs;
    if (!ExactDirectionSigns(variable, signs, kMostExactRayWorkPastAStep - work, &work) ||
        signs.back() == 0) {
      continue;
    }
    const bool rising = signs.back() < 0;
    if (rising ? !rises_without_end : !falls_without_end) continue;
    ray = !ExactDirectionMeetsABound(signs, rising);
  }
  heads_ = heads;
  return ray;
}

bool BasisPricing::ExactRayOfTheCone() {
  if (Size(heads_) > kMostRowsOfTheCone) return false;
  const int num_cols = lp_.num_cols();
  const int num_variables = num_cols + lp_.num_rows();
  const auto index_of = [&](Variable variable) {
    return variable.is_row ? num_cols + variable.index : variable.index;
  };
  const auto variable_at = [&](int k) {
    return k < num_cols ? Variable{false, k} : Variable{true, k - num_cols};
  };
  std::vector<bool> basic(num_variables, false);
  for (const Variable head : heads_) basic[index_of(head)] = true;
  const int size = Size(heads_) + 1;
  const std::vector<Variable> heads = heads_;
  double work = 0.0;
  bool ray = false;
  // The primal simplex on the cone of directions, every bound at 0: each step is degenerate, so
  // only signs decide, and the least index enters and leaves (Bland's rule), which ends. A column
  // or row with both bounds has no direction in the cone.
  for (int turn = 0; turn < kMostTurnsOnTheCone && !ray; ++turn) {
    // Every rate at this basis comes from one row of the inverse, worked out exactly once, at
    // the first rate that needs it.
    std::optional<ExactUnknown> rates;
    Variable entering{false, -1};
    bool rising = false;
    for (int k = 0; k < num_variables && entering.index < 0; ++k) {
      if (basic[k]) continue;
      const Variable variable = variable_at(k);
      const Bounds bounds = BoundsOf(variable);
      if (bounds.HasLower() && bounds.HasUpper()) continue;
      // At the answer's basis, a reduced cost beyond its rounding and its doubt that drives its
      // variable into its bound needs no exact sign.
      if (turn == 0) {
        const double price = Price(variable);
        if (std::abs(price) > Rounding(variable) && std::abs(price) > PriceDoubt(variable) &&
            (price < 0.0 ? bounds.HasUpper() : bounds.HasLower())) {
          continue;
        }
      }
      if (!RateMayDifferFromZero(variable, 0.0)) continue;
      if (!rates.has_value()) {
        ExactSystem matrix(size);
        AddBasisRateTerms(matrix);
        rates.emplace(matrix, size - 1);
      }
      ExactSystem right_hand_side(size);
      AddRateRightHandSide(variable, 0.0, right_hand_side);
      int rate_sign = 0;
      if (!rates->Sign(right_hand_side, kMostExactConeWork, work, rate_sign)) {
        heads_ = heads;
        return false;
      }
      if (rate_sign == 0) continue;
      if (rate_sign < 0 ? bounds.HasUpper() : bounds.HasLower()) continue;
      entering = variable;
      rising = rate_sign < 0;
    }
    if (entering.index < 0) break;
    std::vector<int> signs;
    if (!ExactDirectionSigns(entering, signs, kMostExactConeWork - work, &work)) break;
    int leaving = -1;
    for (int position = 0; position < Size(heads_); ++position) {
      const int move = rising ? -signs[position] : signs[position];
      const Bounds bounds = BoundsOf(heads_[position]);
      if (!((move > 0 && bounds.HasUpper()) || (move < 0 && bounds.HasLower()))) continue;
      if (leaving < 0 || index_of(heads_[position]) < index_of(heads_[leaving])) {
        leaving = position;
      }
    }
    if (leaving < 0) {
      ray = true;
      break;
    }
    basic[index_of(heads_[leaving])] = false;
    basic[index_of(entering)] = true;
    heads_[leaving] = entering;
  }
  heads_ = heads;
  return ray;
}

BasisPricing::Gain BasisPricing::StepOfExactParts(Variable variable, const std::vector<int>& signs,
                                                  double allowance) const {
  const int rate_sign = signs.back();
  if (rate_sign == 0) return {};
  // A rising step gains where the reduced cost is negative.
  const bool rising = rate_sign < 0;
  if (!std::isinf(Room(variable, rising))) return {};
  bool meets_a_bound = false;
  for (int position = 0; position < Size(heads_); ++position) {
    // The basic variables move by -d per unit of a rising step, by d per unit of a falling one.
    const int move = rising ? -signs[position] : signs[position];
    const Bounds bounds = BoundsOf(heads_[position]);
    const bool to_upper = move > 0 && bounds.HasUpper();
    if (!to_upper && !(move < 0 && bounds.HasLower())) continue;
    meets_a_bound = true;
    const double value = ValueOf(heads_[position]);
    const double room = to_upper ? bounds.upper - value : value - bounds.lower;
    // Half the room, for what the basic value may be off by.
    if (!(room > 0.0) ||
        !GainsPastPart(variable, position, rate_sign, signs[position], room / 2.0, allowance)) {
      return {};
    }
  }
  if (!meets_a_bound) return {};
  return {Gain::kBeyondAllowance,
          std::copysign(std::numeric_limits<double>::denorm_min(), rate_sign), rising, kInfinity};
}

bool BasisPricing::GainsPastPart(Variable variable, int position, int rate_sign, int part_sign,
                                 double room, double allowance) const {
  // The unknowns: the direction's parts by position, the reduced cost r, and last
  // f = r room - allowance sign(r) sign(d) d, which is sign(r) (|r| room - allowance |d|).
  const int rate_unknown = Size(heads_);
  const int excess_unknown = rate_unknown + 1;
  const int size = excess_unknown + 1;
  ExactSystem system(size);
  for (int at = 0; at < Size(heads_); ++at) {
    for (const auto [row, a] : ColumnOf(heads_[at])) system.AddProduct(row, at, a, 1.0);
    system.AddProduct(rate_unknown, at, CostOf(heads_[at]), 1.0);
  }
  system.AddProduct(rate_unknown, rate_unknown, 1.0, 1.0);
  for (const auto [row, a] : ColumnOf(variable)) system.AddProduct(row, size, a, 1.0);
  system.AddProduct(rate_unknown, size, CostOf(variable), 1.0);
  system.AddProduct(excess_unknown, excess_unknown, 1.0, 1.0);
  system.AddProduct(excess_unknown, rate_unknown, -room, 1.0);
  system.AddProduct(excess_unknown, position, allowance, rate_sign * part_sign);
  const double work = system.WorkFor(1);
  if (!(work <= kMostExactRateWork)) return false;
  std::vector<int> excess_sign;
  if (!system.SolutionSigns({excess_unknown}, work, excess_sign)) return false;
  return excess_sign[0] == rate_sign;
}

BasisPricing::Gain BasisPricing::StepOfExactSign(Variable variable, const std::vector<int>& signs) {
  const int rate_sign = signs.back();
  if (rate_sign == 0) return {};
  // A rising step gains where the reduced cost is negative.
  const bool rising = rate_sign < 0;
  const double room = Room(variable, rising);
  if (!std::isinf(room)) return {};
  const double price = std::copysign(std::numeric_limits<double>::denorm_min(), rate_sign);
  const Reach step = LongestStep(variable, rising, room);
  if (step.stopping_position < 0) {
    // The parts solved in doubles stop nothing where the exact ones carry basic variables to
    // their bounds, and how far the step goes doubles cannot follow: the basis past it shows
    // exactly whether a ray starts there. Where several may end the step, a ray past any of them
    // leaves undecided which basis it is; where none shows one, none lies past the step.
    std::vector<int> meeting;
    for (int position = 0; position < Size(heads_); ++position) {
      const int move = rising ? -signs[position] : signs[position];
      const Bounds bounds = BoundsOf(heads_[position]);
      if ((move > 0 && bounds.HasUpper()) || (move < 0 && bounds.HasLower())) {
        meeting.push_back(position);
      }
    }
    for (const int position : meeting) {
      if (!ExactRayPastAStep(variable, position)) continue;
      if (Size(meeting) > 1) return {Gain::kUndecided, price};
      return {Gain::kBeyondAllowance, price, rising, kInfinity};
    }
    return {};
  }
  Gain gain = {Gain::kBehindShortStep, price, rising, step.length, step.stopping_position};
  gain.within_rounding = true;
  return gain;
}

ExactSystem BasisPricing::RateSystem(Variable variable, double shift) const {
  ExactSystem system(Size(heads_) + 1);
  AddBasisRateTerms(system);
  AddRateRightHandSide(variable, shift, system);
  return system;
}

void BasisPricing::AddBasisRateTerms(ExactSystem& system) const {
  const int rate_unknown = Size(heads_);
  for (int position = 0; position < Size(heads_); ++position) {
    for (const auto [row, a] : ColumnOf(heads_[position])) system.AddProduct(row, position, a, 1.0);
    system.AddProduct(rate_unknown, position, CostOf(heads_[position]), 1.0);
  }
  system.AddProduct(rate_unknown, rate_unknown, 1.0, 1.0);
}

void BasisPricing::AddRateRightHandSide(Variable variable, double shift,
                                        ExactSystem& system) const {
  const int rate_unknown = Size(heads_);
  const int size = rate_unknown + 1;
  for (const auto [row, a] : ColumnOf(variable)) system.AddProduct(row, size, a, 1.0);
  system.AddProduct(rate_unknown, size, CostOf(variable), 1.0);
  if (shift != 0.0) system.AddProduct(rate_unknown, size, -shift, 1.0);
}

bool BasisPricing::RateMayDifferFromZero(Variable variable, double shift) const {
  const uint64_t key = BasisKey();
  const auto same_basis = [&](const ModularRateOfBasis& kept) {
    return kept.key == key && IsThisBasis(kept.heads, kept.head_costs);
  };
  std::vector<ModularRateOfBasis>& bases = *modular_rates_;
  auto found = std::find_if(bases.begin(), bases.end(), same_basis);
  if (found == bases.end()) {
    if (Size(bases) == kMostBasesOfModularRatesKept) bases.erase(bases.begin());
    DenseVector head_costs = HeadCosts();
    ExactSystem matrix(Size(heads_) + 1);
    AddBasisRateTerms(matrix);
    bases.push_back({key, heads_, std::move(head_costs), ModularUnknown(matrix, Size(heads_))});
    found = bases.end() - 1;
  }
  ExactSystem right_hand_side(Size(heads_) + 1);
  AddRateRightHandSide(variable, shift, right_hand_side);
  return found->rate.MayDifferFromZero(right_hand_side);
}

BasisPricing::Gain BasisPricing::GainPastADoubtfulStop(Variable variable, double allowance) {
  // The corrected direction, which both weigh, is this variable's on this basis.
  const RateAlongDirection rate = PriceAlongDirection(variable);
  const Gain ray = RayOfExactSign(variable);
  if (ray.kind != Gain::kNone) return ray;
  return LongStepOfExactSigns(variable, rate.lift, allowance);
}

BasisPricing::Gain BasisPricing::LongStepOfExactSigns(Variable variable, int lift,
                                                      double allowance) const {
  if (Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) return {};
  std::vector<int> signs;
  if (!ExactDirectionSigns(variable, signs)) return {};
  return LongStepOfExactRate(variable, lift, allowance, &signs);
}

BasisPricing::Gain BasisPricing::LongStepOfExactRate(Variable variable, int lift, double allowance,
                                                     const std::vector<int>* exact_signs) const {
  // Only on a basis of a few rows, and only where one prime leaves the rate itself other than 0.
  if (Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) return {};
  const int size = Size(heads_) + 1;
  if (!RateMayDifferFromZero(variable, 0.0)) return {};
  for (const bool rising : {true, false}) {
    if (!(Room(variable, rising) > 0.0)) continue;
    // Half the corrected step, for what its length may be off by.
    const double length = CorrectedStepLength(variable, rising, lift, exact_signs) / 2.0;
    double least_rate = allowance / length;
    double smallest_rate = std::numeric_limits<double>::min();
    // Whether the least rate lies below what any power of two that a double holds brings among
    // the normal doubles.
    bool beyond_every_scale = false;
    if (std::isinf(length) && std::isinf(Room(variable, rising))) {
      // A step that a bound ends past the largest double is as long as its exponent says, and
      // the least rate that gains the allowance over half of it may lie below the normal
      // doubles, where the exact system still holds it as it is: rounded up, so that it gains
      // no less, and at least the smallest double, past which a gain is past the doubles too.
      const double exponent = CorrectedStepExponent(variable, rising, lift, exact_signs) - 1.0;
      if (std::isfinite(exponent)) {
        least_rate = std::ldexp(allowance, -exponent);
        if (least_rate < std::numeric_limits<double>::min()) {
          // Below the normal doubles, the rate is weighed against that least rate with both
          // scaled up by a power of two: 0 < r < 5e-324 a unit over 2^2047 units may gain the
          // allowance or not.
          const std::optional<bool> gains = RateGainsBeyond(variable, rising, allowance, exponent);
          if (gains.has_value()) {
            if (!*gains) continue;
            return {Gain::kBeyondAllowance, rising ? -least_rate : least_rate, rising, length};
          }
          beyond_every_scale = true;
          least_rate = std::nextafter(least_rate, kInfinity);
        }
        smallest_rate = std::numeric_limits<double>::denorm_min();
      }
    }
    if (!std::isfinite(least_rate) || !(least_rate >= smallest_rate)) continue;
    // The sign of the reduced cost less the least rate that gains the allowance, the way that
    // the step gains: a rising step gains where the reduced cost lies below -least_rate.
    const double shift = rising ? -least_rate : least_rate;
    if (!RateMayDifferFromZero(variable, shift)) continue;
    const ExactSystem system = RateSystem(variable, shift);
    const double work = system.WorkFor(1);
    if (!(work <= kMostExactRateWork)) return {};
    std::vector<int> signs;
    if (!system.SolutionSigns({size - 1}, work, signs)) return {};
    if (signs[0] != 0 && (signs[0] < 0) == rising) {
      return {Gain::kBeyondAllowance, rising ? -least_rate : least_rate, rising, length};
    }
    // Where even the largest such power leaves the least rate below the normal doubles, a rate
    // that gains at all, but less than that rounded up, gains what doubles cannot tell: the
    // optimum's point lies far past the largest double.
    if (beyond_every_scale && RateGains(variable, rising, exact_signs)) {
      return {Gain::kUndecided, 0.0, rising, length};
    }
  }
  return {};
}

std::optional<bool> BasisPricing::RateGainsBeyond(Variable variable, bool rising, double allowance,
                                                  double exponent) const {
  // Scaled by 2^scale, the least rate, allowance * 2^-exponent, lies near 2^-1000.
  const double scale = std::max(0.0, std::ceil(exponent - std::logb(allowance) - 1000.0));
  if (scale > kLargestDoubleExponent) return std::nullopt;
  double scaled_least = std::ldexp(allowance, static_cast<int>(scale - exponent));
  if (!(scaled_least >= std::numeric_limits<double>::min())) return std::nullopt;
  // Rounded up, so that a rate beyond it gains no less than the allowance.
  scaled_least = std::nextafter(scaled_least, kInfinity);
  const double cost_scale = std::ldexp(1.0, static_cast<int>(scale));
  // The last unknown is 2^scale times the reduced cost, less the scaled least rate the way that
  // the step gains.
  const int rate_unknown = Size(heads_);
  const int size = rate_unknown + 1;
  ExactSystem system(size);
  for (int position = 0; position < Size(heads_); ++position) {
    for (const auto [row, a] : ColumnOf(heads_[position])) system.AddProduct(row, position, a, 1.0);
    system.AddProduct(rate_unknown, position, CostOf(heads_[position]), cost_scale);
  }
  system.AddProduct(rate_unknown, rate_unknown, 1.0, 1.0);
  for (const auto [row, a] : ColumnOf(variable)) system.AddProduct(row, size, a, 1.0);
  system.AddProduct(rate_unknown, size, CostOf(variable), cost_scale);
  system.AddProduct(rate_unknown, size, rising ? scaled_least : -scaled_least, 1.0);
  const double work = system.WorkFor(1);
  std::vector<int> signs;
  if (!(work <= kMostExactRateWork) || !system.SolutionSigns({rate_unknown}, work, signs)) {
    return std::nullopt;
  }
  return signs[0] != 0 && (signs[0] < 0) == rising;
}

bool BasisPricing::RateGains(Variable variable, bool rising,
                             const std::vector<int>* exact_signs) const {
  int sign = 0;
  if (exact_signs != nullptr) {
    sign = exact_signs->back();
  } else {
    const ExactSystem system = RateSystem(variable, 0.0);
    const double work = system.WorkFor(1);
    std::vector<int> signs;
    if (!(work <= kMostExactRateWork) || !system.SolutionSigns({Size(heads_)}, work, signs)) {
      return false;
    }
    sign = signs[0];
  }
  return sign != 0 && (sign < 0) == rising;
}

bool BasisPricing::ExactDirectionSigns(Variable variable, std::vector<int>& signs, double most_work,
                                       double* work_taken) const {
  const int size = Size(heads_) + 1;
  most_work = std::min(most_work, kMostExactRateWork);
  if (static_cast<double>(size) * size * size / 3.0 > most_work) return false;
  // At a degenerate optimum most such rates are truly 0: one prime says so, at a share of the
  // work of the signs.
  if (!RateMayDifferFromZero(variable, 0.0)) return false;
  const ExactSystem system = RateSystem(variable, 0.0);
  const double work = system.WorkFor(size);
  if (work_taken != nullptr) *work_taken += work;
  if (!(work <= most_work)) return false;
  std::vector<int> unknowns(size);
  for (int unknown = 0; unknown < size; ++unknown) unknowns[unknown] = unknown;
  return system.SolutionSigns(unknowns, work, signs);
}

BasisPricing::Gain BasisPricing::LongStepGain(double price, bool rising, double length,
                                              double allowance) const {
  if (!std::isfinite(length) || !(std::abs(price) * length > allowance)) return {};
  return {Gain::kBeyondAllowance, price, rising, length};
}

bool BasisPricing::Pivot(Variable variable, const Gain& gain, bool* restored) {
  const std::vector<Variable> heads = heads_;
  const std::vector<bool> basic_columns = basic_columns_;
  const DenseVector column_values = column_values_;
  const DenseVector row_values = row_values_;
  const int directions_priced = directions_priced_;
  if (TakeStep(variable, gain)) {
    if (gain.within_rounding || pass_faint_parts_) directions_priced_ = 0;
    if (gain.within_rounding) followed_rounding_ = true;
    return true;
  }
  heads_ = heads;
  basic_columns_ = basic_columns;
  column_values_ = column_values;
  row_values_ = row_values;
  directions_priced_ = pass_faint_parts_ ? 0 : directions_priced;
  *restored = FactorizeScaledBasis();
  if (*restored) ComputePrices();
  return false;
}

bool BasisPricing::TakeStep(Variable variable, const Gain& gain) {
  // Again, for the direction of the step.
  LongestStep(variable, gain.rising, Room(variable, gain.rising));
  if (std::abs(direction_[gain.stopping_position]) <= FaintPart()) took_faint_step_ = true;
  const double move = gain.rising ? gain.step : -gain.step;
  const auto move_to = [&](Variable moved, double value) {
    if (!std::isfinite(value)) stepped_past_the_doubles_ = true;
    SetValue(moved, value);
  };
  move_to(variable, ValueOf(variable) + move);
  for (const int position : direction_.non_zeros) {
    const double part = direction_[position] * column_scales_[position];
    move_to(heads_[position], ValueOf(heads_[position]) - part * move);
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
  exact_vertex_misses_.clear();
  if (!FactorizeScaledBasis()) return false;
  ComputePrices();
  return true;
}

BasisPricing::Gain BasisPricing::GainAt(Variable variable, double price, double allowance) {
  // A price that is no number, of terms past the largest double that cancel (prices of 1e300
  // over entries of 1e10 and -1e10, where the exact reduced cost is -1), says nothing of a gain:
  // where the variable can leave its value, whether it gains is not known.
  if (std::isnan(price)) {
    if (!(Room(variable, true) > 0.0) && !(Room(variable, false) > 0.0)) return {};
    return {Gain::kUndecided, price};
  }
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
  } else if (step.stopping_position >= 0) {
    // A basic variable's bound ends the step long before the variable's own: 2.6e-8 of a range
    // of 1000, at a gain of 0.0056 a unit, behind which the rest of that range may still gain.
    gain.kind = Gain::kBehindShortStep;
    gain.short_of_its_range = true;
  }
  return gain;
}

BasisPricing::Reach BasisPricing::LongestStep(Variable variable, bool rising, double room) {
  Reach step = {room, -1, !std::isinf(room)};
  if (!std::isinf(room)) step.length_exponent = room > 0.0 ? std::logb(room) : -kInfinity;
  SparseVector column;
  for (const auto [row, a] : ColumnOf(variable)) column.AppendEntry(row, row_scales_[row] * a);
  direction_.Reset(lp_.num_rows());
  lu_.SolveLowerFromSparse(column, direction_);
  lu_.SolveUpperIndexed(direction_);
  const double faint = pass_faint_parts_ ? FaintPart() : -1.0;
  // Where faint parts are passed, they come last: one stops the step only where the length that
  // the others leave carries its basic variable past its bound by more than the tolerance.
  const auto weigh = [&](int position, bool faint_part) {
    const double part = direction_[position] * column_scales_[position];
    const double rate = rising ? -part : part;
    if (rate == 0.0) return;
    const Bounds basic_bounds = BoundsOf(heads_[position]);
    const double basic_value = ValueOf(heads_[position]);
    const double basic_room =
        rate > 0.0 ? basic_bounds.upper - basic_value : basic_value - basic_bounds.lower;
    if (std::isinf(basic_room)) return;
    step.bounded = true;
    if (faint_part) {
      const double bound = rate > 0.0 ? basic_bounds.upper : basic_bounds.lower;
      const double slack = tolerance_ * std::max(1.0, std::abs(bound));
      if (!(std::abs(rate) * step.length > std::max(basic_room, 0.0) + slack)) return;
    }
    const double length = std::max(basic_room, 0.0) / std::abs(rate);
    step.length_exponent =
        std::min(step.length_exponent,
                 basic_room > 0.0 ? std::logb(basic_room) - std::logb(rate) : -kInfinity);
    if (length < step.length) {
      step.length = length;
      step.stopping_position = position;
    }
  };
  for (const int position : direction_.non_zeros) {
    if (!(std::abs(direction_[position]) <= faint)) weigh(position, false);
  }
  if (faint >= 0.0) {
    for (const int position : direction_.non_zeros) {
      if (std::abs(direction_[position]) <= faint) weigh(position, true);
    }
  }
  return step;
}

double BasisPricing::FaintPart() const {
  double largest_part = 0.0;
  for (const int position : direction_.non_zeros) {
    largest_part = std::max(largest_part, std::abs(direction_[position]));
  }
  return kUnitRoundoff * (lp_.num_rows() + 1) * largest_part;
}

void BasisPricing::KeepDirectionPrices() {
  kept_directions_ = std::make_shared<KeptDirections>();
  at_kept_basis_ = true;
}

BasisPricing::RateAlongDirection BasisPricing::PriceAlongDirection(Variable variable) {
  kept_direction_ = -1;
  if (!at_kept_basis_) return SolveAlongDirection(variable);
  std::vector<PricedDirection>& priced = kept_directions_->priced;
  for (int index = 0; index < Size(priced); ++index) {
    const PricedDirection& kept = priced[index];
    if (kept.variable.is_row == variable.is_row && kept.variable.index == variable.index) {
      refined_high_ = kept.high;
      refined_low_ = kept.low;
      refined_column_ = kept.column;
      kept_direction_ = index;
      return kept.rate;
    }
  }
  const RateAlongDirection rate = SolveAlongDirection(variable);
  const size_t doubles = refined_high_.size() + refined_low_.size() + refined_column_.size();
  if (kept_directions_->doubles + doubles <= kMostDoublesOfDirectionsKept) {
    kept_direction_ = Size(priced);
    priced.push_back({variable, rate, refined_high_, refined_low_, refined_column_, {}});
    kept_directions_->doubles += doubles;
  }
  return rate;
}

BasisPricing::RateAlongDirection BasisPricing::SolveAlongDirection(Variable variable) {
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
  rate.coarse_doubt = kUnitRoundoff * (lp_.num_rows() + 1) * terms + direction_doubt + sum.doubt();
  rate.sum_rounding = sum.doubt() + sum.rounding();
  rate.lift = lift;
  return rate;
}

int BasisPricing::DirectionLift(Variable variable, const DenseVector& column,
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

void BasisPricing::WeighAgainstResidual(RateAlongDirection& rate) const {
  PricedDirection* const kept =
      at_kept_basis_ && kept_direction_ >= 0 ? &kept_directions_->priced[kept_direction_] : nullptr;
  if (kept != nullptr && kept->weighed_doubt.has_value()) {
    rate.doubt = *kept->weighed_doubt;
    return;
  }
  double doubt = rate.sum_rounding;
  const std::vector<ExactishSum> left =
      DirectionResidual(refined_column_, refined_high_, refined_low_);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    doubt += 2.0 * std::abs(prices_[row]) *
             (std::abs(left[row].value()) + left[row].rounding() + left[row].doubt());
  }
  rate.doubt = std::isfinite(doubt) ? doubt : rate.coarse_doubt;
  if (kept != nullptr) kept->weighed_doubt = rate.doubt;
}

BasisPricing::Gain BasisPricing::GainAlongCorrectedDirection(Variable variable,
                                                             const RateAlongDirection& rate,
                                                             double allowance) {
  Gain gain = GainAt(variable, rate.Value(), allowance);
  if (gain.ray && !DirectionMeetsABound(gain.rising)) return gain;
  const bool rising = rate.Value() < 0.0;
  int corrected_stop = -1;
  const double length = CorrectedStepLength(variable, rising, rate.lift, nullptr, &corrected_stop);
  // A step that a bound ends only past the largest double, as solved and as corrected, gains its
  // rate times a length that no double holds: 2.75e-265 a unit until a column of 1e-15 beside one
  // of 1e250 in a row carries the latter to its bound of 1e250, at a move of 1e515.
  if (gain.kind == Gain::kBeyondAllowance && !gain.ray && std::isinf(gain.step) &&
      std::isinf(length)) {
    return gain;
  }
  // A ray that only the corrected direction shows, where the direction as solved stops at a
  // part of rounding, may itself be rounding beside rows that are nearly multiples of each other:
  // it counts where the exact signs show it too. A fall of a column of cost 2 that another of cost
  // 2 makes up but for 1e-30 through a row of 1e15 beside 1e-15 gains 2e-30 a unit for ever.
  if (!gain.ray && std::isinf(length)) {
    const Gain ray = RayOfExactSign(variable);
    if (ray.kind != Gain::kNone) return ray;
  }
  const Gain long_step = LongStepGain(rate.Value(), rising, length, allowance);
  if (long_step.kind != Gain::kNone) return long_step;
  // A ray that the direction as solved shows, where the corrected direction gives a basic
  // variable a part toward a bound, may be stopped by nothing but the correction's rounding: a
  // part of 2e-210 of a row whose terms cancel exactly, which ends a step of 2.5e-260 a unit after
  // 1.5e248 units. On a basis of a few rows the exact signs decide.
  if (gain.ray) {
    const Gain ray = RayOfExactSign(variable);
    if (ray.kind != Gain::kNone) return ray;
    // Where they show a part toward a bound, that part may end the step only past the largest
    // double: 2.2e-257 a unit over 1e515.
    const Gain exact_long_step = LongStepOfExactSigns(variable, rate.lift, allowance);
    if (exact_long_step.kind != Gain::kNone) return exact_long_step;
    return StepToCorrectedStop(variable, rate, length, corrected_stop);
  }
  if (gain.stopping_position < 0 || !std::isinf(Room(variable, gain.rising))) return {};
  gain.kind = Gain::kBehindShortStep;
  gain.within_rounding = true;
  return gain;
}

BasisPricing::Gain BasisPricing::StepToCorrectedStop(Variable variable,
                                                     const RateAlongDirection& rate, double length,
                                                     int position) const {
  if (position < 0 || !std::isfinite(length) || Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) {
    return {};
  }
  // The stop is a true one only where the exact direction carries the basic variable toward that
  // bound, and the step gains only at a rate other than 0 (at a degenerate vertex most such rates
  // are truly 0, and nothing lies past the stop): the exact signs say both.
  std::vector<int> signs;
  if (!ExactDirectionSigns(variable, signs) || signs.back() == 0) return {};
  const bool rising = signs.back() < 0;
  if (rising != (rate.Value() < 0.0)) return {};
  // The basic variables move by -d per unit of a rising step, by d per unit of a falling one.
  const int move = rising ? -signs[position] : signs[position];
  const Bounds bounds = BoundsOf(heads_[position]);
  if (!(move > 0 ? bounds.HasUpper() : move < 0 && bounds.HasLower())) return {};
  // The step puts the basic variable on the bound that its part as solved names, which must be
  // the one that the exact part carries it to, unless its bounds are one.
  const double solved = direction_[position];
  const int solved_move =
      rising ? (solved < 0.0) - (solved > 0.0) : (solved > 0.0) - (solved < 0.0);
  if (solved_move != move && bounds.lower != bounds.upper) return {};
  Gain gain = {Gain::kBehindShortStep, rate.Value(), rising, length, position};
  gain.within_rounding = true;
  gain.past_a_solved_ray = true;
  return gain;
}

BasisPricing::StepPart BasisPricing::CorrectedStepPart(Variable variable, int position, bool rising,
                                                       int lift,
                                                       const std::vector<int>* exact_signs) const {
  StepPart step_part;
  const double part = (refined_high_[position] + refined_low_[position]) * column_scales_[position];
  step_part.rate = rising ? -part : part;
  const Bounds bounds = BoundsOf(heads_[position]);
  if (exact_signs == nullptr) {
    step_part.meets_a_bound =
        step_part.rate != 0.0 && (step_part.rate > 0.0 ? bounds.HasUpper() : bounds.HasLower());
    return step_part;
  }
  const int move = rising ? -(*exact_signs)[position] : (*exact_signs)[position];
  step_part.meets_a_bound = move > 0 ? bounds.HasUpper() : move < 0 && bounds.HasLower();
  step_part.known = !step_part.meets_a_bound || step_part.rate * move > 0.0;
  if (step_part.known || Size(heads_) > kMostRowsOfRaysSolvedExactlyAnyway) return step_part;
  // The exact part is no larger than the bound, so the step that it ends is no shorter than the
  // one that the bound ends: a length that leaves the gain a lower bound of the true one.
  const double most = ExactRateBound(variable, position, (*exact_signs)[position],
                                     std::numeric_limits<double>::min(), kFinerHalvingsOfParts);
  const double rate = std::ldexp(most, lift);
  if (!std::isfinite(rate) || !(rate > 0.0)) return step_part;
  step_part.rate = move > 0 ? rate : -rate;
  step_part.known = true;
  return step_part;
}

double BasisPricing::CorrectedStepLength(Variable variable, bool rising, int lift,
                                         const std::vector<int>* exact_signs,
                                         int* stopping_position) const {
  if (stopping_position != nullptr) *stopping_position = -1;
  double length = Room(variable, rising);
  for (int position = 0; position < Size(heads_); ++position) {
    const StepPart step_part = CorrectedStepPart(variable, position, rising, lift, exact_signs);
    if (!step_part.known) return 0.0;
    if (!step_part.meets_a_bound) continue;
    // The scales are powers of two: the part is the corrected one, in the program's units.
    const double rate = std::ldexp(step_part.rate, -lift);
    if (rate == 0.0) continue;
    const Variable head = heads_[position];
    const Bounds bounds = BoundsOf(head);
    const double room =
        std::max(0.0, rate > 0.0 ? bounds.upper - ValueOf(head) : ValueOf(head) - bounds.lower);
    if (room / std::abs(rate) < length) {
      length = room / std::abs(rate);
      if (stopping_position != nullptr) *stopping_position = position;
    }
  }
  return length;
}

double BasisPricing::CorrectedStepExponent(Variable variable, bool rising, int lift,
                                           const std::vector<int>* exact_signs) const {
  double exponent = kInfinity;
  for (int position = 0; position < Size(heads_); ++position) {
    // Unlifted only by the exponent, so that a part below the doubles keeps its size.
    const StepPart step_part = CorrectedStepPart(variable, position, rising, lift, exact_signs);
    if (!step_part.known) return -kInfinity;
    if (!step_part.meets_a_bound) continue;
    const double rate = step_part.rate;
    const Variable head = heads_[position];
    const Bounds bounds = BoundsOf(head);
    const double room = rate > 0.0 ? bounds.upper - ValueOf(head) : ValueOf(head) - bounds.lower;
    if (!(room > 0.0)) return -kInfinity;
    // room / |rate| lies within a factor of 2 above 2^(logb(room) - logb(|rate|) - 1).
    exponent = std::min(exponent, std::logb(room) - (std::logb(std::abs(rate)) - lift) - 1.0);
  }
  return exponent;
}

bool BasisPricing::DirectionMeetsABound(bool rising) const {
  for (int position = 0; position < Size(heads_); ++position) {
    const double part = refined_high_[position] + refined_low_[position];
    const double rate = rising ? -part : part;
    if (rate == 0.0) continue;
    const Bounds bounds = BoundsOf(heads_[position]);
    if (rate > 0.0 ? bounds.HasUpper() : bounds.HasLower()) return true;
  }
  return false;
}

}  // namespace optimization::trelp::basis_check
