#include "pictor/lp/driver/solution_checks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "pictor/lp/data/norms.h"

namespace optimization::trelp {
namespace {

constexpr double kAtBoundTolerance = 1e-7;
constexpr double kZeroPriceTolerance = 1e-9;

// A question that only some columns or rows need answered, and then at most once.
template <typename Ask>
class AskedOnce {
 public:
  explicit AskedOnce(Ask ask) : ask_(std::move(ask)) {}
  bool operator()() {
    if (!answer_.has_value()) answer_ = ask_();
    return *answer_;
  }

 private:
  Ask ask_;
  std::optional<bool> answer_;
};

bool IsAt(double value, double bound) {
  return value == bound || std::abs(value - bound) <= kAtBoundTolerance;
}

bool ColumnIsConsistent(VariableStatus status, double value, Bounds bounds) {
  switch (status) {
    case VariableStatus::BASIC:
      return true;
    case VariableStatus::FIXED_VALUE:
      return bounds.IsFixed() && value == bounds.lower;
    case VariableStatus::AT_LOWER_BOUND:
      return !bounds.IsFixed() && value == bounds.lower;
    case VariableStatus::AT_UPPER_BOUND:
      return !bounds.IsFixed() && IsAt(value, bounds.upper);
    case VariableStatus::FREE:
      return bounds.IsFree() && value == 0.0;
  }
  return false;
}

bool RowIsConsistent(ConstraintStatus status, double dual, Bounds bounds) {
  switch (status) {
    case ConstraintStatus::BASIC:
      return dual == 0.0;
    case ConstraintStatus::FIXED_VALUE:
      return bounds.IsFixed();
    case ConstraintStatus::AT_LOWER_BOUND:
      return bounds.HasLower();
    case ConstraintStatus::AT_UPPER_BOUND:
      return bounds.HasUpper();
    case ConstraintStatus::FREE:
      return bounds.IsFree() && dual == 0.0;
  }
  return false;
}

// How much of a price, in minimising form, presses against a bound that is not there.
double UnsupportedPrice(double price, Bounds bounds) {
  return (price > 0.0 ? bounds.HasLower() : bounds.HasUpper()) ? 0.0 : std::abs(price);
}

// Whether a column's status accounts for its reduced cost, in minimising form.
bool StatusSupports(VariableStatus status, double reduced_cost) {
  return status == VariableStatus::FIXED_VALUE ||
         status ==
             (reduced_cost > 0.0 ? VariableStatus::AT_LOWER_BOUND : VariableStatus::AT_UPPER_BOUND);
}

bool IsAtBoundWithoutPrice(double value, Bounds bounds, double price) {
  return std::abs(price) <= kZeroPriceTolerance &&
         (IsAt(value, bounds.lower) || IsAt(value, bounds.upper));
}

// A way of moving a row's activity toward its bound through one of its columns.
struct Repair {
  double rate;      // Objective per unit of the row.
  double capacity;  // Units of the row, as far as the column's bounds let it move.
};

// What meeting `miss` units of a row costs at the least, the cheapest repairs first, each only as
// far as its capacity; what none of them can meet counts at `cheapest_rate`.
double CostOfMeeting(std::vector<Repair>& repairs, double miss, double cheapest_rate) {
  if (repairs.empty()) return cheapest_rate * miss;
  std::sort(repairs.begin(), repairs.end(),
            [](const Repair& x, const Repair& y) { return x.rate < y.rate; });
  double cost = 0.0;
  double left = miss;
  for (const auto [rate, capacity] : repairs) {
    const double part = std::min(left, capacity);
    cost += rate * part;
    left -= part;
    if (!(left > 0.0)) break;
  }
  if (left > 0.0) cost += cheapest_rate * left;
  return cost;
}

}  // namespace

void MovePrimalValuesWithinBounds(const LinearProgram& lp, DenseVector& values) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    values[col] =
        std::clamp(values[col], lp.VariableBounds(col).lower, lp.VariableBounds(col).upper);
  }
}

void MoveDualValuesWithinBounds(const LinearProgram& lp, DenseVector& duals) {
  const double sign = lp.DirectionSign();
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    double price = sign * duals[row];
    if ((!bounds.HasLower() && price > 0.0) || (!bounds.HasUpper() && price < 0.0)) price = 0.0;
    duals[row] = sign * price;
  }
}

double RowRounding(int num_terms, double magnitude) {
  constexpr double kRoundingUnitsPerTerm = 8.0;
  return kRoundingUnitsPerTerm * (num_terms + 1) * std::numeric_limits<double>::epsilon() *
         magnitude;
}

bool SolutionIsConsistent(const LinearProgram& lp, const SolutionRecord& solution) {
  const auto& [status, values, column_statuses, duals, row_statuses] = solution;
  if (Size(values) != lp.num_cols() || Size(column_statuses) != lp.num_cols()) return false;
  if (Size(duals) != lp.num_rows() || Size(row_statuses) != lp.num_rows()) return false;
  if (status != ProblemStatus::OPTIMAL && status != ProblemStatus::PRIMAL_FEASIBLE &&
      status != ProblemStatus::DUAL_FEASIBLE) {
    return true;
  }

  // Every later check is a comparison, which a NaN would slip through.
  int num_basic = 0;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (!std::isfinite(values[col])) return false;
    if (!ColumnIsConsistent(column_statuses[col], values[col], lp.VariableBounds(col)))
      return false;
    num_basic += column_statuses[col] == VariableStatus::BASIC;
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (!std::isfinite(duals[row])) return false;
    if (!RowIsConsistent(row_statuses[row], duals[row], lp.ConstraintBounds(row))) return false;
    num_basic += row_statuses[row] == ConstraintStatus::BASIC;
  }
  return num_basic == lp.num_rows();
}

CheckedSolution::CheckedSolution(const LinearProgram& lp, const SolutionRecord& solution,
                                 double tolerance)
    : lp_(lp),
      solution_(solution),
      tolerance_(tolerance),
      reduced_costs_(lp.num_cols()),
      activities_(lp.num_rows(), 0.0),
      accurate_activities_(lp.num_rows(), 0.0),
      activity_doubts_(lp.num_rows(), 0.0),
      activity_sums_(lp.num_rows()) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    reduced_costs_[col] = lp.Cost(col) - lp.Column(col).Dot(solution.dual_values);
    const double value = solution.primal_values[col];
    if (value == 0.0) continue;
    for (const auto [row, a] : lp.Column(col)) {
      activities_[row] += a * value;
      activity_sums_[row].AddProduct(a, value);
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ExactishSum& sum = activity_sums_[row];
    accurate_activities_[row] = sum.value();
    activity_doubts_[row] = sum.doubt() + sum.rounding();
  }
}

bool CheckedSolution::PastWhatDoublesDecide() const {
  // Each row's activity again, nearly exactly: where the one that the checks read is further from
  // it than the row's allowance, and either lies near the bound, the checks cannot tell whether the
  // bound holds.
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (!std::isfinite(solution_.primal_values[col])) return true;
  }
  const std::vector<ExactishSum>& sums = activity_sums_;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double accurate = sums[row].value();
    if (!std::isfinite(activities_[row]) || !std::isfinite(accurate)) return true;
    const Bounds bounds = lp_.ConstraintBounds(row);
    // What the double-double sum itself drops counts as unknown too: a remainder of 64 beside
    // products of 2.4e39 that cancel falls below the low part's own last digit.
    const double unknown = sums[row].doubt() + sums[row].rounding();
    const double error = std::abs(activities_[row] - accurate) + unknown;
    // Both bounds of a ranged row: an activity that rounds onto the lower one reads as within the
    // range. Where the nearly exact activity meets a bound beyond its doubt, the rounding is moot.
    for (const bool lower : {true, false}) {
      const double bound = lower ? bounds.lower : bounds.upper;
      if (!std::isfinite(bound)) continue;
      const double allowance = tolerance_ * std::max(1.0, std::abs(bound));
      const bool near_bound =
          std::abs(activities_[row] - bound) <= error || std::abs(accurate - bound) <= error;
      const bool met =
          lower ? accurate - unknown >= bound - allowance : accurate + unknown <= bound + allowance;
      if (near_bound && error > allowance && !met) return true;
    }
  }
  // The objective likewise, with its constant.
  const double objective = PrimalObjective() + lp_.objective_offset();
  if (!std::isfinite(objective)) return true;
  ExactishSum accurate;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    accurate.AddProduct(lp_.Cost(col), solution_.primal_values[col]);
  }
  accurate.Add(lp_.objective_offset());
  const double error = std::abs(objective - accurate.value()) + accurate.doubt();
  // An optimum lies within the answer's allowance of its objective: where that reaches past the
  // largest double, so may the optimum, which no double then holds.
  if (solution_.status == ProblemStatus::OPTIMAL &&
      (accurate.MayPassLargestDouble() ||
       !(std::abs(accurate.value()) + error + ObjectiveAllowance() <
         std::numeric_limits<double>::max()))) {
    return true;
  }
  // A basic column's value is a double: its cost moves the objective by half a step of it at the
  // least, and where that is more than the allowance, an optimum lies between points of doubles.
  // Not where the point is its basis's vertex exactly, every row and column off the basis on its
  // bound to the last bit: x0 = x1 = 1e10 at an optimum of 0 is no rounding of one.
  const bool rounded_vertex = solution_.status == ProblemStatus::OPTIMAL && !IsExactVertex(sums);
  double resolution = 0.0;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (!rounded_vertex || solution_.variable_statuses[col] != VariableStatus::BASIC) continue;
    const double value = std::abs(solution_.primal_values[col]);
    resolution += 0.5 * std::abs(lp_.Cost(col)) * (std::nextafter(value, kInfinity) - value);
  }
  const double allowance = tolerance_ * std::max(1.0, std::abs(objective));
  return !std::isfinite(accurate.value()) || error > allowance || resolution > allowance;
}

bool CheckedSolution::IsExactVertex(const std::vector<ExactishSum>& activities) const {
  for (int col = 0; col < lp_.num_cols(); ++col) {
    // A column at a bound must sit on it; the basic and free ones are left to the rows.
    const VariableStatus status = solution_.variable_statuses[col];
    if (status == VariableStatus::BASIC || status == VariableStatus::FREE) continue;
    if (solution_.primal_values[col] != ValueOfStatus(lp_.VariableBounds(col), status)) {
      return false;
    }
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const ConstraintStatus status = solution_.constraint_statuses[row];
    if (status == ConstraintStatus::BASIC) continue;
    if (status == ConstraintStatus::FREE) return false;
    const double bound = ValueOfStatus(lp_.ConstraintBounds(row), status);
    if (!std::isfinite(bound)) return false;
    ExactishSum beyond = activities[row];
    beyond.Add(-bound);
    if (beyond.value() != 0.0 || beyond.doubt() != 0.0 || beyond.rounding() != 0.0 ||
        beyond.lost() != 0.0) {
      return false;
    }
  }
  return true;
}

double CheckedSolution::ObjectiveMovedByMisses() const {
  double moved = 0.0;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double miss = lp_.VariableBounds(col).Violation(solution_.primal_values[col]);
    if (miss > 0.0) moved += std::abs(lp_.Cost(col)) * miss;
  }
  // A row is met again by moving its columns, each at its reduced cost per unit of the row (a basic
  // one, whose reduced cost is zero, at its cost): at least what the cheapest of them cost, where
  // the row has no price that says more. A column moves only the way the row needs and within its
  // bounds, so the cheapest may meet only part of the miss and dearer ones the rest; for what its
  // columns cannot meet so, the cheapest of all stands for them.
  std::vector<std::vector<Repair>> repairs(lp_.num_rows());
  DenseVector cheapest_repair(lp_.num_rows(), kInfinity);
  // Each row's miss, from its nearly exact activity less its bound: in doubles, an activity of
  // 3e38 + 64 rounds onto its bound of 3e38, and the miss of 64 is lost.
  const std::vector<ExactishSum>& sums = activity_sums_;
  DenseVector misses(lp_.num_rows());
  DenseVector needed(lp_.num_rows());  // The sign of the change that meets the row.
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const Bounds bounds = lp_.ConstraintBounds(row);
    misses[row] = bounds.Violation(activities_[row]);
    needed[row] = activities_[row] < bounds.lower ? 1.0 : -1.0;
    if (!std::isfinite(sums[row].value())) continue;
    double miss = 0.0;
    for (const double sign : {1.0, -1.0}) {
      const double bound = sign > 0.0 ? bounds.lower : bounds.upper;
      if (!std::isfinite(bound)) continue;
      ExactishSum beyond = sums[row];
      beyond.Add(-bound);
      // Products below the normal doubles may have lost what misses the bound: 5e-324 times 0.5
      // is 0, on a row of bound 0.
      const double past = sign * -beyond.value() + beyond.lost();
      if (past > miss) {
        miss = past;
        needed[row] = sign;
      }
    }
    misses[row] = miss;
  }
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const VariableStatus status = solution_.variable_statuses[col];
    const double cost = status == VariableStatus::BASIC ? lp_.Cost(col) : reduced_costs_[col];
    const double value = solution_.primal_values[col];
    const Bounds bounds = lp_.VariableBounds(col);
    for (const auto [row, a] : lp_.Column(col)) {
      if (!(misses[row] > 0.0)) continue;
      const double rate = std::abs(cost / a);
      cheapest_repair[row] = std::min(cheapest_repair[row], rate);
      // The column moves with the sign of the row's needed change over its entry.
      const double room = needed[row] * a > 0.0 ? bounds.upper - value : value - bounds.lower;
      if (room > 0.0) repairs[row].push_back({rate, room * std::abs(a)});
    }
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double miss = misses[row];
    if (!(miss > 0.0)) continue;
    const double repair = CostOfMeeting(repairs[row], miss, cheapest_repair[row]);
    moved += std::max(std::abs(solution_.dual_values[row]) * miss, repair);
  }
  return moved;
}

double CheckedSolution::ObjectiveMovedByBoundMisses() const {
  DenseVector met_activities(lp_.num_rows(), 0.0);
  DenseVector shifts(lp_.num_cols(), 0.0);
  bool any_shift = false;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double value = solution_.primal_values[col];
    const Bounds bounds = lp_.VariableBounds(col);
    const double within = std::clamp(value, bounds.lower, bounds.upper);
    shifts[col] = within - value;
    any_shift |= shifts[col] != 0.0;
    if (within == 0.0) continue;
    for (const auto [row, a] : lp_.Column(col)) met_activities[row] += a * within;
  }
  if (!any_shift) return 0.0;

  // How much further each row lies past the bound that it is pushed past than the answer's own
  // activity does: a miss of the other bound (1e18 + 128 against an upper bound of 1e18, where
  // the push is 3 below the lower one) takes nothing from it.
  DenseVector pushes(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const Bounds bounds = lp_.ConstraintBounds(row);
    const double met = met_activities[row];
    const double activity = activities_[row];
    if (met < bounds.lower) {
      pushes[row] = (bounds.lower - met) - std::max(0.0, bounds.lower - activity);
    } else if (met > bounds.upper) {
      pushes[row] = (met - bounds.upper) - std::max(0.0, activity - bounds.upper);
    }
  }
  // Per pushed row, the columns that can move it back, each at its cost per unit of the row (a
  // basic column at its cost, any other at its reduced cost): the cheapest that may move the way
  // the row needs (a column shifted onto a bound can only leave it inwards), and each as far as
  // its bounds let it from where it was put back, for a cheap column of short range meets only
  // part of the push (a row of 1e-15 x0 + 1e250 x1 - 3 x2, pushed by 1e235 where x1 misses its
  // bound of 0 by 1e-15, is met by x2 only to 3e9).
  std::vector<std::vector<Repair>> repairs(lp_.num_rows());
  DenseVector cheapest(lp_.num_rows(), kInfinity);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double cost = solution_.variable_statuses[col] == VariableStatus::BASIC
                            ? lp_.Cost(col)
                            : reduced_costs_[col];
    const Bounds bounds = lp_.VariableBounds(col);
    const double within = solution_.primal_values[col] + shifts[col];
    for (const auto [row, a] : lp_.Column(col)) {
      if (!(pushes[row] > 0.0)) continue;
      const double needed = met_activities[row] < lp_.ConstraintBounds(row).lower ? 1.0 : -1.0;
      const bool rises = needed * a > 0.0;
      if (rises ? shifts[col] < 0.0 : shifts[col] > 0.0) continue;
      const double per_unit = std::abs(cost / a);
      cheapest[row] = std::min(cheapest[row], per_unit);
      const double room = rises ? bounds.upper - within : within - bounds.lower;
      if (room > 0.0) repairs[row].push_back({per_unit, room * std::abs(a)});
    }
  }
  double moved = 0.0;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double pushed = pushes[row];
    if (!(pushed > 0.0)) continue;
    const Bounds bounds = lp_.ConstraintBounds(row);
    const bool below = met_activities[row] < bounds.lower;
    const double bound = below ? bounds.lower : bounds.upper;
    if (std::isfinite(cheapest[row])) {
      moved += CostOfMeeting(repairs[row], pushed, cheapest[row]);
    } else if (pushed > kUnitRoundoff * std::max(std::abs(met_activities[row]), std::abs(bound))) {
      // No column can make up the push: nothing says what meeting the row would cost.
      return kInfinity;
    }
  }
  return moved;
}

double CheckedSolution::GainLeftAtBounds() const {
  double gain = 0.0;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const VariableStatus status = solution_.variable_statuses[col];
    const double price = lp_.DirectionSign() * reduced_costs_[col];
    const bool improves = (status == VariableStatus::AT_LOWER_BOUND && price < 0.0) ||
                          (status == VariableStatus::AT_UPPER_BOUND && price > 0.0);
    const Bounds bounds = lp_.VariableBounds(col);
    if (improves && bounds.HasLower() && bounds.HasUpper()) {
      gain += std::abs(price) * (bounds.upper - bounds.lower);
    }
  }
  return gain;
}

double CheckedSolution::PrimalObjective() const {
  return PreciseDot(lp_.objective_coefficients(), solution_.primal_values);
}

double CheckedSolution::DualObjective() const {
  CompensatedSum sum;
  ForEachPricedBound([&](int, double price, double bound) { sum.Add(price * bound); });
  return sum.value();
}

double CheckedSolution::DualityGap() const {
  // Terms past the largest double, a price of 5e299 at a bound of 1e300, would leave no sum at
  // all: the gap is the same sum with every cost and price scaled down by a power of two, which
  // the gap, a sum of costs and prices times values and bounds, follows exactly, and is scaled back
  // at the end (to infinity, where it is that large).
  int largest_exponent = 0;
  const auto note = [&](std::initializer_list<double> factors) {
    int exponent = 0;
    for (const double factor : factors) {
      if (factor == 0.0 || !std::isfinite(factor)) return;
      exponent += std::ilogb(factor) + 1;
    }
    largest_exponent = std::max(largest_exponent, exponent);
  };
  for (int col = 0; col < lp_.num_cols(); ++col) {
    note({lp_.Cost(col), solution_.primal_values[col]});
  }
  ForEachPricedBound([&](int col, double price, double bound) {
    if (col < 0) {
      note({price, bound});
      return;
    }
    note({lp_.Cost(col), bound});
    for (const auto [row, a] : lp_.Column(col)) note({a, bound, solution_.dual_values[row]});
  });
  // Room for the sum of the terms and its doubt.
  constexpr int kHeadroom = 64;
  const int shift =
      std::max(0, largest_exponent + kHeadroom - std::numeric_limits<double>::max_exponent);
  const double scale = std::ldexp(1.0, -shift);

  // Nearly exactly, each reduced cost as its cost less its prices' terms: where a reduced cost of
  // 1e220 loses a cost of 3, its terms beside a row's price of 1e220 cancel to nothing in doubles,
  // and leave 12 of a true gap of 0.
  ExactishSum gap;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    gap.AddProduct(scale * lp_.Cost(col), solution_.primal_values[col]);
  }
  ForEachPricedBound([&](int col, double price, double bound) {
    if (col < 0) {
      gap.AddProduct(-scale * price, bound);
      return;
    }
    gap.AddProduct(-scale * lp_.Cost(col), bound);
    for (const auto [row, a] : lp_.Column(col)) {
      gap.AddProduct(a, bound, scale * solution_.dual_values[row]);
    }
  });
  // What double-double cannot resolve counts too: a gap of 1e8 beside terms of 7e52 that cancel
  // is lost in the low part's own rounding.
  return std::ldexp(std::abs(gap.value()) + gap.doubt() + gap.rounding(), shift);
}

template <typename Visit>
void CheckedSolution::ForEachPricedBound(Visit visit) const {
  const auto visit_priced_bound = [&](int col, double price, Bounds bounds) {
    const double bound = lp_.DirectionSign() * price > 0.0 ? bounds.lower : bounds.upper;
    if (std::isfinite(bound)) visit(col, price, bound);
  };
  for (int row = 0; row < lp_.num_rows(); ++row) {
    visit_priced_bound(-1, solution_.dual_values[row], lp_.ConstraintBounds(row));
  }
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (StatusSupports(solution_.variable_statuses[col],
                       lp_.DirectionSign() * reduced_costs_[col])) {
      visit_priced_bound(col, reduced_costs_[col], lp_.VariableBounds(col));
    }
  }
}

double CheckedSolution::ObjectiveAllowance() const {
  // The gap is nearly exact, its own rounding included, so only the answer's allowance is left to
  // it: the tolerance of the objective, its constant included. Terms far larger than the objective
  // allow nothing: where they cancel at a point of doubles short of an optimum that lies between
  // such points (1 beside terms of 3e38), the gap is what the answer is off by.
  return tolerance_ * std::max(std::abs(PrimalObjective() + lp_.objective_offset()), 1.0);
}

double CheckedSolution::GapOfPriceRounding() const {
  const double largest_dual = LargestDual();
  double gap = 0.0;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] != VariableStatus::BASIC) continue;
    // The reduced cost as the gap, which is summed nearly exactly, has it: its double may be 0.
    ExactishSum reduced_cost;
    reduced_cost.Add(lp_.Cost(col));
    for (const auto [row, a] : lp_.Column(col)) {
      reduced_cost.AddProduct(-a, solution_.dual_values[row]);
    }
    const double rounding = PriceRounding(col, largest_dual);
    gap +=
        std::abs(solution_.primal_values[col]) * std::min(std::abs(reduced_cost.value()), rounding);
  }
  return gap;
}

Violation CheckedSolution::MaxBoundShift() const {
  Violation worst;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const auto [lower, upper] = lp_.ConstraintBounds(row);
    const ConstraintStatus status = solution_.constraint_statuses[row];
    const double activity = activities_[row];
    if (status == ConstraintStatus::AT_LOWER_BOUND || activity < lower) {
      Note(std::abs(activity - lower), lower, worst);
    } else if (status == ConstraintStatus::AT_UPPER_BOUND || activity > upper) {
      Note(std::abs(activity - upper), upper, worst);
    }
  }
  return worst;
}

Violation CheckedSolution::MaxCostShift() const {
  Violation worst;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (!StatusSupports(solution_.variable_statuses[col],
                        lp_.DirectionSign() * reduced_costs_[col])) {
      Note(std::abs(reduced_costs_[col]), lp_.Cost(col), worst);
    }
  }
  return worst;
}

Violation CheckedSolution::MaxVariableBoundViolation() const {
  Violation worst;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    NoteBounds(solution_.primal_values[col], lp_.VariableBounds(col), worst);
  }
  return worst;
}

Violation CheckedSolution::MaxActivityViolation() const {
  Violation worst;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const Bounds bounds = lp_.ConstraintBounds(row);
    // A miss at the allowance to the last bit of the activity, as doubles round it, may be one
    // beyond it: 1e9 x -1e-12 rounds to -1e-3 and meets 0 <= r within 1e-3 only as it rounds. The
    // activity worked out again, with what it is still not known to, must meet the row too. A
    // doubt beyond the allowance says only that doubles cannot decide the row, which is for
    // PastWhatDoublesDecide() to weigh.
    NoteBounds(activities_[row], bounds, worst);
    const double accurate = accurate_activities_[row];
    const double doubt = activity_doubts_[row];
    const double bound = accurate < bounds.lower ? bounds.lower : bounds.upper;
    if (doubt <= tolerance_ * std::max(1.0, std::abs(bound))) {
      Violation beyond_rounding;
      NoteBounds(accurate - doubt, bounds, beyond_rounding);
      NoteBounds(accurate + doubt, bounds, beyond_rounding);
      worst.too_large |= beyond_rounding.too_large;
    }
  }
  return worst;
}

Violation CheckedSolution::MaxActivityViolationInRowUnits() const {
  DenseVector largest_entries(lp_.num_rows(), 0.0);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    for (const auto [row, a] : lp_.Column(col)) {
      largest_entries[row] = std::max(largest_entries[row], std::abs(a));
    }
  }
  Violation worst;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const Bounds bounds = lp_.ConstraintBounds(row);
    double miss = bounds.Violation(activities_[row]);
    if (!(miss > 0.0)) continue;
    const double bound = activities_[row] > bounds.upper ? bounds.upper : bounds.lower;
    const double size = std::max(std::abs(bound), std::min(1.0, largest_entries[row]));
    // As above: where the nearly exact activity is known to within the allowance, a miss that it
    // does not show is the plain sum's rounding.
    const double doubt = activity_doubts_[row];
    if (doubt <= tolerance_ * size) {
      const double accurate = accurate_activities_[row];
      miss = std::min(
          miss, std::max(bounds.Violation(accurate - doubt), bounds.Violation(accurate + doubt)));
      if (!(miss > 0.0)) continue;
    }
    worst.largest = std::max(worst.largest, miss);
    if (miss > tolerance_ * size) worst.too_large = true;
  }
  return worst;
}

Violation CheckedSolution::MaxDualSignViolation() const {
  Violation worst;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double price = lp_.DirectionSign() * solution_.dual_values[row];
    Note(UnsupportedPrice(price, lp_.ConstraintBounds(row)), 1.0, worst);
  }
  return worst;
}

Violation CheckedSolution::MaxReducedCostViolation() const {
  Violation worst;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double price = lp_.DirectionSign() * reduced_costs_[col];
    Note(UnsupportedPrice(price, lp_.VariableBounds(col)), lp_.Cost(col), worst);
  }
  return worst;
}

Violation CheckedSolution::MaxReducedCostViolationInColumnUnits() const {
  const double largest_dual = LargestDual();
  Violation worst;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    const double miss = EndlessGain(col);
    if (!(miss > 0.0) || solution_.variable_statuses[col] != VariableStatus::FREE) continue;
    double terms = 0.0;
    for (const auto [row, a] : lp_.Column(col)) {
      terms = std::max(terms, std::abs(a * solution_.dual_values[row]));
    }
    worst.largest = std::max(worst.largest, miss);
    const double size = std::max(std::abs(lp_.Cost(col)), std::min(1.0, terms));
    if (miss > tolerance_ * size && miss > PriceRounding(col, largest_dual)) worst.too_large = true;
  }
  return worst;
}

bool CheckedSolution::MayGainAlongAnEndlessDirection() const {
  const double largest_dual = LargestDual();
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (EndlessGain(col) > PriceRounding(col, largest_dual, /*skip_basic_rows=*/true)) return true;
  }
  // A row's activity is a column of its own, of entry -1, whose reduced cost is the row's price.
  const double row_rounding = kUnitRoundoff * (lp_.num_rows() + 1) * largest_dual;
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double price = lp_.DirectionSign() * solution_.dual_values[row];
    if (UnsupportedPrice(price, lp_.ConstraintBounds(row)) > row_rounding) return true;
  }
  return false;
}

bool CheckedSolution::BasicColumnOffItsPricesBeyondTolerance() const {
  const double rounding = kUnitRoundoff * (lp_.num_rows() + 1);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] != VariableStatus::BASIC) continue;
    const Bounds bounds = lp_.VariableBounds(col);
    if (bounds.HasLower() && bounds.HasUpper()) continue;
    const double allowance = tolerance_ * std::max(1.0, std::abs(lp_.Cost(col)));
    double terms = std::abs(lp_.Cost(col));
    for (const auto [row, a] : lp_.Column(col)) terms += std::abs(a * solution_.dual_values[row]);
    // Where the plain sum is known to within the allowance, the checks of the reduced costs
    // have weighed it already; only prices far larger than the costs leave more unknown.
    if (!(rounding * terms > allowance)) continue;
    const ExactishSum exact = ReducedCostSum(col);
    const double gain = UnsupportedPrice(lp_.DirectionSign() * exact.value(), bounds);
    if (gain > allowance && gain > exact.doubt() + exact.rounding() + exact.lost()) return true;
  }
  return false;
}

ExactishSum CheckedSolution::ReducedCostSum(int col) const {
  ExactishSum sum;
  sum.Add(lp_.Cost(col));
  for (const auto [row, a] : lp_.Column(col)) {
    const double dual = solution_.dual_values[row];
    if (dual != 0.0) sum.AddProduct(-dual, a);
  }
  return sum;
}

bool CheckedSolution::BasicReducedCostsWorthMoreThan(double allowance) const {
  double worth = 0.0;
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] != VariableStatus::BASIC) continue;
    const double value = solution_.primal_values[col];
    if (value == 0.0) continue;
    worth += std::abs(ReducedCostSum(col).value() * value);
    // NaN, as where a price of 1e300 meets an entry of 1e10, leaves the worth unknown.
    if (!(worth <= allowance)) return true;
  }
  return false;
}

bool CheckedSolution::PricesAreTheBasisOwnExactly() const {
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] != VariableStatus::BASIC) continue;
    const ExactishSum exact = ReducedCostSum(col);
    if (exact.value() != 0.0 || exact.rounding() != 0.0 || exact.doubt() != 0.0 ||
        exact.lost() != 0.0) {
      return false;
    }
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (solution_.constraint_statuses[row] == ConstraintStatus::BASIC &&
        solution_.dual_values[row] != 0.0) {
      return false;
    }
  }
  return true;
}

double CheckedSolution::EndlessGain(int col) const {
  return UnsupportedPrice(lp_.DirectionSign() * reduced_costs_[col], lp_.VariableBounds(col));
}

double CheckedSolution::LargestDual() const {
  double largest = 0.0;
  for (const double dual : solution_.dual_values) largest = std::max(largest, std::abs(dual));
  return largest;
}

// The prices come of solves that leave errors in proportion to the largest of them: a reduced cost
// within this of zero may be their rounding alone. A basic row's price of 0 is exact (its activity
// is in the basis), so that its entries, where they are skipped, bring in none.
double CheckedSolution::PriceRounding(int col, double largest_dual, bool skip_basic_rows) const {
  double largest_entry = 0.0;
  for (const auto [row, a] : lp_.Column(col)) {
    if (skip_basic_rows && solution_.dual_values[row] == 0.0 &&
        solution_.constraint_statuses[row] == ConstraintStatus::BASIC) {
      continue;
    }
    largest_entry = std::max(largest_entry, std::abs(a));
  }
  return kUnitRoundoff * (lp_.num_rows() + 1) * largest_dual * largest_entry;
}

bool CheckedSolution::SolutionOnFacet() const {
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] != VariableStatus::FIXED_VALUE &&
        IsAtBoundWithoutPrice(solution_.primal_values[col], lp_.VariableBounds(col),
                              reduced_costs_[col])) {
      return true;
    }
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (solution_.constraint_statuses[row] != ConstraintStatus::FIXED_VALUE &&
        IsAtBoundWithoutPrice(activities_[row], lp_.ConstraintBounds(row),
                              solution_.dual_values[row])) {
      return true;
    }
  }
  return false;
}

void CheckedSolution::Note(double violation, double scale, Violation& worst) const {
  worst.largest = std::max(worst.largest, violation);
  if (violation > tolerance_ * std::max(std::abs(scale), 1.0)) worst.too_large = true;
}

void CheckedSolution::NoteBounds(double value, Bounds bounds, Violation& worst) const {
  if (value > bounds.upper) Note(value - bounds.upper, bounds.upper, worst);
  if (value < bounds.lower) Note(bounds.lower - value, bounds.lower, worst);
}

}  // namespace optimization::trelp
