#include "pictor/lp/presolve/doubleton_equality_row.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/presolve/bound_errors.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

// One column of the equality, as offset + slope * the other, with what rounding leaves of the
// offset (for a right-hand side known to within its error) and of the slope, for entries known to
// within theirs.
struct Solved {
  Solved(double right_hand_side, double right_hand_side_error, SparseEntry own, double own_error,
         SparseEntry other, double other_error)
      : offset(right_hand_side / own.coefficient),
        slope(-other.coefficient / own.coefficient),
        offset_error(
            ErrorOfRatio(right_hand_side, right_hand_side_error, own.coefficient, own_error)),
        slope_error(ErrorOfRatio(-other.coefficient, other_error, own.coefficient, own_error)) {}

  bool IsUsable() const { return std::isfinite(offset) && std::isfinite(slope) && slope != 0.0; }

  // Of the bounds that the other column's bounds carry over (see Bounds::Times and Minus).
  BoundError ErrorOfCarried(Bounds other, BoundError other_error) const {
    const auto error = [&](double bound, double bound_error) {
      if (!std::isfinite(bound)) return 0.0;
      return std::abs(slope) * bound_error + std::abs(bound) * slope_error +
             RoundingOfProduct(bound, slope) + RoundingOfSum(bound * slope, offset) + offset_error;
    };
    const BoundError carried = {error(other.lower, other_error.lower),
                                error(other.upper, other_error.upper)};
    return slope > 0.0 ? carried : BoundError{carried.upper, carried.lower};
  }

  double offset;
  double slope;
  double offset_error;
  double slope_error;
};

}  // namespace

bool DoubletonEqualityRowPreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  rows_.Reset(lp.num_rows());

  // An elimination changes only rows that hold the deleted column, and those are skipped. The
  // rows follow each change, and stay current for the steps after this one.
  const SparseMatrix& rows = lp.TransposeMatrix();
  const auto is_usable = [&](const SparseEntry& entry) {
    return !columns_.marked()[entry.index] && !lp.VariableBounds(entry.index).IsFixed();
  };
  for (int row = 0; row < lp.num_rows(); ++row) {
    const SparseVector& entries = rows.column(row);
    if (entries.size() != 2 || !lp.ConstraintBounds(row).IsFixed()) continue;
    if (is_usable(entries[0]) && is_usable(entries[1]))
      EliminateRow(lp, row, entries[0], entries[1]);
    if (!IsUndecided()) return false;
  }
  // The deleted columns' entries go to their records as they stood: before the rows go.
  std::vector<SparseVector> deleted_columns;
  const bool changed = DeleteMarkedColumns(columns_, lp, &deleted_columns);
  std::vector<Record*> by_column;
  for (Record& record : records_) by_column.push_back(&record);
  std::sort(by_column.begin(), by_column.end(),
            [](const Record* a, const Record* b) { return a->deleted.col < b->deleted.col; });
  for (int i = 0; i < Size(by_column); ++i) {
    by_column[i]->deleted.entries = std::move(deleted_columns[i]);
  }
  DeleteMarkedRows(rows_, lp);
  return changed;
}

void DoubletonEqualityRowPreprocessor::EliminateRow(LinearProgram& lp, int row, SparseEntry deleted,
                                                    SparseEntry modified) {
  const double right_hand_side = lp.ConstraintBounds(row).lower;
  const BoundError row_error = bound_errors().OfRow(row);
  const double right_hand_side_error = std::max(row_error.lower, row_error.upper);
  const double modified_error = EntryError(row, modified.index);
  const double deleted_error = EntryError(row, deleted.index);
  const Solved for_modified(right_hand_side, right_hand_side_error, modified, modified_error,
                            deleted, deleted_error);
  const Solved for_deleted(right_hand_side, right_hand_side_error, deleted, deleted_error, modified,
                           modified_error);
  if (!for_modified.IsUsable()) {
    ConcludePastDoubles();
    return;
  }

  // The deleted column's bounds, carried over to the modified one.
  const Bounds own = lp.VariableBounds(modified.index);
  const Bounds deleted_bounds = lp.VariableBounds(deleted.index);
  const Bounds carried = deleted_bounds.Times(for_modified.slope).Minus(-for_modified.offset);
  if (LosesBoundPastDoubles(RelaxedBy({for_modified.offset, for_modified.offset},
                                      TermBounds(-for_modified.slope, deleted_bounds)),
                            own)) {
    ConcludePastDoubles();
    return;
  }
  const Bounds bounds = {std::max(own.lower, carried.lower), std::min(own.upper, carried.upper)};
  if (NearlyAtMost(bounds.upper, bounds.lower)) return;  // A forcing or infeasible row.
  // Only a row that goes needs the deleted column solved for: one that stays decides nothing by
  // it (1e-300 x0 + 1e10 x1 = 1 pins x1, and leaves x0 a slope past the doubles).
  if (!for_deleted.IsUsable()) {
    ConcludePastDoubles();
    return;
  }

  const BoundError carried_error =
      for_modified.ErrorOfCarried(deleted_bounds, bound_errors().OfColumn(deleted.index));
  const BoundError own_error = bound_errors().OfColumn(modified.index);
  const BoundError error = {carried.lower > own.lower ? carried_error.lower : own_error.lower,
                            carried.upper < own.upper ? carried_error.upper : own_error.upper};

  std::vector<SparseEntry> dropped;
  // The multiplier is for_deleted.slope.
  SparseVector merged = ScaledSum(lp.Column(modified.index), -modified.coefficient,
                                  deleted.coefficient, lp.Column(deleted.index), row, dropped);
  NoteMovedCost(modified.index, for_deleted.slope * lp.Cost(deleted.index), deleted.index,
                lp.Cost(deleted.index), for_deleted.slope, lp);
  const double moved_cost = for_deleted.slope * lp.Cost(deleted.index);
  // Costs that cancel leave only their rounding (1 less 1 + 2^-52), which would give a column
  // whose range has no end a price of either sign, and the program a ray it does not have: such a
  // remainder goes.
  const double cost = SumWithoutNoise(lp.Cost(modified.index), moved_cost);
  if (lp.Cost(deleted.index) != 0.0) {
    bound_errors().NoteCostRounding(for_deleted.slope_error +
                                    RoundingOfProduct(for_deleted.slope, lp.Cost(deleted.index)) +
                                    RoundingOfSum(lp.Cost(modified.index), moved_cost) +
                                    (cost != lp.Cost(modified.index) + moved_cost ? 1.0 : 0.0));
  }
  if (!IsMadeOfNumbers(merged) || std::isnan(cost)) {
    ConcludePastDoubles();
    return;
  }

  // The record takes both columns' entries later: the modified one's as it is replaced, the
  // deleted one's as it goes.
  const auto term = [&](SparseEntry entry) {
    const int col = entry.index;
    return Term{col, entry.coefficient, lp.VariableBounds(col), lp.Cost(col), {}};
  };
  records_.push_back({row, right_hand_side, term(deleted), term(modified),
                      carried.lower > own.lower, carried.upper < own.upper});

  lp.SetVariableBounds(modified.index, bounds);
  bound_errors().SetColumn(modified.index, error);
  for (const auto [other_row, magnitude] : dropped) {
    ChargeDroppedEntry(other_row, magnitude, ReachOf(bounds));
  }
  // The slope's own rounding is that of any moved cost (see ErrorOfMovedCost), and of any entry
  // that ScaledSum() works out.
  const double slope_error =
      modified_error == 0.0 && deleted_error == 0.0 ? 0.0 : for_deleted.slope_error;
  const std::vector<SparseEntry> dropped_errors = NoteScaledSum(
      Along::kColumn, modified.index, lp.Column(modified.index), for_deleted.slope,
      for_deleted.slope_error, deleted.index, lp.Column(deleted.index), row, slope_error);
  for (const auto [other_row, error] : dropped_errors) {
    ChargeDroppedEntry(other_row, error, ReachOf(bounds));
  }
  NoteCostError(modified.index,
                bound_errors().OfCost(modified.index) +
                    ErrorOfMovedCost(lp.Cost(deleted.index), bound_errors().OfCost(deleted.index),
                                     for_deleted.slope, slope_error, 1.0, 0.0));
  records_.back().modified.entries = lp.ReplaceColumn(modified.index, std::move(merged));
  lp.SetObjectiveCoefficient(modified.index, cost);
  SubstituteColumnAt(lp, deleted.index, for_deleted.offset, for_deleted.offset_error);
  columns_.MarkColumn(deleted.index, 0.0, VariableStatus::FREE);
  rows_.MarkRow(row);
}

void DoubletonEqualityRowPreprocessor::Recover(SolutionRecord& solution) {
  columns_.RestoreColumns(solution);
  rows_.RestoreRows(solution);
  for (auto record = records_.rbegin(); record != records_.rend(); ++record)
    Undo(*record, solution);
}

// One more column becomes basic: the deleted one, unless the modified one is at a bound of that.
void DoubletonEqualityRowPreprocessor::Undo(const Record& record, SolutionRecord& solution) {
  const Term& deleted = record.deleted;
  const Term& modified = record.modified;
  const VariableStatus status = solution.variable_statuses[modified.col];
  LOG_IF(ERROR, status == VariableStatus::FIXED_VALUE)
      << "FIXED variable produced by DoubletonPreprocessor!";

  const bool deleted_is_at_bound =
      (status == VariableStatus::AT_LOWER_BOUND && record.lower_from_deleted) ||
      (status == VariableStatus::AT_UPPER_BOUND && record.upper_from_deleted);
  if (deleted_is_at_bound) {
    const VariableStatus side = StatusTimes(-deleted.coefficient / modified.coefficient, status);
    const bool at_lower = side == VariableStatus::AT_LOWER_BOUND;
    solution.SetColumn(deleted.col, at_lower ? deleted.bounds.lower : deleted.bounds.upper, side);
    solution.variable_statuses[modified.col] = VariableStatus::BASIC;
  } else {
    const double rest =
        record.right_hand_side - modified.coefficient * solution.primal_values[modified.col];
    solution.SetColumn(deleted.col, rest / deleted.coefficient, VariableStatus::BASIC);
  }

  // The row's dual value is still 0; it must cancel that column's reduced cost.
  const Term& basic = deleted_is_at_bound ? modified : deleted;
  CompensatedSum reduced_cost;
  reduced_cost.Add(basic.cost);
  for (const auto [row, a] : basic.entries) reduced_cost.Add(-a * solution.dual_values[row]);
  solution.SetRow(record.row, reduced_cost.value() / basic.coefficient,
                  ConstraintStatus::FIXED_VALUE);
}

}  // namespace optimization::trelp
