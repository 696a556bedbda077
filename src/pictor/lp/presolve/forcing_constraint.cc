#include "pictor/lp/presolve/forcing_constraint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {
namespace {

// NaN at an end that terms of finite bounds carry past the doubles: the true end may lie anywhere.
Bounds ActivityRange(const LinearProgram& lp, const SparseVector& row) {
  Bounds range = {0.0, 0.0};
  for (const auto [col, a] : row) {
    const Bounds term = TermBounds(a, lp.VariableBounds(col));
    range.lower = BoundPlus(range.lower, term.lower);
    range.upper = BoundPlus(range.upper, term.upper);
  }
  return range;
}

// What a row's allowance is measured against: its finite bound nearer zero, and at least 1.
double RowSize(Bounds bounds) {
  double size = kInfinity;
  if (bounds.HasLower()) size = std::abs(bounds.lower);
  if (bounds.HasUpper()) size = std::min(size, std::abs(bounds.upper));
  return std::max(1.0, size);
}

// A row that can only just reach its lower bound needs every term at its largest.
double ForcedValue(Bounds column, double coefficient, ConstraintStatus side) {
  const bool rises = (side == ConstraintStatus::AT_LOWER_BOUND) == (coefficient > 0.0);
  return rises ? column.upper : column.lower;
}

}  // namespace

bool ForcingAndImpliedFreeConstraintPreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  rows_.Reset(lp.num_rows());
  direction_sign_ = lp.DirectionSign();
  for (int row = 0; row < lp.num_rows(); ++row) {
    ExamineRow(lp, row);
    if (!IsUndecided()) return false;
  }

  for (const int col : columns_.marked()) {
    forced_columns_[col].entries = lp.Column(col);
    forced_columns_[col].cost = lp.Cost(col);
    SubstituteColumnAtBound(lp, col, columns_.StoredValue(col));
  }
  DeleteMarkedRows(rows_, lp);
  return DeleteMarkedColumns(columns_, lp);
}

void ForcingAndImpliedFreeConstraintPreprocessor::ExamineRow(LinearProgram& lp, int row) {
  const SparseVector& entries = lp.TransposeMatrix().column(row);
  if (entries.empty()) return;
  const Bounds range = ActivityRange(lp, entries);
  // An end past the doubles leaves no range to judge the row by.
  if (std::isnan(range.lower) || std::isnan(range.upper)) return;
  const Bounds bounds = lp.ConstraintBounds(row);
  if (!FeasiblyAtMost(bounds.lower, range.upper) || !FeasiblyAtMost(range.lower, bounds.upper)) {
    // Bounds that earlier steps rewrote may miss the reach of the row by their rounding errors:
    // those of the program's largest terms, and those that the steps followed, of the row's
    // bounds and of its columns', each over its entry.
    const BoundError row_error = bound_errors().OfRow(row);
    const BoundError range_error = ErrorOfRange(entries);
    const bool below =
        !ExceedsOnlyByRounding(bounds.lower, range.upper) &&
        !FeasiblyAtMost(bounds.lower - row_error.lower, range.upper + range_error.upper);
    const bool above =
        !ExceedsOnlyByRounding(range.lower, bounds.upper) &&
        !FeasiblyAtMost(range.lower - range_error.lower, bounds.upper + row_error.upper);
    if (below || above) Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
  } else if (NearlyAtMost(range.upper, bounds.lower)) {
    if (HoldsEveryColumn(lp, row, range.upper - bounds.lower, ConstraintStatus::AT_LOWER_BOUND)) {
      ForceColumns(lp, {row, ConstraintStatus::AT_LOWER_BOUND, entries});
    }
  } else if (NearlyAtMost(bounds.upper, range.lower)) {
    if (HoldsEveryColumn(lp, row, bounds.upper - range.lower, ConstraintStatus::AT_UPPER_BOUND)) {
      ForceColumns(lp, {row, ConstraintStatus::AT_UPPER_BOUND, entries});
    }
  } else if (NearlyAtMost(bounds.lower, range.lower) && NearlyAtMost(range.upper, bounds.upper)) {
    lp.SetConstraintBounds(row, Bounds());
  }
}

// How far each end of the row's activity range may lie from the one that the given program
// implies, through the errors of the column bounds that make it.
BoundError ForcingAndImpliedFreeConstraintPreprocessor::ErrorOfRange(
    const SparseVector& entries) const {
  BoundError error;
  for (const auto [col, a] : entries) {
    const BoundError column = bound_errors().OfColumn(col);
    error.lower += std::abs(a) * (a > 0.0 ? column.lower : column.upper);
    error.upper += std::abs(a) * (a > 0.0 ? column.upper : column.lower);
  }
  return error;
}

// A row that its range reaches only within the tolerance still leaves its columns the slack by
// which it does, over their entries: a column of a tiny entry (1e-15 beside a slack of 6e-12) may
// still move across its whole range, and fixing it at a bound would cut off points that the
// program has, and may make it infeasible. The row forces its columns only where none of them
// could move further than an answer may miss its bound by, nor move another of its rows further
// than an answer may miss that row by: a move of 1e-5 that the tolerance allows a column moves a
// row of entry 1e300 by 1e295, which may be all that meets it. The slack is known only to within
// the rounding of the range's terms and of the bounds that earlier steps rewrote: a range of terms
// of 1e293 that rounds onto its bound may leave a column of entry 1 a slack of 1e277.
bool ForcingAndImpliedFreeConstraintPreprocessor::HoldsEveryColumn(const LinearProgram& lp, int row,
                                                                   double slack,
                                                                   ConstraintStatus side) const {
  constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
  const SparseVector& entries = lp.TransposeMatrix().column(row);
  const bool at_lower = side == ConstraintStatus::AT_LOWER_BOUND;
  const Bounds row_bounds = lp.ConstraintBounds(row);
  const BoundError row_error = bound_errors().OfRow(row);
  const BoundError range_error = ErrorOfRange(entries);
  double terms = std::abs(at_lower ? row_bounds.lower : row_bounds.upper);
  for (const auto [col, a] : entries) {
    terms += std::abs(a * ForcedValue(lp.VariableBounds(col), a, side));
  }
  slack = std::max(slack, 0.0) + kUnitRoundoff * (Size(entries) + 1) * terms +
          (at_lower ? row_error.lower + range_error.upper : row_error.upper + range_error.lower);
  if (slack <= 0.0) return true;
  const double tolerance = parameters().solution_check_tolerance();
  for (const auto [col, a] : entries) {
    const double value = ForcedValue(lp.VariableBounds(col), a, side);
    const double move = slack / std::abs(a);
    if (move > tolerance * std::max(1.0, std::abs(value))) return false;
    for (const auto [other, entry] : lp.Column(col)) {
      const Bounds bounds = lp.ConstraintBounds(other);
      if (other != row && !bounds.IsFree() &&
          std::abs(entry) * move > tolerance * RowSize(bounds)) {
        return false;
      }
    }
  }
  return true;
}

void ForcingAndImpliedFreeConstraintPreprocessor::ForceColumns(const LinearProgram& lp,
                                                               ForcingRow forcing) {
  for (const auto [col, a] : forcing.entries) {
    const Bounds bounds = lp.VariableBounds(col);
    if (!columns_.marked()[col] ||
        columns_.StoredValue(col) == ForcedValue(bounds, a, forcing.side)) {
      continue;
    }
    // Two rows want opposite bounds. That proves nothing when those differ only by rounding; this
    // row then stays.
    if (!FeasiblyAtMost(bounds.upper, bounds.lower) &&
        !ExceedsOnlyByRounding(bounds.upper, bounds.lower)) {
      Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
    }
    return;
  }

  forced_columns_.resize(lp.num_cols());
  for (const auto [col, a] : forcing.entries) {
    const double value = ForcedValue(lp.VariableBounds(col), a, forcing.side);
    columns_.MarkColumn(col, value, StatusOfValue(lp.VariableBounds(col), value));
    forced_columns_[col].last_forcing_row = forcing.row;
  }
  rows_.MarkRow(forcing.row);
  forcing_rows_.push_back(std::move(forcing));
}

void ForcingAndImpliedFreeConstraintPreprocessor::Recover(SolutionRecord& solution) {
  columns_.RestoreColumns(solution);
  rows_.RestoreRows(solution);
  for (const ForcingRow& forcing : forcing_rows_) PriceRow(forcing, solution);
}

// Gives the row the least dual value that leaves the reduced costs of the columns for which it is
// the last chance with the right sign. The column that decides it becomes basic.
void ForcingAndImpliedFreeConstraintPreprocessor::PriceRow(const ForcingRow& forcing,
                                                           SolutionRecord& solution) const {
  const double sign =
      forcing.side == ConstraintStatus::AT_LOWER_BOUND ? direction_sign_ : -direction_sign_;
  double dual = 0.0;
  int deciding_col = kNone;
  for (const auto [col, a] : forcing.entries) {
    const ForcedColumn& column = forced_columns_[col];
    if (column.last_forcing_row != forcing.row) continue;
    const double needed = (column.cost - column.entries.Dot(solution.dual_values)) / a;
    if (sign * needed > sign * dual) {
      dual = needed;
      deciding_col = col;
    }
  }
  if (deciding_col == kNone) return;
  solution.SetRow(forcing.row, dual, forcing.side);
  solution.variable_statuses[deciding_col] = VariableStatus::BASIC;
}

}  // namespace optimization::trelp
