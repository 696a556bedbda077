#include "pictor/lp/presolve/implied_free.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "pictor/lp/presolve/activity_bounds.h"
#include "pictor/lp/presolve/bound_errors.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

std::vector<RowRoom> RoomsOfRows(const LinearProgram& lp) {
  std::vector<RowRoom> rooms;
  rooms.reserve(lp.num_rows());
  for (int row = 0; row < lp.num_rows(); ++row) rooms.emplace_back(lp.ConstraintBounds(row));
  for (int col = 0; col < lp.num_cols(); ++col) {
    for (const auto [row, a] : lp.Column(col)) rooms[row].AddTerm(a, lp.VariableBounds(col));
  }
  return rooms;
}

// The columns that a row can free: those with a finite bound that are not fixed. Short columns
// come first: they use up fewer rows, and are the ones that other steps can eliminate.
IndexList CandidatesByLength(const LinearProgram& lp) {
  IndexList columns;
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    if (!bounds.IsFree() && !bounds.IsFixed()) columns.push_back(col);
  }
  std::stable_sort(columns.begin(), columns.end(),
                   [&](int a, int b) { return lp.Column(a).size() < lp.Column(b).size(); });
  return columns;
}

Bounds ImpliedBounds(const LinearProgram& lp, int col, const std::vector<RowRoom>& rooms,
                     const BitSet& used_rows) {
  Bounds tightest;
  for (const auto [row, a] : lp.Column(col)) {
    if (used_rows[row]) continue;
    const Bounds implied = rooms[row].ImpliedBounds(a, lp.VariableBounds(col));
    tightest = {std::max(tightest.lower, implied.lower), std::min(tightest.upper, implied.upper)};
  }
  return tightest;
}

// The values x for which entry * x lies in `term`, for an entry known to within its error: all of
// them where that error leaves the entry's sign open.
Bounds QuotientOverEntry(Bounds term, double entry, double entry_error) {
  if (entry_error == 0.0) return term.DividedBy(entry);
  const double nearest = std::abs(entry) - entry_error;
  if (!(nearest > 0.0)) return Bounds();
  const double sign = entry > 0.0 ? 1.0 : -1.0;
  Bounds range = {kInfinity, -kInfinity};
  for (const double magnitude : {nearest, std::abs(entry) + entry_error}) {
    const Bounds quotient = term.DividedBy(sign * magnitude);
    range = {std::min(range.lower, quotient.lower), std::max(range.upper, quotient.upper)};
  }
  return range;
}

}  // namespace

bool ImpliedFreePreprocessor::Reduce(LinearProgram& lp) {
  const IndexList candidates = CandidatesByLength(lp);
  if (candidates.empty()) return false;
  const std::vector<RowRoom> rooms = RoomsOfRows(lp);
  // The rows of freed columns. What they implied rested on bounds that are gone.
  BitSet used_rows(lp.num_rows());

  for (const int col : candidates) {
    const Bounds own = lp.VariableBounds(col);
    const Bounds implied = ImpliedBounds(lp, col, rooms, used_rows);
    const double lowest = std::max(own.lower, implied.lower);
    const double highest = std::min(own.upper, implied.upper);
    if (!FeasiblyAtMost(lowest, highest)) {
      if (ExceedsOnlyByRounding(lowest, highest)) continue;
      const Bounds loosest = LoosestImpliedBounds(lp, col, used_rows);
      const BoundError own_error = bound_errors().OfColumn(col);
      if (FeasiblyAtMost(std::max(own.lower - own_error.lower, loosest.lower),
                         std::min(own.upper + own_error.upper, loosest.upper))) {
        LOG(WARNING) << "The bounds [" << lowest << ", " << highest << "] that a column's rows "
                     << "imply cross only within the rounding of bounds that earlier steps "
                     << "rewrote, which leaves it [" << loosest.lower << ", " << loosest.upper
                     << "]; that proves no infeasibility, and the column keeps its bounds.";
        continue;
      }
      return Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
    }
    if (!MakesRedundant(implied, own, lp.MinimizationCost(col))) continue;

    const double offset = NearerToZero(own);
    // Every value that the rows leave the column lies at least this far from zero.
    const double reach = lowest > 0.0 ? lowest : highest < 0.0 ? -highest : 0.0;
    if (!ShiftKeepsRowBounds(lp, col, offset, reach)) continue;
    freed_columns_.push_back({col, offset, StatusOfValue(own, offset)});
    SubstituteColumnAtBound(lp, col, offset);
    lp.SetVariableBounds(col, Bounds());
    for (const SparseEntry& entry : lp.Column(col)) used_rows.Set(entry.index);
  }
  return !freed_columns_.empty();
}

// The bounds that the rows imply for the column where every bound and entry is the loosest that
// its rounding allows (see LoosestTerm): the program as given lets the column range at least this
// far. Each room is summed again of those, not taken as the room less its error: a room of
// 1.3e21 - 40000, less an error of 1.3e21, leaves only rounding. An entry that is itself what is
// left of entries that cancelled (3.6e-20, of terms of 9e-7) is known only to within a good part
// of itself, and so is the quotient over it.
Bounds ImpliedFreePreprocessor::LoosestImpliedBounds(const LinearProgram& lp, int col,
                                                     const BitSet& used_rows) const {
  Bounds tightest;
  const SparseMatrix& rows = lp.TransposeMatrix();
  for (const auto [row, a] : lp.Column(col)) {
    if (used_rows[row]) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    const BoundError error = bound_errors().OfRow(row);
    RowRoom room(bounds);
    room.Widen(error.lower, error.upper);
    Bounds own_term;
    for (const auto [other, b] : rows.column(row)) {
      LooseTerm loose = LoosestTerm(lp, row, other, b);
      // A term that overflows bounds nothing, as in the rooms of the implied bounds.
      if (std::isnan(loose.term.lower)) loose.term.lower = -kInfinity;
      if (std::isnan(loose.term.upper)) loose.term.upper = kInfinity;
      room.AddTermBounds(loose.term);
      if (other == col) {
        own_term = loose.term;
      } else {
        // The others' terms reach further by their slack, and leave the column more room.
        room.Widen(loose.slack.upper, loose.slack.lower);
      }
    }
    const Bounds implied =
        QuotientOverEntry(room.TermBoundsExcept(own_term), a, EntryError(row, col));
    if (std::isnan(implied.lower) || std::isnan(implied.upper)) return Bounds();
    tightest = {std::max(tightest.lower, implied.lower), std::min(tightest.upper, implied.upper)};
  }
  return tightest;
}

// The column is substituted at its bound: where that bound's terms dwarf a row's own bounds, the
// row's bounds less the terms round by more than the answer may miss the row by (a row between
// -1e12 and -4, less 9e38, comes out an equality), and the program would no longer be the one
// given. Nor may the shift round a row's bounds by more than its numbers round at any point that
// the column can take: where the column's range holds values far nearer zero than the bound it is
// shifted by, the row is met at terms far below the shift's, and its rounding, which no answer
// shows as a miss, moves the optimum by the row's price times it (x0 of [-9e32, 7e49] that its row
// keeps near 2.4e21 is shifted by 9e32, and the row's bound of 2.4e21 comes back 5e16 off). Such a
// column keeps its bounds.
bool ImpliedFreePreprocessor::ShiftKeepsRowBounds(const LinearProgram& lp, int col, double offset,
                                                  double reach) const {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  // How many times its own rounding a row's bound may take from the shift.
  constexpr double kRoundingsOfTheRow = 16.0;
  const double allowance = parameters().solution_check_tolerance();
  for (const auto [row, a] : lp.Column(col)) {
    const double term = std::abs(a * offset);
    const double least_term = std::abs(a) * reach;
    const Bounds bounds = lp.ConstraintBounds(row);
    for (const double bound : {bounds.lower, bounds.upper}) {
      if (std::isinf(bound)) continue;
      const double rounding = kEpsilon * std::max(std::abs(bound), term);
      if (rounding > allowance * std::max(1.0, std::abs(bound))) return false;
      if (term > kRoundingsOfTheRow * std::max({1.0, std::abs(bound), least_term})) return false;
    }
  }
  return true;
}

// A column that its rows all but fix keeps its bounds, for the steps that can remove it. Freed,
// the column may pass the bound that its cost drives it to by what the rows leave beyond it, and
// gains its cost for each unit: a pass of 5e-15 at a cost of 1e15 is no rounding.
bool ImpliedFreePreprocessor::MakesRedundant(Bounds implied, Bounds own, double cost) const {
  const bool is_forced = NearlyAtMost(own.upper, implied.lower) ||
                         NearlyAtMost(implied.upper, own.lower) ||
                         NearlyAtMost(implied.upper, implied.lower);
  if (is_forced || !NearlyAtMost(own.lower, implied.lower) ||
      !NearlyAtMost(implied.upper, own.upper)) {
    return false;
  }
  const double gain = std::abs(cost);
  if (cost < 0.0) return NearlyAtMost(gain * implied.upper, gain * own.upper);
  if (cost > 0.0) return NearlyAtMost(-gain * implied.lower, -gain * own.lower);
  return true;
}

void ImpliedFreePreprocessor::Recover(SolutionRecord& solution) {
  for (const auto [col, offset, status_at_zero] : freed_columns_) {
    solution.primal_values[col] += offset;
    VariableStatus& status = solution.variable_statuses[col];
    if (status == VariableStatus::FREE) status = status_at_zero;
  }
}

}  // namespace optimization::trelp
