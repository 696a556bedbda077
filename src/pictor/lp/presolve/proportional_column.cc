#include "pictor/lp/presolve/proportional_column.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pictor/lp/data/column_comparison.h"
#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {

bool ProportionalColumnPreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  factors_ = FirstCoefficients(lp.matrix());
  for (const IndexList& members :
       ProportionalClasses(lp.matrix(), parameters().presolve_zero_tolerance())) {
    // Bounds carried from one column to another by a ratio past the doubles would be lost.
    if (!HaveNormalRatios(members, factors_)) continue;
    IndexList remaining = FixDominatedColumns(lp, members);
    if (!IsUndecided()) return false;
    MergeEqualCosts(lp, std::move(remaining));
  }
  return DeleteMarkedColumns(columns_, lp);
}

// The duals give the common direction one price. A column that can supply it without limit keeps
// that price from exceeding its own unit cost, and one that can consume it keeps it from falling
// below. Outside that window, the sign of a column's reduced cost is known.
IndexList ProportionalColumnPreprocessor::FixDominatedColumns(LinearProgram& lp,
                                                              const IndexList& columns) {
  const auto unit_cost = [&](int col) { return lp.MinimizationCost(col) / factors_[col]; };
  Bounds price;
  for (const int col : columns) {
    // From the column's own bounds: a finite one times a large factor may overflow, and would then
    // pass for a supply without limit.
    const Bounds bounds = lp.VariableBounds(col);
    const bool positive = factors_[col] > 0.0;
    const bool supply_has_lower = positive ? bounds.HasLower() : bounds.HasUpper();
    const bool supply_has_upper = positive ? bounds.HasUpper() : bounds.HasLower();
    if (!supply_has_lower) price.lower = std::max(price.lower, unit_cost(col));
    if (!supply_has_upper) price.upper = std::min(price.upper, unit_cost(col));
  }
  if (!FeasiblyAtMost(price.lower, price.upper)) {
    Conclude(ProblemStatus::INFEASIBLE_OR_UNBOUNDED);
    return {};
  }

  // With a valid window, the bound that a dominated column goes to is finite.
  IndexList remaining;
  for (const int col : columns) {
    const bool is_cheap = !FeasiblyAtMost(price.lower, unit_cost(col));
    const bool is_dear = !FeasiblyAtMost(unit_cost(col), price.upper);
    if (is_cheap || is_dear) {
      const Bounds bounds = lp.VariableBounds(col);
      FixColumn(columns_, lp, col, is_cheap == (factors_[col] > 0.0) ? bounds.upper : bounds.lower);
    } else {
      remaining.push_back(col);
    }
  }
  return remaining;
}

void ProportionalColumnPreprocessor::MergeEqualCosts(LinearProgram& lp, IndexList columns) {
  const auto unit_cost = [&](int col) { return lp.Cost(col) / factors_[col]; };
  std::stable_sort(columns.begin(), columns.end(),
                   [&](int a, int b) { return unit_cost(a) < unit_cost(b); });
  for (auto first = columns.begin(); first != columns.end();) {
    const auto end = std::find_if(first + 1, columns.end(), [&](int col) {
      return !AreEqualUnitCosts(unit_cost(*first), unit_cost(col));
    });
    if (end - first > 1) MergeGroup(lp, IndexList(first, end));
    first = end;
  }
}

// Merged columns share one cost per unit of their common direction, so their own must agree. A
// column with a large factor has a small unit cost, and the tolerance shrinks with it: otherwise
// columns of quite different costs would pass for equal.
bool ProportionalColumnPreprocessor::AreEqualUnitCosts(double a, double b) const {
  const double scale = std::min(1.0, std::max(std::abs(a), std::abs(b)));
  return a == b || std::abs(b - a) < parameters().presolve_zero_tolerance() * scale;
}

void ProportionalColumnPreprocessor::MergeGroup(LinearProgram& lp, IndexList columns) {
  Group group = {columns.front(), {0.0, 0.0}};
  std::sort(columns.begin(), columns.end());
  for (const int col : columns) {
    const Member member = {col, factors_[col] / factors_[group.target], lp.VariableBounds(col)};
    const double start = NearerToZero(member.bounds);
    // A share past the doubles leaves NaN in the target's bounds, which ends presolve undecided.
    const Bounds share = TermBounds(member.ratio, {BoundLess(member.bounds.lower, start),
                                                   BoundLess(member.bounds.upper, start)});
    group.target_bounds.lower = BoundPlus(group.target_bounds.lower, share.lower);
    group.target_bounds.upper = BoundPlus(group.target_bounds.upper, share.upper);
    if (col == group.target) {
      SubstituteColumnAtBound(lp, col, start);
    } else {
      FixColumn(columns_, lp, col, start);
    }
    group.members.push_back(member);
  }
  lp.SetVariableBounds(group.target, group.target_bounds);
  groups_.push_back(std::move(group));
}

void ProportionalColumnPreprocessor::Recover(SolutionRecord& solution) {
  columns_.RestoreColumns(solution);
  for (const Group& group : groups_) {
    const double value = solution.primal_values[group.target];
    const bool is_basic = solution.variable_statuses[group.target] == VariableStatus::BASIC;
    if (group.target_bounds.IsFree()) {
      ShareOutFree(group, value, is_basic, solution);
    } else {
      ShareOutFromBound(group, value, is_basic, solution);
    }
  }
}

// Starts all members where the target is at its nearer bound, and moves them, one after the other,
// until the distance to that bound is covered. So at most one ends between its bounds.
void ProportionalColumnPreprocessor::ShareOutFromBound(const Group& group, double value,
                                                       bool is_basic, SolutionRecord& solution) {
  const double above_lower = value - group.target_bounds.lower;
  const double below_upper = group.target_bounds.upper - value;
  const bool from_lower = above_lower <= below_upper;
  double distance = from_lower ? above_lower : below_upper;

  for (const auto& [col, ratio, bounds] : group.members) {
    const bool rises = (ratio > 0.0) == from_lower;
    const double move = distance / std::abs(ratio);
    const double range = bounds.upper - bounds.lower;
    const bool is_last = col == group.members.back().col;
    if (range <= move && !is_last) {
      const double far_bound = rises ? bounds.upper : bounds.lower;
      solution.SetColumn(col, far_bound, StatusOfValue(bounds, far_bound));
      distance -= range * std::abs(ratio);
    } else {
      const double stop = rises ? bounds.lower + move : bounds.upper - move;
      solution.SetColumn(col, stop, is_basic ? VariableStatus::BASIC : StatusOfValue(bounds, stop));
      distance = 0.0;
      is_basic = false;
    }
  }
}

// The whole value goes to the first member that is unbounded in the direction that it needs.
void ProportionalColumnPreprocessor::ShareOutFree(const Group& group, double value, bool is_basic,
                                                  SolutionRecord& solution) {
  for (const auto& [col, ratio, bounds] : group.members) {
    const double start = NearerToZero(bounds);
    const double move = value / ratio;
    const bool can_take_it = move == 0.0 || (move > 0.0 ? !bounds.HasUpper() : !bounds.HasLower());
    if (is_basic && can_take_it) {
      solution.SetColumn(col, start + move, VariableStatus::BASIC);
      is_basic = false;
    } else {
      solution.SetColumn(col, start, StatusOfValue(bounds, start));
    }
  }
}

}  // namespace optimization::trelp
