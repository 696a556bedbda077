#include "pictor/lp/presolve/doubleton_free_column.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {
namespace {

// entry * cost / pivot. A product below the smallest normal double has lost its digits, or all of
// it, before the division by the pivot brings it back up (1e-250 times a cost of 2.1e-237, over
// 3e-250, moves 7e-238), and the entry's ratio to the pivot may pass the largest double where the
// move does not (1e15 over a pivot of 1e-295, times a cost of 5e-324, moves 4.9e-14): there the
// move is worked out on the numbers' fractions apart from their exponents. `rounded`, where given,
// says whether the move is not exact.
double MovedCost(double entry, double cost, double pivot, bool* rounded) {
  const double product = entry * cost;
  if (cost == 0.0 || std::isnormal(product) || !std::isfinite(product)) {
    if (rounded != nullptr) {
      *rounded = RoundingOfProduct(entry, cost) != 0.0 || RoundingOfQuotient(product, pivot) != 0.0;
    }
    return product / pivot;
  }
  int entry_exponent = 0;
  int cost_exponent = 0;
  int pivot_exponent = 0;
  const double entry_fraction = std::frexp(entry, &entry_exponent);
  const double cost_fraction = std::frexp(cost, &cost_exponent);
  const double pivot_fraction = std::frexp(pivot, &pivot_exponent);
  // Fractions lie within [0.5, 1): their product and quotient stay among the normal doubles.
  const double fraction_product = entry_fraction * cost_fraction;
  const double quotient = fraction_product / pivot_fraction;
  const int exponent = entry_exponent + cost_exponent - pivot_exponent;
  const double moved = std::ldexp(quotient, exponent);
  if (rounded != nullptr) {
    *rounded = RoundingOfProduct(entry_fraction, cost_fraction) != 0.0 ||
               RoundingOfQuotient(fraction_product, pivot_fraction) != 0.0 ||
               std::ldexp(moved, -exponent) != quotient;
  }
  return moved;
}

}  // namespace

bool DoubletonFreeColumnPreprocessor::Reduce(LinearProgram& lp) {
  rows_.Reset(lp.num_rows());

  // An elimination changes only the kept row, and so only columns of the deleted row, which keep
  // their entry there until the row goes: those are skipped.
  for (int col = 0; col < lp.num_cols() && IsUndecided(); ++col) {
    const SparseVector& column = lp.Column(col);
    if (column.size() != 2 || !lp.VariableBounds(col).IsFree()) continue;
    if (rows_.marked()[column[0].index] || rows_.marked()[column[1].index]) continue;
    EliminateRow(lp, col);
  }
  if (!IsUndecided() || records_.empty()) return false;
  // The deleted rows go to their records as they stood.
  std::vector<SparseVector> deleted_rows;
  const bool changed = DeleteMarkedRows(rows_, lp, &deleted_rows);
  std::vector<Record*> by_row;
  for (Record& record : records_) by_row.push_back(&record);
  std::sort(by_row.begin(), by_row.end(),
            [](const Record* a, const Record* b) { return a->deleted.index < b->deleted.index; });
  for (int i = 0; i < Size(by_row); ++i) by_row[i]->deleted_row = std::move(deleted_rows[i]);
  return changed;
}

void DoubletonFreeColumnPreprocessor::EliminateRow(LinearProgram& lp, int col) {
  SparseEntry deleted = lp.Column(col)[0];
  SparseEntry kept = lp.Column(col)[1];
  if (std::abs(kept.coefficient) > std::abs(deleted.coefficient)) std::swap(deleted, kept);
  const SparseMatrix& rows = lp.TransposeMatrix();
  const SparseVector& row = rows.column(deleted.index);

  // Nothing changes before all of it is known to lie within the doubles.
  const Bounds bounds = QuotientBounds(lp.ConstraintBounds(deleted.index), deleted.coefficient);
  std::vector<SparseEntry> dropped;
  SparseVector kept_row =
      ScaledSum(rows.column(kept.index), -kept.coefficient, deleted.coefficient, row, col, dropped);
  // The costs that the row's columns come to: worked out once to see that they lie within the
  // doubles, and again as they are set, so that no store of a row's length is made for them.
  const double pivot_error = EntryError(deleted.index, col);
  const double cost_error = bound_errors().OfCost(col);
  const auto moved_cost = [&](SparseEntry entry, bool* rounded) {
    return MovedCost(-entry.coefficient, lp.Cost(col), deleted.coefficient, rounded);
  };
  // A column of cost 0, exact, through exact entries moves 0.0 into every cost of the row, which
  // changes none and rounds none: only the magnitudes already moved are carried on.
  const bool moves_no_cost = lp.Cost(col) == 0.0 && cost_error == 0.0 && pivot_error == 0.0 &&
                             !bound_errors().HasRoundedEntries();
  bool costs_are_numbers = true;
  for (const SparseEntry entry : row) {
    const int other = entry.index;
    if (other == col) continue;
    if (moves_no_cost) {
      NoteMovedCost(other, 0.0, col, 0.0, entry.coefficient / deleted.coefficient, lp);
      costs_are_numbers &= std::isfinite(lp.Cost(other));
      continue;
    }
    bool move_rounded = false;
    const double moved = moved_cost(entry, &move_rounded);
    NoteMovedCost(other, moved, col, lp.Cost(col), entry.coefficient / deleted.coefficient, lp);
    const double cost = CostWithoutNoise(lp.Cost(other), moved);
    costs_are_numbers &= !std::isnan(cost);
    bound_errors().NoteCostRounding((move_rounded ? 1.0 : 0.0) +
                                    RoundingOfSum(lp.Cost(other), moved) +
                                    (cost != lp.Cost(other) + moved ? 1.0 : 0.0));
  }
  if (std::isnan(bounds.lower) || std::isnan(bounds.upper) || !IsMadeOfNumbers(kept_row) ||
      !costs_are_numbers) {
    ConcludePastDoubles();
    return;
  }

  // The row itself goes to the record as it is deleted, unchanged by the steps in between: they
  // skip the columns of a row that is marked.
  records_.push_back({col, lp.Cost(col), deleted, kept, {}});
  const SparseVector& saved_row = row;
  lp.SetVariableBounds(col, bounds);
  bound_errors().SetColumn(col, ErrorOfQuotientBounds(lp, col, deleted));
  for (const auto [other, magnitude] : dropped) {
    ChargeDroppedEntry(kept.index, magnitude, ReachOf(lp.VariableBounds(other)));
  }
  const double multiplier = -kept.coefficient / deleted.coefficient;
  const double kept_error = EntryError(kept.index, col);
  const double multiplier_error =
      ErrorOfRatio(-kept.coefficient, kept_error, deleted.coefficient, pivot_error);
  const std::vector<SparseEntry> dropped_errors = NoteScaledSum(
      Along::kRow, kept.index, rows.column(kept.index), multiplier, multiplier_error, deleted.index,
      saved_row, col, kept_error == 0.0 && pivot_error == 0.0 ? 0.0 : multiplier_error);
  for (const auto [other, error] : dropped_errors) {
    ChargeDroppedEntry(kept.index, error, ReachOf(lp.VariableBounds(other)));
  }
  lp.ReplaceRow(kept.index, std::move(kept_row));
  // Neither the row nor the costs and errors that the sums read have changed since.
  for (const SparseEntry entry : saved_row) {
    const int other = entry.index;
    if (other == col) continue;
    if (moves_no_cost) continue;
    const double cost_error_of_other =
        bound_errors().OfCost(other) +
        ErrorOfMovedCost(entry.coefficient, EntryError(deleted.index, other), lp.Cost(col),
                         cost_error, deleted.coefficient, pivot_error);
    // A column of cost 0 moves no cost: the row's costs stay as they are, a -0.0 included.
    if (lp.Cost(col) != 0.0) {
      lp.SetObjectiveCoefficient(other,
                                 CostWithoutNoise(lp.Cost(other), moved_cost(entry, nullptr)));
    }
    NoteCostError(other, cost_error_of_other);
  }
  rows_.MarkRow(deleted.index);
}

// Of the bounds of the deleted row over the column's entry there (see QuotientBounds).
BoundError DoubletonFreeColumnPreprocessor::ErrorOfQuotientBounds(const LinearProgram& lp, int col,
                                                                  SparseEntry deleted) {
  const Bounds row = lp.ConstraintBounds(deleted.index);
  const BoundError error = bound_errors().OfRow(deleted.index);
  const double entry_error = EntryError(deleted.index, col);
  const auto quotient_error = [&](double bound, double bound_error) {
    if (!std::isfinite(bound)) return 0.0;
    return ErrorOfRatio(bound, bound_error, deleted.coefficient, entry_error);
  };
  const BoundError quotients = {quotient_error(row.lower, error.lower),
                                quotient_error(row.upper, error.upper)};
  return deleted.coefficient > 0.0 ? quotients : BoundError{quotients.upper, quotients.lower};
}

void DoubletonFreeColumnPreprocessor::Recover(SolutionRecord& solution) {
  rows_.RestoreRows(solution);
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    const auto& [col, cost, deleted, kept, deleted_row] = *record;
    for (const auto [other, a] : deleted_row) {
      if (other == col) continue;
      solution.primal_values[col] -= a / deleted.coefficient * solution.primal_values[other];
    }

    // A bound that the column is at is really the row's.
    const VariableStatus status =
        std::exchange(solution.variable_statuses[col], VariableStatus::BASIC);
    if (status == VariableStatus::BASIC) continue;
    const double reduced_cost = cost - kept.coefficient * solution.dual_values[kept.index];
    solution.SetRow(deleted.index, reduced_cost / deleted.coefficient,
                    StatusTimes(deleted.coefficient, AsConstraintStatus(status)));
  }
}

}  // namespace optimization::trelp
