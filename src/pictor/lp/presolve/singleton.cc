#include "pictor/lp/presolve/singleton.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

void SaveOnce(const SparseMatrix& source, int index, SparseMatrix& saved) {
  if (saved.num_cols() == 0) saved.Reset(source.num_rows(), source.num_cols());
  if (saved.column(index).empty()) saved.mutable_column(index) = source.column(index);
}

}  // namespace

void SingletonPreprocessor::Degrees::Reset(const SparseMatrix& vectors) {
  degrees_.resize(vectors.num_cols());
  for (int index = 0; index < vectors.num_cols(); ++index) {
    degrees_[index] = vectors.column(index).size();
    if (degrees_[index] == 1) singletons_.push_back(index);
  }
}

void SingletonPreprocessor::Degrees::Lower(int index) {
  if (--degrees_[index] == 1) singletons_.push_back(index);
}

int SingletonPreprocessor::Degrees::PopSingleton() {
  while (!singletons_.empty()) {
    const int index = singletons_.back();
    singletons_.pop_back();
    if (degrees_[index] == 1) return index;  // Its entry may have gone from the other side.
  }
  return kNone;
}

bool SingletonPreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  rows_.Reset(lp.num_rows());
  column_degrees_.Reset(lp.matrix());
  row_degrees_.Reset(lp.TransposeMatrix());
  row_rooms_.clear();

  while (IsUndecided() && (column_degrees_.HasSingletons() || row_degrees_.HasSingletons())) {
    for (int col; IsUndecided() && (col = column_degrees_.PopSingleton()) != kNone;) {
      HandleSingletonColumn(lp, col);
    }
    for (int row; IsUndecided() && (row = row_degrees_.PopSingleton()) != kNone;) {
      HandleSingletonRow(lp, row);
    }
  }
  if (!IsUndecided()) return false;
  DeleteMarkedColumns(columns_, lp);
  DeleteMarkedRows(rows_, lp);
  return !records_.empty();
}

void SingletonPreprocessor::HandleSingletonColumn(LinearProgram& lp, int col) {
  const SparseEntry* found = FindUnmarkedEntry(lp.Column(col), rows_.marked(), "column");
  if (found == nullptr) return;
  const Entry entry = {found->index, col, found->coefficient};

  if (lp.Cost(col) == 0.0) {
    DoubtRaysOfCancelledCost(col);
    AddRecord(SingletonRecord::ZERO_COST_COLUMN, lp, entry);
  } else if (MakeRowAnEquality(lp, entry)) {
    AddRecord(SingletonRecord::COLUMN_IN_EQUALITY, lp, entry);
    if (!MoveCostToRow(lp, entry)) return;
  } else {
    return;
  }

  // The row's bounds take in the range of the column's term. A bound carried past the doubles is
  // no bound: the row would lose what it asks.
  BoundError error;
  const Bounds row = RelaxedRow(lp, entry, error);
  if (std::isnan(row.lower) || std::isnan(row.upper)) {
    ConcludePastDoubles();
    return;
  }
  lp.SetConstraintBounds(entry.row, row);
  bound_errors().SetRow(entry.row, error);
  columns_.MarkColumn(col, 0.0, VariableStatus::FREE);
  row_degrees_.Lower(entry.row);
}

// The row's bounds less the far ends of the column's term (see RelaxedBy). Where they cancel, the
// remainder of exact ones is exact (1e16 + 2 less 1e16 is 2), but that of rounded ones is only
// their rounding (6e38 less a quotient of 6e38 may leave 7.5e22 where the truth is -3.7), which
// would cut off what the row allows: such a bound gives way by its error.
Bounds SingletonPreprocessor::RelaxedRow(const LinearProgram& lp, const Entry& entry,
                                         BoundError& error) {
  const Bounds row = lp.ConstraintBounds(entry.row);
  const BoundError row_error = bound_errors().OfRow(entry.row);
  const Bounds column = lp.VariableBounds(entry.col);
  const BoundError column_error = bound_errors().OfColumn(entry.col);
  const double entry_error = EntryError(entry.row, entry.col);
  const bool rises = entry.coefficient > 0.0;
  const auto relaxed = [&](double bound, double bound_error, bool is_lower) {
    const bool takes_upper = rises == is_lower;
    const double end = takes_upper ? column.upper : column.lower;
    const double end_error = takes_upper ? column_error.upper : column_error.lower;
    return DerivedBound(bound, bound_error + ErrorOfTerm(entry_error, end), entry.coefficient, end,
                        end_error, is_lower);
  };
  const auto [lower, lower_error] = relaxed(row.lower, row_error.lower, true);
  const auto [upper, upper_error] = relaxed(row.upper, row_error.upper, false);
  error = {lower_error, upper_error};
  // A bound that gives way without end leaves the row open on that side, where the program given
  // may close it: the program left may then go without end where the given one stops.
  const bool opens = (std::isfinite(row.lower) && !(lower_error < kInfinity)) ||
                     (std::isfinite(row.upper) && !(upper_error < kInfinity));
  if (opens) bound_errors().NoteDoubtfulRay();
  return {lower, upper};
}

void SingletonPreprocessor::HandleSingletonRow(LinearProgram& lp, int row) {
  const SparseEntry* found =
      FindUnmarkedEntry(lp.TransposeMatrix().column(row), columns_.marked(), "row");
  if (found == nullptr) return;
  const Entry entry = {row, found->index, found->coefficient};

  const Bounds own = lp.VariableBounds(entry.col);
  const Bounds implied = lp.ConstraintBounds(row).DividedBy(entry.coefficient);
  if (LosesBoundPastDoubles(QuotientBounds(lp.ConstraintBounds(row), entry.coefficient), own)) {
    ConcludePastDoubles();
    return;
  }
  const double lowest = std::max(own.lower, implied.lower);
  const double highest = std::min(own.upper, implied.upper);
  if (!FeasiblyAtMost(lowest, highest)) {
    if (!ExceedsOnlyByRounding(lowest, highest) && CrossDespiteRounding(lp, entry, implied)) {
      Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
    }
    return;  // The row stays.
  }
  AddRecord(SingletonRecord::ROW_SINGLETON, lp, entry);
  // Bounds that cross within the tolerance meet at the column's own.
  const Bounds bounds = {std::clamp(implied.lower, own.lower, own.upper),
                         std::clamp(implied.upper, own.lower, own.upper)};
  // An entry known only to within more than its size has no known sign: the row may bound its
  // column on the other side, and where the column has no bound there, the program left may go
  // without end where the given one stops (-1.71e-19 x0 >= -4e250, known to 1.72e-19, may stop x0
  // in [-inf, 0] at -2.3e269).
  if (EntryError(entry.row, entry.col) >= std::abs(entry.coefficient)) {
    const Bounds row_bounds = lp.ConstraintBounds(row);
    const bool flipped_positive = entry.coefficient < 0.0;
    const bool bounds_below = flipped_positive ? row_bounds.HasLower() : row_bounds.HasUpper();
    const bool bounds_above = flipped_positive ? row_bounds.HasUpper() : row_bounds.HasLower();
    if ((bounds_below && !bounds.HasLower()) || (bounds_above && !bounds.HasUpper())) {
      bound_errors().NoteDoubtfulRay();
    }
  }
  bound_errors().SetColumn(entry.col, ErrorOfImpliedBounds(lp, entry, implied));
  ForgetRoomsOfOverflowingTerms(lp, entry.col, bounds);
  lp.SetVariableBounds(entry.col, bounds);
  rows_.MarkRow(row);
  column_degrees_.Lower(entry.col);
}

// Of the column's new bounds, each either one of its own or a quotient of a bound of the row. A
// quotient that lies beyond the column's other bound (within the tolerance) stops there, and is
// known no better than either.
BoundError SingletonPreprocessor::ErrorOfImpliedBounds(const LinearProgram& lp, const Entry& entry,
                                                       Bounds implied) {
  const Bounds own = lp.VariableBounds(entry.col);
  const BoundError own_error = bound_errors().OfColumn(entry.col);
  // The new bounds lie within the column's own, which they miss by no more than the own ones'
  // errors.
  BoundError error = {own_error.lower, own_error.upper};
  if (implied.lower > own.lower) {
    error.lower = ErrorOfImpliedBound(lp, entry, true);
    if (implied.lower > own.upper) error.lower = std::max(error.lower, own_error.upper);
    error.lower =
        std::min(error.lower, std::min(implied.lower, own.upper) - own.lower + own_error.lower);
  }
  if (implied.upper < own.upper) {
    error.upper = ErrorOfImpliedBound(lp, entry, false);
    if (implied.upper < own.lower) error.upper = std::max(error.upper, own_error.lower);
    error.upper =
        std::min(error.upper, own.upper - std::max(implied.upper, own.lower) + own_error.upper);
  }
  return error;
}

// Of the lower or upper bound that the row implies for the column: a quotient of one of its own.
double SingletonPreprocessor::ErrorOfImpliedBound(const LinearProgram& lp, const Entry& entry,
                                                  bool is_lower) {
  const Bounds row = lp.ConstraintBounds(entry.row);
  const BoundError row_error = bound_errors().OfRow(entry.row);
  const bool from_lower = is_lower == (entry.coefficient > 0.0);
  const double bound = from_lower ? row.lower : row.upper;
  if (!std::isfinite(bound)) return 0.0;
  return ErrorOfRatio(bound, from_lower ? row_error.lower : row_error.upper, entry.coefficient,
                      EntryError(entry.row, entry.col));
}

// Whether the column's bounds and those that the row implies still cross once each is moved
// outwards by what rounding may have left in it. A row of a bound of 0 less terms that cancelled,
// over an entry that is itself what is left of entries that cancelled (1.5e-15 over 1.7e-16), may
// imply anything within a wide margin, the more so where that entry is known only to within a
// good part of itself.
bool SingletonPreprocessor::CrossDespiteRounding(const LinearProgram& lp, const Entry& entry,
                                                 Bounds implied) {
  const Bounds own = lp.VariableBounds(entry.col);
  const BoundError own_error = bound_errors().OfColumn(entry.col);
  const double lowest =
      std::max(own.lower - own_error.lower, implied.lower - ErrorOfImpliedBound(lp, entry, true));
  const double highest =
      std::min(own.upper + own_error.upper, implied.upper + ErrorOfImpliedBound(lp, entry, false));
  if (FeasiblyAtMost(lowest, highest)) {
    LOG(WARNING) << "A row's bounds and its column's cross only within the rounding of bounds "
                 << "that earlier steps rewrote, which leaves the column [" << lowest << ", "
                 << highest << "]; that proves no infeasibility, and the row stays.";
    return false;
  }
  return true;
}

const SparseEntry* SingletonPreprocessor::FindUnmarkedEntry(const SparseVector& entries,
                                                            const BitSet& marked,
                                                            const char* kind) {
  for (const SparseEntry& entry : entries) {
    if (!marked[entry.index]) return &entry;
  }
  LOG(ERROR) << "No unmarked entry in a " << kind << " that is supposed to have one.";
  Conclude(ProblemStatus::ABNORMAL);
  return nullptr;
}

// When the row stops the column before the bound that its cost drives it to, the row is tight at
// every optimum, and that bound of the column is of no account.
bool SingletonPreprocessor::MakeRowAnEquality(LinearProgram& lp, const Entry& entry) {
  const Bounds row = lp.ConstraintBounds(entry.row);
  if (row.IsFixed()) return true;
  // An entry that is what rounding left of entries that cancelled, known only to within more than
  // its size (-1.71e-19 known to 1.72e-19), has no known sign: the row may stop the column on
  // either side, and the column stays.
  if (EntryError(entry.row, entry.col) >= std::abs(entry.coefficient)) return false;

  const Bounds own = lp.VariableBounds(entry.col);
  const Bounds implied = RoomOfRow(lp, entry.row).ImpliedBounds(entry.coefficient, own);
  const bool rises = lp.MinimizationCost(entry.col) < 0.0;
  if (!(rises ? NearlyAtMost(implied.upper, own.upper) : NearlyAtMost(own.lower, implied.lower))) {
    return false;
  }
  // The column may now pass its bound by what the row leaves beyond it, and gains its cost for
  // each unit: a pass of 5e-15 at a cost of 1e15 is no rounding.
  const double cost = std::abs(lp.Cost(entry.col));
  if (!(rises ? NearlyAtMost(cost * implied.upper, cost * own.upper)
              : NearlyAtMost(-cost * implied.lower, -cost * own.lower))) {
    return false;
  }
  const bool at_upper = rises == (entry.coefficient > 0.0);
  const double activity = at_upper ? row.upper : row.lower;
  if (std::isinf(activity)) {
    return !LeavesEndlessColumn(lp, entry.col) && ConcludeEndlessColumn(lp, entry.col);
  }
  // The row holds at that bound only where the cost drives the column that way, which a cost of
  // unknown sign may not.
  if (IsCostOfUnknownSign(entry.col, lp.Cost(entry.col)) && !IsNegligibleCost(lp, entry.col)) {
    return false;
  }

  AddRecord(SingletonRecord::ROW_MADE_EQUALITY, lp, entry).row_status =
      at_upper ? ConstraintStatus::AT_UPPER_BOUND : ConstraintStatus::AT_LOWER_BOUND;
  const BoundError error = bound_errors().OfRow(entry.row);
  const double activity_error = at_upper ? error.upper : error.lower;
  bound_errors().SetRow(entry.row, {activity_error, activity_error});
  lp.SetConstraintBounds(entry.row, {activity, activity});
  lp.SetVariableBounds(entry.col,
                       rises ? Bounds{own.lower, kInfinity} : Bounds{-kInfinity, own.upper});
  row_rooms_.erase(entry.row);  // It relied on the bound that is now gone.
  return true;
}

// A room takes out a term at the column's bounds of the time, which may have tightened since the
// term went in: that leaves the room no tighter than it is, unless a term that was finite then
// now overflows, since taking out an endless term would take out the row's own endless bound with
// it (a free row would bound its column by what its other terms reach). Such a room is worked out
// again.
void SingletonPreprocessor::ForgetRoomsOfOverflowingTerms(const LinearProgram& lp, int col,
                                                          Bounds bounds) {
  if (row_rooms_.empty()) return;
  const Bounds old_bounds = lp.VariableBounds(col);
  for (const auto [row, a] : lp.Column(col)) {
    if (row_rooms_.count(row) == 0) continue;
    const Bounds old_term = old_bounds.Times(a);
    const Bounds new_term = bounds.Times(a);
    if ((std::isfinite(old_term.lower) && !std::isfinite(new_term.lower)) ||
        (std::isfinite(old_term.upper) && !std::isfinite(new_term.upper))) {
      row_rooms_.erase(row);
    }
  }
}

const RowRoom& SingletonPreprocessor::RoomOfRow(const LinearProgram& lp, int row) {
  auto [room, is_new] = row_rooms_.try_emplace(row, lp.ConstraintBounds(row));
  if (is_new) {
    for (const auto [col, a] : lp.TransposeMatrix().column(row)) {
      if (!columns_.marked()[col]) room->second.AddTerm(a, lp.VariableBounds(col));
    }
  }
  return room->second;
}

// Subtracts from the objective the multiple of the equality that cancels the column's cost. A
// small cost that is what is left of costs that cancelled, within the rounding of the largest ever
// moved into the column, goes; a small cost that the row hands to a column that had none, or that
// is left of costs that differ by more than rounding (a cost of 1e-10 moved out and handed back
// beside costs of 4), is the column's true price, which on a column of a wide range may be all that
// makes the program unbounded, and stays.
// A cost or constant past the doubles would leave the objective nothing to go by: the step gives
// up. A multiplier below the smallest normal double (a tiny cost over a huge entry) has lost most
// of its digits, and costs moved through it would leave residues of its rounding beside costs that
// truly cancel: then each term is the cost times the entry's ratio to the column's own, which is
// exact where the two entries are alike.
bool SingletonPreprocessor::MoveCostToRow(LinearProgram& lp, const Entry& entry) {
  const double cost = lp.Cost(entry.col);
  const double multiplier = cost / entry.coefficient;
  const bool keeps_digits = cost == 0.0 || std::isnormal(multiplier);
  const auto times_multiplier = [&](double value) {
    return keeps_digits ? value * multiplier : value / entry.coefficient * cost;
  };
  const double tolerance = parameters().presolve_zero_tolerance();
  const double offset =
      lp.objective_offset() + times_multiplier(lp.ConstraintBounds(entry.row).upper);
  if (!std::isfinite(offset)) return ConcludePastDoubles();
  lp.SetObjectiveOffset(offset);
  const double pivot_error = EntryError(entry.row, entry.col);
  const double cost_error = bound_errors().OfCost(entry.col);
  for (const auto [col, a] : lp.TransposeMatrix().column(entry.row)) {
    if (columns_.marked()[col]) continue;
    const double moved = times_multiplier(a);
    NoteMovedCost(col, moved, entry.col, cost, a / entry.coefficient, lp);
    const double own_cost = lp.Cost(col);
    const double left = own_cost - moved;
    if (!std::isfinite(left)) return ConcludePastDoubles();
    const bool residue = std::abs(left) < tolerance && IsResidueOfMovedCosts(col, left);
    lp.SetObjectiveCoefficient(col, residue ? 0.0 : left);
    // The column's own cost goes whole, with the column.
    if (col == entry.col) continue;
    if (cost != 0.0) {
      const double rounding_of_move =
          keeps_digits
              ? RoundingOfQuotient(cost, entry.coefficient) + RoundingOfProduct(a, multiplier)
              : RoundingOfQuotient(a, entry.coefficient) +
                    RoundingOfProduct(a / entry.coefficient, cost);
      bound_errors().NoteCostRounding(rounding_of_move + RoundingOfSum(own_cost, -moved) +
                                      (residue && left != 0.0 ? 1.0 : 0.0));
    }
    NoteCostError(col, bound_errors().OfCost(col) +
                           ErrorOfMovedCost(a, EntryError(entry.row, col), cost, cost_error,
                                            entry.coefficient, pivot_error));
  }
  return true;
}

// A row or column is saved the first time a record needs it, and kept: the step changes bounds
// and costs, never entries, so a later copy would be the same one.
SingletonRecord& SingletonPreprocessor::AddRecord(SingletonRecord::Type type,
                                                  const LinearProgram& lp, const Entry& entry) {
  if (type == SingletonRecord::ROW_SINGLETON) {
    SaveOnce(lp.matrix(), entry.col, saved_columns_);
  } else {
    SaveOnce(lp.TransposeMatrix(), entry.row, saved_rows_);
  }
  records_.push_back({type, entry.row, entry.col, entry.coefficient, lp.DirectionSign(),
                      lp.Cost(entry.col), lp.VariableBounds(entry.col),
                      lp.ConstraintBounds(entry.row)});
  return records_.back();
}

void SingletonPreprocessor::Recover(SolutionRecord& solution) {
  columns_.RestoreColumns(solution);
  rows_.RestoreRows(solution);
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    const SparseVector& entries = record->type == SingletonRecord::ROW_SINGLETON
                                      ? saved_columns_.column(record->col)
                                      : saved_rows_.column(record->row);
    record->Undo(entries, parameters().presolve_zero_tolerance(), solution);
  }
}

}  // namespace optimization::trelp
