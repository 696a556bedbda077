// The basis's own vertex, worked out more closely than a double holds. An answer's values, each
// rounded to a double, can hide a miss of its basis's vertex below their rounding, or show one
// that is only that rounding; the checks of a claimed optimum weigh what the vertex itself misses
// of each bound, and rest on the vertex in place of pricing the misses where it is proven to be a
// point of the program near the answer.
#include "pictor/lp/driver/basis_pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "pictor/lp/data/exact_signs.h"

namespace optimization::trelp::basis_check {

namespace {

// How many times the basis's vertex is refined against its residual.
constexpr int kVertexRefinements = 2;
// The most rows of a basis whose inverse, worked out whole, bounds how far its refined vertex may
// lie from the exact one: each row costs a solve and a pass over the basis.
constexpr int kMostRowsOfABoundedInverse = 64;
// A vertex's value whose last correction is this far below the one before converges, and is known
// to twice that last correction.
constexpr double kVertexContraction = 1e-4;
// The most rows of a basis whose vertex values are compared with their bounds exactly, where the
// refinement leaves that in doubt, and the most work, in multiplications modulo a prime, of each
// such comparison.
constexpr int kMostRowsOfVerticesSolvedExactly = 8;
constexpr double kMostExactVertexWork = 1e6;
// The trial misses below the doubt, or above it, each this factor beyond the one before, as far as
// the last.
constexpr double kTrialMissFactor = 0x1p-20;
constexpr int kTrialMisses = 16;

}  // namespace

BasisPricing::BoundMiss BasisPricing::VertexMiss(Variable variable) {
  return MissThroughResiduals(
      variable, [&](Variable of) { return IsBasic(of) ? ValueOf(of) : NonbasicValueOf(of); });
}

BasisPricing::BoundMiss BasisPricing::MissAtTheseValues(Variable variable) {
  return MissThroughResiduals(variable, [&](Variable of) { return ValueOf(of); });
}

template <typename PointValue>
BasisPricing::BoundMiss BasisPricing::MissThroughResiduals(Variable variable,
                                                           PointValue point_value) {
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

std::vector<BasisPricing::VertexValue> BasisPricing::VertexMisses() {
  vertex_missed_below_the_doubles_ = false;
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
  exact_vertex_misses_.assign(lp_.num_cols() + num_rows, {});
  for (int position = 0; position < num_rows; ++position) {
    const Variable head = heads_[position];
    const int slot = head.is_row ? lp_.num_cols() + head.index : head.index;
    VertexValue& value = found[slot];
    value.known = vertex.known[position];
    CarriedMiss miss = vertex.MissAt(position, BoundsOf(head));
    if (miss.position < 0) {
      bool below_the_doubles = false;
      miss = ExactMissWithinDoubt(position, vertex, below_the_doubles);
      if (miss.position >= 0) exact_vertex_misses_[slot] = {miss.miss, miss.up};
      vertex_missed_below_the_doubles_ |= below_the_doubles;
    } else if (miss.miss <= kUnitRoundoff * kUnitRoundoff * std::abs(vertex.high[position])) {
      // A miss within the last place of the value's double-double may be the rounding of the
      // residuals that refined it, which their sums round off beside terms of 8: -8 + 5.3e-315,
      // with no doubt, where the exact vertex lies below -8 by 6.4e-299. The exact vertex, where
      // it shows a miss, says which.
      bool below_the_doubles = false;
      const CarriedMiss exact = ExactMissWithinDoubt(position, vertex, below_the_doubles);
      if (exact.position >= 0 && !below_the_doubles) {
        miss = exact;
        exact_vertex_misses_[slot] = {miss.miss, miss.up};
      }
    }
    if (miss.position >= 0) value = {true, miss.miss, miss.up};
    vertex_meets_bounds_[slot] = vertex.exact[position] && miss.position < 0;
  }
  return found;
}

CarriedMiss BasisPricing::ExactMissWithinDoubt(int position, const RefinedVertex& vertex,
                                               bool& below_the_doubles,
                                               bool at_these_values) const {
  below_the_doubles = false;
  if (Size(heads_) > kMostRowsOfVerticesSolvedExactly) return {};
  // A value whose refinement did not converge is compared too where it lies past a bound beyond
  // what its last correction moved it by: the corrections of 6.4e-17 shrink by only a hundred
  // times from one to the next, and its bound of 1e-15, which the exact vertex misses by 9.4e-16,
  // is then met only by a change of basis costing 1.2e8. So is one that lies within that doubt
  // of a bound, on either side: corrections among the subnormal doubles cannot converge, and a
  // row at 4.9e-324 known to 9.9e-324 may lie past its bound of 0 by 9.9e-324 exactly, where the
  // optimum is 0 and 3 was called optimal.
  const bool known = vertex.known[position];
  const Bounds bounds = BoundsOf(heads_[position]);
  const int distance_unknown = Size(heads_);
  for (const bool lower : {true, false}) {
    const double bound = lower ? bounds.lower : bounds.upper;
    if (!std::isfinite(bound)) continue;
    ExactishSum beyond;
    beyond.Add(vertex.high[position]);
    beyond.Add(vertex.low[position]);
    beyond.Add(-bound);
    // A refinement that converged to a residual of 0 leaves the value known only to the last
    // place of its double-double, which may hide a miss: 2.1e-20 beside a row of 1e14, the
    // remainder of rows that are multiples of each other but for 2.1e-17 of an entry. The trials
    // start from the refinement's own doubt where it has one.
    const double doubt = vertex.doubt[position] + beyond.rounding();
    const double double_double_place =
        kUnitRoundoff * kUnitRoundoff * std::abs(vertex.high[position]);
    const double within = std::max(doubt, double_double_place);
    const bool on_the_bound = known && beyond.value() == 0.0 && within == 0.0;
    if (!known) {
      const double past = lower ? -beyond.value() : beyond.value();
      if (!std::isfinite(past) || !(past >= -doubt)) continue;
    } else if (!on_the_bound && (!(within > 0.0) || !(std::abs(beyond.value()) <= within))) {
      continue;
    }
    // The exact value lies past the bound by more than `trial` where its distance beyond the bound
    // less the trial has the sign of the side past it: below a lower bound, above an upper one.
    const auto past_by_more_than = [&](double trial) {
      const ExactSystem system =
          VertexBoundSystem(position, bound, lower ? -trial : trial, at_these_values);
      if (!system.MayDifferFromZero(distance_unknown)) return false;
      const double work = system.WorkFor(1);
      std::vector<int> signs;
      if (!(work <= kMostExactVertexWork) ||
          !system.SolutionSigns({distance_unknown}, work, signs)) {
        return false;
      }
      return lower ? signs[0] < 0 : signs[0] > 0;
    };
    if (!past_by_more_than(0.0)) continue;
    // A value of 0 on a bound of 0 with no doubt, where even a double-double's last place is 0,
    // may hide a miss that its corrections lost below the doubles: only such a miss, which no
    // double holds, is taken. Where a double holds it, the refined value stands for the vertex's
    // as before, since such misses (a column's 2e-218 past its bound of 0 beside rows of near
    // multiples), met only through rates that doubles round away, would leave many a right
    // optimum imprecise.
    if (on_the_bound) {
      constexpr double kSmallestDouble = std::numeric_limits<double>::denorm_min();
      if (past_by_more_than(kSmallestDouble)) continue;
      below_the_doubles = true;
      return {position, kSmallestDouble, lower};
    }
    // A trial that the miss exceeds: the doubt, or one the factor beyond it at a time, up where
    // the refinement fell short of its doubt (its products below the normal doubles: a miss of
    // 9e-276 beside -8 that it took for 1e-307), down where the miss is fainter still.
    double trial = std::max(doubt > 0.0 ? doubt : within, std::abs(beyond.value()));
    bool exceeded = past_by_more_than(trial);
    for (int i = 0; i < kTrialMisses && exceeded; ++i) {
      if (!past_by_more_than(trial / kTrialMissFactor)) break;
      trial /= kTrialMissFactor;
    }
    // A trial that rounds to 0 would be exceeded by any miss at all, and the miss found would be
    // 0: below the smallest double the halving of exponents goes on.
    for (int i = 0; i < kTrialMisses && !exceeded; ++i) {
      if (trial * kTrialMissFactor == 0.0) break;
      trial *= kTrialMissFactor;
      exceeded = past_by_more_than(trial);
    }
    // Fainter still, the largest power of two down to the smallest double that the miss
    // exceeds, by halving the range of exponents: a miss of 6.4e-299 beside -8, left by a column
    // of 8e-300 through an entry of -8, lies some 900 binary places below the doubt.
    if (!exceeded) {
      int beyond_exponent = std::ilogb(trial) + 1;
      int within_exponent = std::numeric_limits<double>::min_exponent -
                            std::numeric_limits<double>::digits;  // The smallest double's.
      if (!past_by_more_than(std::ldexp(1.0, within_exponent))) continue;
      while (beyond_exponent - within_exponent > 1) {
        const int middle = within_exponent + (beyond_exponent - within_exponent) / 2;
        (past_by_more_than(std::ldexp(1.0, middle)) ? within_exponent : beyond_exponent) = middle;
      }
      trial = std::ldexp(1.0, within_exponent);
    }
    // Then the largest power of two times it that the miss still exceeds, within a factor of 2.
    for (const int exponent : {16, 8, 4, 2, 1}) {
      if (past_by_more_than(std::ldexp(trial, exponent))) trial = std::ldexp(trial, exponent);
    }
    return {position, trial, lower};
  }
  return {};
}

ExactSystem BasisPricing::VertexSystem(int size, bool at_these_values) const {
  const auto nonbasic_value = [&](Variable variable) {
    return at_these_values ? ValueOf(variable) : NonbasicValueOf(variable);
  };
  ExactSystem system(size);
  for (int at = 0; at < Size(heads_); ++at) {
    for (const auto [row, b] : ColumnOf(heads_[at])) system.AddProduct(row, at, b, 1.0);
  }
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (basic_columns_[col]) continue;
    const double value = nonbasic_value({false, col});
    if (value == 0.0) continue;
    for (const auto [row, a] : lp_.Column(col)) system.AddProduct(row, size, -a, value);
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (!basic_rows_[row]) system.AddProduct(row, size, nonbasic_value({true, row}), 1.0);
  }
  return system;
}

ExactSystem BasisPricing::VertexBoundSystem(int position, double bound, double shift,
                                            bool at_these_values) const {
  const int size = Size(heads_) + 1;
  const int distance_unknown = size - 1;
  ExactSystem system = VertexSystem(size, at_these_values);
  // value - distance = bound + shift.
  system.AddProduct(distance_unknown, position, 1.0, 1.0);
  system.AddProduct(distance_unknown, distance_unknown, -1.0, 1.0);
  system.AddProduct(distance_unknown, size, bound, 1.0);
  if (shift != 0.0) system.AddProduct(distance_unknown, size, shift, 1.0);
  return system;
}

bool BasisPricing::VertexMeetsBounds(Variable variable) const {
  const int slot = variable.is_row ? lp_.num_cols() + variable.index : variable.index;
  return slot < Size(vertex_meets_bounds_) && vertex_meets_bounds_[slot];
}

BasisPricing::RefinedVertex BasisPricing::SolveForVertex(const std::vector<ExactishSum>& rhs) {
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
    std::vector<ExactishValue> residual(rhs.begin(), rhs.end());
    for (int position = 0; position < num_rows; ++position) {
      const double high_part = high[position];
      const double low_part = low[position];
      if (high_part == 0.0 && low_part == 0.0) continue;
      for (const auto [row, b] : ColumnOf(heads_[position])) {
        if (high_part != 0.0) residual[row].AddProduct(-b, high_part);
        if (low_part != 0.0) residual[row].AddProduct(-b, low_part);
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

CarriedMiss BasisPricing::WorstMissOfTheVertex(const CarriedMiss& along) {
  const RefinedVertex vertex = RefineTheVertex();
  CarriedMiss worst;
  if (along.position >= 0 && !vertex.exact[along.position]) worst = along;
  for (int at = 0; at < lp_.num_rows(); ++at) {
    const CarriedMiss miss = vertex.MissAt(at, BoundsOf(heads_[at]));
    if (miss.position >= 0 && miss.miss > worst.miss) worst = miss;
  }
  // A miss below what the refined values hold may be all that the step left: rows that are
  // multiples of each other but for 1e-15 of an entry, one met by the step, leave the other
  // missed by 1.6e-36 beside -8, which only a change of basis costing 1.25e242 mends. On a basis
  // of a few rows the exact vertex shows it.
  if (worst.position >= 0) return worst;
  for (int at = 0; at < lp_.num_rows(); ++at) {
    bool below_the_doubles = false;
    const CarriedMiss miss =
        ExactMissWithinDoubt(at, vertex, below_the_doubles, /*at_these_values=*/true);
    if (miss.position >= 0 && !below_the_doubles && miss.miss > worst.miss) worst = miss;
  }
  return worst;
}

BasisPricing::RefinedVertex BasisPricing::RefineTheVertex() {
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

bool BasisPricing::VertexProvenWithin(double allowance, bool bound_by_inverse) {
  double objective_doubt = 0.0;
  return VertexProvenAPoint(bound_by_inverse, objective_doubt) &&
         -answer_above_vertex_ + objective_doubt <= allowance;
}

bool BasisPricing::VertexProvenBelow(double allowance) {
  // The doubt of the objectives' difference is at least that of its sum: most vertices lie too
  // near the answer to be worth proving.
  if (!(answer_above_vertex_ - answer_above_vertex_rounding_ > allowance)) return false;
  double objective_doubt = 0.0;
  if (VertexProvenAPoint(true, objective_doubt, true) &&
      answer_above_vertex_ - objective_doubt > allowance) {
    return true;
  }
  return ExactVertexProvenBelow(allowance);
}

bool BasisPricing::UnfactorizedVertexProvenBelow(double allowance) {
  if (Size(heads_) != lp_.num_rows()) return false;
  basic_rows_.assign(lp_.num_rows(), false);
  for (const Variable head : heads_) {
    if (head.is_row) basic_rows_[head.index] = true;
  }
  return ExactVertexProvenBelow(allowance);
}

bool BasisPricing::ExactVertexProvenBelow(double allowance) const {
  if (Size(heads_) > kMostRowsOfVerticesSolvedExactly || !NonbasicValuesWithinBounds()) {
    return false;
  }
  for (int position = 0; position < Size(heads_); ++position) {
    const Bounds bounds = BoundsOf(heads_[position]);
    if (std::isfinite(bounds.lower) && !ExactVertexMeetsBound(position, true)) return false;
    if (std::isfinite(bounds.upper) && !ExactVertexMeetsBound(position, false)) return false;
  }
  // The vertex's objective less the answer's, plus the allowance, in minimising form, as the
  // distance that the system's last row solves for: the basic values' costs, less that distance,
  // make the answer's objective less the allowance and the non-basic values' costs.
  const int size = Size(heads_) + 1;
  const int distance_unknown = size - 1;
  ExactSystem system = VertexSystem(size, false);
  // The program's own costs on both sides, whatever shifts the dual steps put on the basis's.
  for (int at = 0; at < Size(heads_); ++at) {
    const Variable head = heads_[at];
    const double cost = head.is_row ? 0.0 : lp_.MinimizationCost(head.index);
    if (cost != 0.0) system.AddProduct(distance_unknown, at, cost, 1.0);
  }
  system.AddProduct(distance_unknown, distance_unknown, -1.0, 1.0);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double cost = lp_.MinimizationCost(col);
    if (cost == 0.0) continue;
    system.AddProduct(distance_unknown, size, cost, solution_.primal_values[col]);
    if (!basic_columns_[col]) {
      system.AddProduct(distance_unknown, size, -cost, NonbasicValueOf({false, col}));
    }
  }
  system.AddProduct(distance_unknown, size, -allowance, 1.0);
  const double work = system.WorkFor(1);
  std::vector<int> signs;
  return work <= kMostExactVertexWork && system.SolutionSigns({distance_unknown}, work, signs) &&
         signs[0] < 0;
}

bool BasisPricing::ExactVertexMeetsBound(int position, bool lower) const {
  if (Size(heads_) > kMostRowsOfVerticesSolvedExactly) return false;
  const Bounds bounds = BoundsOf(heads_[position]);
  const double bound = lower ? bounds.lower : bounds.upper;
  const int distance = Size(heads_);
  const ExactSystem system = VertexBoundSystem(position, bound, 0.0, false);
  if (!system.MayDifferFromZero(distance)) return true;
  const double work = system.WorkFor(1);
  std::vector<int> signs;
  if (!(work <= kMostExactVertexWork) || !system.SolutionSigns({distance}, work, signs)) {
    return false;
  }
  return lower ? signs[0] >= 0 : signs[0] <= 0;
}

DenseVector BasisPricing::VertexColumnValues() const {
  DenseVector values(lp_.num_cols(), 0.0);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (!basic_columns_[col]) values[col] = NonbasicValueOf({false, col});
  }
  for (int position = 0; position < Size(heads_); ++position) {
    const Variable head = heads_[position];
    if (!head.is_row) values[head.index] = vertex_high_[position] + vertex_low_[position];
  }
  return values;
}

bool BasisPricing::VertexProvenAPoint(bool bound_by_inverse, double& objective_doubt,
                                      bool exact_on_bounds) {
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
  objective_doubt = answer_above_vertex_rounding_;
  for (int position = 0; position < num_rows; ++position) {
    const Bounds bounds = BoundsOf(heads_[position]);
    for (const bool lower : {true, false}) {
      const double bound = lower ? bounds.lower : bounds.upper;
      if (WithinBoundBy(bound, lower, vertex_high_[position], vertex_low_[position],
                        off[position])) {
        continue;
      }
      if (!exact_on_bounds || !ExactVertexMeetsBound(position, lower)) return false;
    }
    objective_doubt += std::abs(CostOf(heads_[position])) * off[position];
  }
  objective_doubt *= 1.0 + 2.0 * (num_rows + 2) * kUnitRoundoff;
  return std::isfinite(objective_doubt);
}

bool BasisPricing::BoundVertexErrors(const DenseVector& left, const DenseVector& left_doubt,
                                     DenseVector& off) {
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
        (std::abs(part.value()) + part.rounding() + part.doubt() + spread) * sum_share + underflow;
    if (!std::isfinite(off[position])) return false;
    largest_part = std::max(largest_part, off[position]);
  }
  const double carried = largest_miss * largest_part / (1.0 - largest_miss) * sum_share;
  for (double& value_off : off) value_off = (value_off + carried) * sum_share;
  return std::isfinite(carried);
}

bool BasisPricing::NonbasicValuesWithinBounds() const {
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

bool BasisPricing::WithinBoundsBy(const Bounds& bounds, double high, double low, double off) {
  return WithinBoundBy(bounds.lower, true, high, low, off) &&
         WithinBoundBy(bounds.upper, false, high, low, off);
}

bool BasisPricing::WithinBoundBy(double bound, bool lower, double high, double low, double off) {
  if (!std::isfinite(bound)) return true;
  ExactishSum inside;
  inside.Add(lower ? high : -high);
  inside.Add(lower ? low : -low);
  inside.Add(lower ? -bound : bound);
  const double margin = (inside.rounding() + inside.doubt() + off) * (1.0 + 4.0 * kUnitRoundoff);
  return inside.value() >= margin;
}

}  // namespace optimization::trelp::basis_check
