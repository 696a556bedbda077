#include "pictor/lp/presolve/singleton_record.h"

#include <cmath>

#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {
namespace {

// The side that a dual value or reduced cost, in minimising form, presses against.
template <typename BasisStatus>
BasisStatus SideOfPrice(double price) {
  return price >= 0.0 ? BasisStatus::AT_LOWER_BOUND : BasisStatus::AT_UPPER_BOUND;
}

void SetTightRowStatus(const SingletonRecord& record, ConstraintStatus side,
                       SolutionRecord& solution) {
  solution.constraint_statuses[record.row] =
      record.row_bounds.IsFixed() ? ConstraintStatus::FIXED_VALUE : side;
}

// The relaxed row was at a bound: so is the true row, and the column gives it all the room it can.
void PlaceSlackOfTightRow(const SingletonRecord& record, SolutionRecord& solution) {
  ConstraintStatus side = solution.constraint_statuses[record.row];
  // A relaxed row comes out fixed where its bounds met, as where rounding lost the column's range
  // in them (an equality of 1e20 over a column of [0, 1]). Either bound of the column then meets
  // the row, and the dual decides: a column put at its lower bound against a dual that presses it
  // up would leave the basis priced wrong, and an inequality row FIXED_VALUE.
  if (side == ConstraintStatus::FIXED_VALUE) {
    side = SideOfPrice<ConstraintStatus>(record.direction_sign * solution.dual_values[record.row]);
  }
  const Bounds bounds = record.column_bounds;
  const bool at_lower = (side == ConstraintStatus::AT_UPPER_BOUND) == (record.coefficient > 0.0);
  const double value = at_lower ? bounds.lower : bounds.upper;
  solution.SetColumn(record.col, value, StatusOfValue(bounds, value));
  SetTightRowStatus(record, side, solution);
}

// The relaxed row was loose: the column rests at a bound if the true row allows that, and otherwise
// becomes basic in the row's place.
void PlaceSlackOfLooseRow(const SingletonRecord& record, double activity, double tolerance,
                          SolutionRecord& solution) {
  const Bounds column = record.column_bounds;
  const Bounds row = record.row_bounds;
  for (const double bound : {column.lower, column.upper}) {
    const double total = activity + record.coefficient * bound;
    if (std::isfinite(bound) && LessOrEqualWithinTolerance(row.lower, total, tolerance) &&
        LessOrEqualWithinTolerance(total, row.upper, tolerance)) {
      return solution.SetColumn(record.col, bound, StatusOfValue(column, bound));
    }
  }
  if (row.IsFree()) return solution.SetColumn(record.col, 0.0, VariableStatus::FREE);

  const double for_lower = (row.lower - activity) / record.coefficient;
  const double for_upper = (row.upper - activity) / record.coefficient;
  const bool at_upper = !row.HasLower() || (row.HasUpper() && column.Violation(for_lower) >=
                                                                  column.Violation(for_upper));
  solution.SetColumn(record.col, at_upper ? for_upper : for_lower, VariableStatus::BASIC);
  SetTightRowStatus(record,
                    at_upper ? ConstraintStatus::AT_UPPER_BOUND : ConstraintStatus::AT_LOWER_BOUND,
                    solution);
}

void UndoZeroCostColumn(const SingletonRecord& record, const SparseVector& row, double tolerance,
                        SolutionRecord& solution) {
  const ConstraintStatus status = solution.constraint_statuses[record.row];
  if (record.column_bounds.IsFixed()) {
    solution.SetColumn(record.col, record.column_bounds.lower, VariableStatus::FIXED_VALUE);
  } else if (status == ConstraintStatus::BASIC || status == ConstraintStatus::FREE) {
    PlaceSlackOfLooseRow(record, row.Dot(solution.primal_values), tolerance, solution);
  } else {
    PlaceSlackOfTightRow(record, solution);
  }
}

void UndoColumnInEquality(const SingletonRecord& record, const SparseVector& row,
                          SolutionRecord& solution) {
  // A column with a cost meets its row exactly: resting at a bound that meets the row only within
  // the tolerance would move the objective by the cost times the miss, however large the cost.
  UndoZeroCostColumn(record, row, /*tolerance=*/0.0, solution);
  solution.dual_values[record.row] += record.cost / record.coefficient;
  // The row is about to get a price, so it cannot stay basic: the column takes its place.
  if (solution.constraint_statuses[record.row] == ConstraintStatus::BASIC) {
    solution.variable_statuses[record.col] = VariableStatus::BASIC;
    solution.constraint_statuses[record.row] = ConstraintStatus::FIXED_VALUE;
  }
}

// If the column is at a bound that came from the row, its reduced cost becomes the row's price.
void UndoRowSingleton(const SingletonRecord& record, const SparseVector& column,
                      SolutionRecord& solution) {
  VariableStatus& status = solution.variable_statuses[record.col];
  const Bounds implied = record.row_bounds.DividedBy(record.coefficient);
  const bool lower_from_row = implied.lower > record.column_bounds.lower;
  const bool upper_from_row = implied.upper < record.column_bounds.upper;
  if (status == VariableStatus::BASIC || status == VariableStatus::FREE) return;
  if (!lower_from_row && !upper_from_row) return;

  const double reduced_cost = record.cost - column.Dot(solution.dual_values);
  ConstraintStatus side = AsConstraintStatus(status);
  if (status == VariableStatus::FIXED_VALUE) {
    // A fixed column rests on a bound of its own where its price presses against one; otherwise the
    // row holds it, at the ends that it gave.
    const double price = record.direction_sign * reduced_cost;
    if (price >= 0.0 && !lower_from_row) {
      status = VariableStatus::AT_LOWER_BOUND;
      return;
    }
    if (price <= 0.0 && !upper_from_row) {
      status = VariableStatus::AT_UPPER_BOUND;
      return;
    }
    if (!lower_from_row) {
      side = ConstraintStatus::AT_UPPER_BOUND;
    } else if (!upper_from_row) {
      side = ConstraintStatus::AT_LOWER_BOUND;
    } else if (!record.row_bounds.IsFixed()) {
      // Two bounds of an inequality can divide to one value (1.75 and the next double, over 0.75).
      // Fixed is no status for such a row, and a basis that called it fixed would be refused as
      // inconsistent; the row is at the end that its price presses against, either one without a
      // price.
      side = price > 0.0 ? ConstraintStatus::AT_LOWER_BOUND : ConstraintStatus::AT_UPPER_BOUND;
    }
  } else if (!(status == VariableStatus::AT_LOWER_BOUND ? lower_from_row : upper_from_row)) {
    return;
  }

  solution.dual_values[record.row] = reduced_cost / record.coefficient;
  solution.constraint_statuses[record.row] = StatusTimes(record.coefficient, side);
  status = VariableStatus::BASIC;
}

}  // namespace

void SingletonRecord::Undo(const SparseVector& entries, double tolerance,
                           SolutionRecord& solution) const {
  switch (type) {
    case ZERO_COST_COLUMN:
      return UndoZeroCostColumn(*this, entries, tolerance, solution);
    case ROW_SINGLETON:
      return UndoRowSingleton(*this, entries, solution);
    case COLUMN_IN_EQUALITY:
      return UndoColumnInEquality(*this, entries, solution);
    case ROW_MADE_EQUALITY:
      if (solution.constraint_statuses[row] == ConstraintStatus::FIXED_VALUE) {
        solution.constraint_statuses[row] = row_status;
      }
      return;
  }
}

}  // namespace optimization::trelp
