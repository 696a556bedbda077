#include "pictor/lp/presolve/forcing_constraint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pictor/lp/data/norms.h"
#include "pictor/lp/presolve/activity_bounds.h"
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
    // An endless end stays endless, whatever the later terms are (even past the doubles): a long
    // row over free columns is known after two of them.
    if (range.lower == -kInfinity && range.upper == kInfinity) break;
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
    const double value = columns_.StoredValue(col);
    const Bounds bounds = lp.VariableBounds(col);
    SubstituteColumnAt(
        lp, col, value,
        ErrorOfValue(bounds, bound_errors().OfColumn(col), value) + forced_columns_[col].move);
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
  // Nor does a range without end on either side, which every row's bounds lie within, and which
  // forces nothing: it would only make a free row free.
  if (range.lower == -kInfinity && range.upper == kInfinity) return;
  // So does an entry known only to within more than its size (what cancelling left, -1.71e-19
  // known to 1.72e-19), whose sign is not known, over a column without a bound on some side: its
  // term, and the row's activity, may then go without end either way.
  if (bound_errors().HasRoundedEntries()) {
    for (const auto [col, a] : entries) {
      const Bounds column = lp.VariableBounds(col);
      if (!(column.HasLower() && column.HasUpper()) && EntryError(row, col) >= std::abs(a)) return;
    }
  }
  const Bounds bounds = lp.ConstraintBounds(row);
  if (!FeasiblyAtMost(bounds.lower, range.upper) || !FeasiblyAtMost(range.lower, bounds.upper)) {
    // Bounds that earlier steps rewrote may miss the reach of the row by their rounding errors:
    // those of the program's largest terms, and those that the steps followed, of the row's
    // bounds and of its columns', each over its entry.
    // The range is taken again of the columns' bounds so moved, and not from the range less its
    // error: a range of 1.3e21 - 40000, less an error of 1.3e21, leaves only rounding.
    const BoundError row_error = bound_errors().OfRow(row);
    const Bounds loosest = LoosestRange(lp, row, entries);
    if (std::isnan(loosest.lower) || std::isnan(loosest.upper)) return;
    const bool below = !ExceedsOnlyByRounding(bounds.lower, range.upper) &&
                       !FeasiblyAtMost(bounds.lower - row_error.lower, loosest.upper);
    const bool above = !ExceedsOnlyByRounding(range.lower, bounds.upper) &&
                       !FeasiblyAtMost(loosest.lower, bounds.upper + row_error.upper);
    if (below || above) Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
  } else if (NearlyAtMost(range.upper, bounds.lower)) {
    const double slack = SlackOfForcing(lp, row, ConstraintStatus::AT_LOWER_BOUND);
    if (HoldsEveryColumn(lp, row, slack, ConstraintStatus::AT_LOWER_BOUND)) {
      ForceColumns(lp, {row, ConstraintStatus::AT_LOWER_BOUND, entries}, slack);
    }
  } else if (NearlyAtMost(bounds.upper, range.lower)) {
    const double slack = SlackOfForcing(lp, row, ConstraintStatus::AT_UPPER_BOUND);
    if (HoldsEveryColumn(lp, row, slack, ConstraintStatus::AT_UPPER_BOUND)) {
      ForceColumns(lp, {row, ConstraintStatus::AT_UPPER_BOUND, entries}, slack);
    }
  } else if (NearlyAtMost(bounds.lower, range.lower) && NearlyAtMost(range.upper, bounds.upper) &&
             CutsNoColumn(lp, row, bounds.lower - range.lower, ConstraintStatus::AT_LOWER_BOUND) &&
             CutsNoColumn(lp, row, range.upper - bounds.upper, ConstraintStatus::AT_UPPER_BOUND)) {
    lp.SetConstraintBounds(row, Bounds());
  }
}

// The row's activity range over the loosest terms that the program as given may have (see
// LoosestTerm), summed nearly exactly. NaN where a term goes past the doubles.
Bounds ForcingAndImpliedFreeConstraintPreprocessor::LoosestRange(
    const LinearProgram& lp, int row, const SparseVector& entries) const {
  ActivityBoundSum lower(-kInfinity);
  ActivityBoundSum upper(kInfinity);
  for (const auto [col, a] : entries) {
    const LooseTerm loose = LoosestTerm(lp, row, col, a);
    if (std::isnan(loose.term.lower) || std::isnan(loose.term.upper)) {
      return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    lower.Add(loose.term.lower);
    lower.Add(-loose.slack.lower);
    upper.Add(loose.term.upper);
    upper.Add(loose.slack.upper);
  }
  return {lower.SumExcept(0.0), upper.SumExcept(0.0)};
}

// How far each end of the row's activity range may lie from the one that the given program
// implies, through the errors of the column bounds that make it, and those of the entries that
// earlier steps rewrote, at those bounds.
BoundError ForcingAndImpliedFreeConstraintPreprocessor::ErrorOfRange(
    const LinearProgram& lp, int row, const SparseVector& entries) const {
  BoundError error;
  for (const auto [col, a] : entries) {
    const BoundError column = bound_errors().OfColumn(col);
    const Bounds bounds = lp.VariableBounds(col);
    const double entry_error = EntryError(row, col);
    error.lower += std::abs(a) * (a > 0.0 ? column.lower : column.upper) +
                   ErrorOfTerm(entry_error, a > 0.0 ? bounds.lower : bounds.upper);
    error.upper += std::abs(a) * (a > 0.0 ? column.upper : column.lower) +
                   ErrorOfTerm(entry_error, a > 0.0 ? bounds.upper : bounds.lower);
  }
  return error;
}

// The most by which the row's range may pass its bound at `side` in the program as given: the
// range's end less that bound, summed nearly exactly (a plain sum loses a term of 2e-8 beside one
// of 4.9e9, and with it the room of 2 that the row leaves a column of entry 1e-8; a range of terms
// of 1e293 that rounds onto its bound may leave a column of entry 1 a slack of 1e277), with what
// that sum may still be off by, and the rounding errors that the steps followed of the row's bound
// and of its columns' bounds.
double ForcingAndImpliedFreeConstraintPreprocessor::SlackOfForcing(const LinearProgram& lp, int row,
                                                                   ConstraintStatus side) const {
  const bool at_lower = side == ConstraintStatus::AT_LOWER_BOUND;
  const SparseVector& entries = lp.TransposeMatrix().column(row);
  const Bounds bounds = lp.ConstraintBounds(row);
  ExactishSum sum;
  for (const auto [col, a] : entries) {
    sum.AddProduct(a, ForcedValue(lp.VariableBounds(col), a, side));
  }
  sum.Add(at_lower ? -bounds.lower : -bounds.upper);
  const BoundError row_error = bound_errors().OfRow(row);
  const BoundError range_error = ErrorOfRange(lp, row, entries);
  return std::max(0.0, at_lower ? sum.value() : -sum.value()) + sum.rounding() + sum.doubt() +
         (at_lower ? row_error.lower + range_error.upper : row_error.upper + range_error.lower);
}

// A row whose range passes one of its bounds only within the tolerance, by `excess`, still cuts
// that much off the range: over a column's entry, as much of the column's own range. Freeing the
// row gives the columns that back, which may move the optimum by their costs times it.
bool ForcingAndImpliedFreeConstraintPreprocessor::CutsNoColumn(const LinearProgram& lp, int row,
                                                               double excess,
                                                               ConstraintStatus side) const {
  if (excess <= 0.0) return true;
  const double tolerance = parameters().solution_check_tolerance();
  for (const auto [col, a] : lp.TransposeMatrix().column(row)) {
    const double value =
        ForcedValue(lp.VariableBounds(col), a,
                    side == ConstraintStatus::AT_LOWER_BOUND ? ConstraintStatus::AT_UPPER_BOUND
                                                             : ConstraintStatus::AT_LOWER_BOUND);
    if (excess / std::abs(a) > tolerance * std::max(1.0, std::abs(value))) return false;
  }
  return true;
}

// A row that its range reaches only within the tolerance still leaves its columns the slack by
// which it does, over their entries: a column of a tiny entry (1e-15 beside a slack of 6e-12) may
// still move across its whole range, and fixing it at a bound would cut off points that the
// program has, and may make it infeasible. The row forces its columns only where none of them
// could move further than an answer may miss its bound by, nor move another of its rows further
// than an answer may miss that row by: a move of 1e-5 that the tolerance allows a column moves a
// row of entry 1e300 by 1e295, which may be all that meets it. The slack is the most that the
// program as given may leave (see SlackOfForcing).
bool ForcingAndImpliedFreeConstraintPreprocessor::HoldsEveryColumn(const LinearProgram& lp, int row,
                                                                   double slack,
                                                                   ConstraintStatus side) const {
  if (slack <= 0.0) return true;
  const SparseVector& entries = lp.TransposeMatrix().column(row);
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
                                                               ForcingRow forcing, double slack) {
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
    const Bounds bounds = lp.VariableBounds(col);
    const double value = ForcedValue(bounds, a, forcing.side);
    columns_.MarkColumn(col, value, StatusOfValue(bounds, value));
    ForcedColumn& forced = forced_columns_[col];
    forced.last_forcing_row = forcing.row;
    // Where the row leaves the column room, the program's points may lie that far from its bound.
    const double move = std::min(slack / std::abs(a), bounds.upper - bounds.lower);
    forced.move = std::max(forced.move, move);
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
