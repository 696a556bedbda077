#include "pictor/lp/presolve/proportional_column.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/logging.h"
#include "pictor/lp/data/column_comparison.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kSmallestDouble = std::numeric_limits<double>::denorm_min();

}  // namespace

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
  int falling = kNone;  // The column that sets the window's lower end, and the one of its upper.
  int rising = kNone;
  for (const int col : columns) {
    // From the column's own bounds: a finite one times a large factor may overflow, and would then
    // pass for a supply without limit.
    const Bounds bounds = lp.VariableBounds(col);
    const bool positive = factors_[col] > 0.0;
    const bool supply_has_lower = positive ? bounds.HasLower() : bounds.HasUpper();
    const bool supply_has_upper = positive ? bounds.HasUpper() : bounds.HasLower();
    if (!supply_has_lower && unit_cost(col) >= price.lower) {
      price.lower = unit_cost(col);
      falling = col;
    }
    if (!supply_has_upper && unit_cost(col) <= price.upper) {
      price.upper = unit_cost(col);
      rising = col;
    }
  }
  if (!FeasiblyAtMost(price.lower, price.upper)) {
    // Supplying more of the direction through one column and less through the other gains without
    // end, but only where no row stops it. Columns that are multiples of each other only to within
    // the tolerance (entries of 0.1 and 0.100000000000005 beside 1 and 1) move their rows a little
    // along it, and the rows' bounds may stop it far out, at an optimum that the doubles can hardly
    // reach: presolve gives up on such a program.
    const RayEnd end = EndOfRay(lp, falling, rising);
    if (end == RayEnd::kNone) {
      // Costs moved through rounded entries may close the gap between the two.
      if (FeasiblyAtMost(price.lower - ErrorOfUnitCost(lp, falling),
                         price.upper + ErrorOfUnitCost(lp, rising))) {
        bound_errors().NoteDoubtfulRay();
      }
      Conclude(ProblemStatus::INFEASIBLE_OR_UNBOUNDED);
    } else if (end == RayEnd::kWithinRounding) {
      // The simplex weighs the ray on the numbers that presolve leaves, and the class stays.
    } else if (end == RayEnd::kHiddenByRounding) {
      // So too where the program left has the ray exactly; no claim of one follows from it.
      bound_errors().NoteDoubtfulRay();
    } else {
      LOG(WARNING) << "Columns " << falling << " and " << rising << " supply a direction without "
                   << "limit at different costs, but are multiples of each other only to within "
                   << "the tolerance, and their rows' bounds may stop them: whether the program "
                   << "has an optimum is not decided.";
      Conclude(ProblemStatus::ABNORMAL);
    }
    return {};
  }

  // With a valid window, the bound that a dominated column goes to is finite. A point with the
  // column short of it moves there at no loss, the column of the window's end taking up the
  // difference without limit. Columns that are multiples of each other only to within the
  // tolerance move their rows a little as they do, and where a row's bound stops that, the point
  // may be the only feasible one (rows nearly parallel, 1e-14 apart, that meet only off the
  // bound): the program left may then be infeasible where the given one is not, and no claim of
  // infeasibility or of an endless ray follows from it. An optimum of it is checked on the given
  // program as any is.
  IndexList remaining;
  for (const int col : columns) {
    const bool is_cheap = !FeasiblyAtMost(price.lower, unit_cost(col));
    const bool is_dear = !FeasiblyAtMost(unit_cost(col), price.upper);
    if (is_cheap || is_dear) {
      const RayEnd end = is_cheap ? EndOfRay(lp, falling, col) : EndOfRay(lp, col, rising);
      if ((end == RayEnd::kBound || end == RayEnd::kHiddenByRounding) &&
          !bound_errors().HasEndlessChange()) {
        LOG(WARNING) << "Column " << col << " goes to a bound as it costs more along its class's "
                     << "direction than column " << (is_cheap ? falling : rising) << ", but they "
                     << "are multiples of each other only to within the tolerance: no claim of "
                     << "infeasibility or of an endless ray follows from the program that "
                     << "presolve leaves.";
        bound_errors().NoteEndlessChange();
      }
      const Bounds bounds = lp.VariableBounds(col);
      FixColumn(columns_, lp, col, is_cheap == (factors_[col] > 0.0) ? bounds.upper : bounds.lower);
    } else {
      remaining.push_back(col);
    }
  }
  return remaining;
}

// How far the column's cost per unit of the direction may lie from the exact one, through the
// rounding of the entries that its cost and its factor were moved or summed through.
double ProportionalColumnPreprocessor::ErrorOfUnitCost(const LinearProgram& lp, int col) const {
  const double cost_error = bound_errors().OfCost(col);
  const double factor_error = EntryError(lp.Column(col)[0].index, col);
  if (cost_error == 0.0 && factor_error == 0.0) return 0.0;
  return ErrorOfRatio(lp.MinimizationCost(col), cost_error, factors_[col], factor_error);
}

// A unit of the direction moves the rising column by 1 / its factor and the falling one by -1 / its
// factor, and so each row by a_rising / f_rising - a_falling / f_falling, whose sign is that of
// a_rising * f_falling - a_falling * f_rising times the sign of the factors' product. The columns
// have the same rows. Entries that earlier steps rewrote are known only to within their rounding
// (a third as 0.33333333333333331), and a move within what that leaves open may be none: columns
// that were exact multiples of each other in the program as given come out of such steps a few
// units in the last place apart.
ProportionalColumnPreprocessor::RayEnd ProportionalColumnPreprocessor::EndOfRay(
    const LinearProgram& lp, int falling, int rising) const {
  const SparseVector& up = lp.Column(rising);
  const SparseVector& down = lp.Column(falling);
  if (up.size() != down.size()) return RayEnd::kBound;
  const double f_up = factors_[rising];
  const double f_down = factors_[falling];
  const int factor_sign = (f_up > 0.0) == (f_down > 0.0) ? 1 : -1;
  RayEnd end = RayEnd::kNone;
  for (int i = 0; i < up.size(); ++i) {
    if (up[i].index != down[i].index) return RayEnd::kBound;
    const double a_up = up[i].coefficient;
    const double a_down = down[i].coefficient;
    const int drift = factor_sign * CompareProducts(a_up, f_down, a_down, f_up);
    const int row = up[i].index;
    const Bounds bounds = lp.ConstraintBounds(row);
    // The factors are the entries of the first row, rewritten as the others may be.
    const double up_error = EntryError(row, rising);
    const double down_error = EntryError(row, falling);
    const double f_up_error = EntryError(up[0].index, rising);
    const double f_down_error = EntryError(up[0].index, falling);
    const bool is_rewritten =
        up_error != 0.0 || down_error != 0.0 || f_up_error != 0.0 || f_down_error != 0.0;
    if (drift == 0) {
      // Rewritten entries that came out exact multiples may have lost their difference to the
      // rounding of the sums that made them (6e10 less 1.4e-7 is 6e10 in doubles): the exact ones
      // may drift either way, into either bound of the row, where the program left shows no drift
      // at all. Not on the first row, whose entries are the factors: any two columns are multiples
      // of each other there.
      if (i > 0 && is_rewritten && !bounds.IsFree()) end = RayEnd::kHiddenByRounding;
      continue;
    }
    const bool meets_bound = (drift > 0 && bounds.HasUpper()) || (drift < 0 && bounds.HasLower());
    if (meets_bound && !is_rewritten) return RayEnd::kBound;
    if (!is_rewritten) continue;
    const double left = a_up * f_down;
    const double right = a_down * f_up;
    const double open = up_error * (std::abs(f_down) + f_down_error) +
                        f_down_error * std::abs(a_up) + down_error * (std::abs(f_up) + f_up_error) +
                        f_up_error * std::abs(a_down) +
                        kEpsilon * (std::abs(left) + std::abs(right));
    const bool within_rounding = std::abs(left - right) <= open;
    if (!meets_bound) {
      // A drift within that rounding may truly be the other way, into the row's other bound
      // (entries of -5.6e-6 and -5.6e-11 beside factors of -10 and -1e-4, which two eliminations
      // of free columns left known to 3e-22 and 6e-27, drift 2e-26 a unit away from a row's only
      // bound).
      if (within_rounding && !bounds.IsFree()) end = RayEnd::kHiddenByRounding;
      continue;
    }
    if (!within_rounding) return RayEnd::kBound;
    if (end == RayEnd::kNone) end = RayEnd::kWithinRounding;
  }
  return end;
}

void ProportionalColumnPreprocessor::MergeEqualCosts(LinearProgram& lp, IndexList columns) {
  const auto unit_cost = [&](int col) { return lp.Cost(col) / factors_[col]; };
  std::stable_sort(columns.begin(), columns.end(),
                   [&](int a, int b) { return unit_cost(a) < unit_cost(b); });
  for (auto first = columns.begin(); first != columns.end();) {
    const auto end = std::find_if(first + 1, columns.end(), [&](int col) {
      return !AreEqualUnitCosts(unit_cost(*first), unit_cost(col));
    });
    if (end - first > 1) {
      DoubtClaimsOfInexactMembers(lp, IndexList(first, end));
      MergeGroup(lp, IndexList(first, end));
    }
    first = end;
  }
}

// The merged column moves along the common direction at the target's cost, and moves the rows by
// the target's entries. A member whose own cost or entries are not exactly that multiple of the
// target's, however little they differ, is charged that difference times how far it moves: a
// finite amount over a finite range, but without end over an endless one. Over an endless one, the
// program left may gain for ever where the given one does not, and a ray of it proves nothing of
// the given program; or its rows may move without end where the given one's do not (entries of
// 1e-5 and 1e-4 beside 10 and 100, which are not a multiple in doubles), and no proof of
// infeasibility or of a ray follows from it. Over a finite range, each row that the member meets
// gives way by its entry's difference times that range: entries of 8000 beside 400 times
// 19.999999996, over a range of 7.9e9, move their row by 12640, and a row of width 6e-11 that
// entries of -1000 and -1 times 1000.00000004 move by 2e-7 over a range of 5 may hold only the
// points that the merge takes away.
void ProportionalColumnPreprocessor::DoubtClaimsOfInexactMembers(const LinearProgram& lp,
                                                                 const IndexList& columns) {
  const int target = columns.front();
  const SparseVector& target_entries = lp.Column(target);
  for (const int col : columns) {
    if (col == target) continue;
    const Bounds bounds = lp.VariableBounds(col);
    const bool is_boxed = bounds.HasLower() && bounds.HasUpper();
    if (!is_boxed &&
        CompareProducts(lp.Cost(col), factors_[target], lp.Cost(target), factors_[col]) != 0) {
      bound_errors().NoteDoubtfulRay();
    }
    // The ratio by which the merge carries the member's moves into the target's.
    const double ratio = factors_[col] / factors_[target];
    const double range = bounds.upper - bounds.lower;
    const SparseVector& entries = lp.Column(col);
    for (int k = 0; k < entries.size(); ++k) {
      const int row = entries[k].index;
      const double entry = entries[k].coefficient;
      const double target_entry = target_entries[k].coefficient;
      const bool is_multiple =
          CompareProducts(entry, factors_[target], target_entry, factors_[col]) == 0;
      if (!is_boxed) {
        if (is_multiple) continue;
        bound_errors().NoteEndlessChange();
        break;
      }
      // An entry that earlier steps rewrote leaves with the member, and with it what its rounding
      // moves the row by.
      const double entry_error = EntryError(row, col);
      if ((is_multiple && entry_error == 0.0) || range == 0.0) continue;
      // What the target carries of the entry, and their difference, each round by an ulp at
      // most, the smallest double below the normal ones.
      const double carried = ratio * target_entry;
      const double difference = is_multiple ? 0.0
                                            : std::abs(entry - carried) +
                                                  kEpsilon * (std::abs(entry) + std::abs(carried)) +
                                                  2.0 * kSmallestDouble;
      ChargeRowForMember(lp, row, (difference + entry_error) * range);
    }
  }
}

// The row's activity in the given program and in the program left differ by the member's entry
// less what the target carries of it, times the member's move from its start, a bound, which is at
// most its range: the row's finite bounds give way by that much.
void ProportionalColumnPreprocessor::ChargeRowForMember(const LinearProgram& lp, int row,
                                                        double move) {
  const double charge = move * (1.0 + 4.0 * kEpsilon);
  if (!std::isfinite(charge)) {
    bound_errors().NoteEndlessChange();
    return;
  }
  const Bounds bounds = lp.ConstraintBounds(row);
  const BoundError error = bound_errors().OfRow(row);
  bound_errors().SetRow(row, {error.lower + (bounds.HasLower() ? charge : 0.0),
                              error.upper + (bounds.HasUpper() ? charge : 0.0)});
}

// Merged columns share one cost per unit of their common direction, so their own must agree. A
// column with a large factor has a small unit cost, and the tolerance shrinks with it: otherwise
// columns of quite different costs would pass for equal.
bool ProportionalColumnPreprocessor::AreEqualUnitCosts(double a, double b) const {
  const double scale = std::min(1.0, std::max(std::abs(a), std::abs(b)));
  return a == b || std::abs(b - a) < parameters().presolve_zero_tolerance() * scale;
}

// The members join the target in the group's order, each from its bound nearer to zero, and widen
// its bounds by their ranges in its units; then the target itself is shifted by its own bound
// nearer to zero.
void ProportionalColumnPreprocessor::MergeGroup(LinearProgram& lp, IndexList columns) {
  const int target = columns.front();
  Group group = {target, lp.VariableBounds(target), {}};
  for (const int col : columns) {
    group.members.push_back({col, factors_[col] / factors_[target], lp.VariableBounds(col)});
  }
  for (const Member& member : group.members) {
    if (member.col == target) continue;
    const double start = NearerToZero(member.bounds);
    // A share past the doubles leaves NaN in the target's bounds, which ends presolve undecided.
    const Bounds share = TermBounds(member.ratio, {BoundLess(member.bounds.lower, start),
                                                   BoundLess(member.bounds.upper, start)});
    group.target_bounds.lower = BoundPlus(group.target_bounds.lower, share.lower);
    group.target_bounds.upper = BoundPlus(group.target_bounds.upper, share.upper);
    FixColumn(columns_, lp, member.col, start);
  }
  const double shift = NearerToZero(lp.VariableBounds(target));
  SubstituteColumnAtBound(lp, target, shift);
  group.target_bounds = {BoundLess(group.target_bounds.lower, shift),
                         BoundLess(group.target_bounds.upper, shift)};
  std::sort(group.members.begin(), group.members.end(),
            [](const Member& a, const Member& b) { return a.col < b.col; });
  lp.SetVariableBounds(target, group.target_bounds);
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
// until the distance to that bound is covered. So at most one ends between its bounds. The last
// member takes whatever is left, even where that fills its range: sent to its far bound, it would
// drop what rounding leaves of the distance beyond the ranges, and the members would no longer add
// up to the target's value nor meet its rows; and a basic target would leave no member basic, one
// basic column short of a basis.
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

// The whole value goes to the first member that is unbounded in the direction that it needs, and
// so does the target's place in the basis; a value of 0 needs no direction. A target that is not
// basic hands its value over all the same, to a member that is then FREE.
void ProportionalColumnPreprocessor::ShareOutFree(const Group& group, double value, bool is_basic,
                                                  SolutionRecord& solution) {
  bool is_placed = value == 0.0 && !is_basic;
  for (const auto& [col, ratio, bounds] : group.members) {
    const double start = NearerToZero(bounds);
    const bool rises = (value > 0.0) == (ratio > 0.0);
    const bool can_take_it = value == 0.0 || (rises ? !bounds.HasUpper() : !bounds.HasLower());
    if (!is_placed && can_take_it) {
      solution.SetColumn(col, start + value / ratio,
                         is_basic ? VariableStatus::BASIC : VariableStatus::FREE);
      is_placed = true;
    } else {
      solution.SetColumn(col, start, StatusOfValue(bounds, start));
    }
  }
}

}  // namespace optimization::trelp
