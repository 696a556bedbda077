#include "pictor/lp/presolve/unconstrained_variable.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {
namespace {

// Whether the column can move up, and whether it can move down, without harm to its cost or any
// row: both in one sweep of the column, which ends once neither can. An entry known only to within
// more than its size (what cancelling left, -1.71e-19 known to 1.72e-19) has no known sign, and
// either bound of its row may stop the column.
struct Freedom {
  bool up;
  bool down;
};

Freedom FreedomOf(const LinearProgram& lp, const BoundErrors& errors, int col) {
  const double cost = lp.MinimizationCost(col);
  Freedom freedom = {cost <= 0.0, -cost <= 0.0};
  for (const auto [row, a] : lp.Column(col)) {
    if (!freedom.up && !freedom.down) break;
    const Bounds bounds = lp.ConstraintBounds(row);
    if (a > 0.0 ? bounds.HasUpper() : bounds.HasLower()) freedom.up = false;
    if (a < 0.0 ? bounds.HasUpper() : bounds.HasLower()) freedom.down = false;
    if ((freedom.up || freedom.down) && (bounds.HasLower() || bounds.HasUpper()) &&
        errors.OfEntry(row, col) >= std::abs(a)) {
      freedom = {false, false};
    }
  }
  return freedom;
}

std::optional<double> UnhinderedBound(const LinearProgram& lp, const BoundErrors& errors, int col) {
  if (lp.Column(col).empty()) return std::nullopt;
  const Freedom freedom = FreedomOf(lp, errors, col);
  if (freedom.up) return lp.VariableBounds(col).upper;
  if (freedom.down) return lp.VariableBounds(col).lower;
  return std::nullopt;
}

}  // namespace

bool UnconstrainedVariablePreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  rows_.Reset(lp.num_rows());
  for (int col = 0; col < lp.num_cols(); ++col) {
    std::optional<double> value = UnhinderedBound(lp, bound_errors(), col);
    if (!value) continue;
    if (std::isinf(*value)) {
      if (lp.Cost(col) != 0.0) {
        if (LeavesEndlessColumn(lp, col)) continue;
        return ConcludeEndlessColumn(lp, col);
      }
      if (integer_mode()) continue;
      DoubtRaysOfCancelledCost(col);
      AbsorbRows(lp, col);
      value = NearerToZero(lp.VariableBounds(col));
    }
    columns_.MarkColumn(col, *value, StatusOfValue(lp.VariableBounds(col), *value));
  }

  // Only now, so that the absorbed rows were saved with all their terms.
  for (const int col : columns_.marked())
    SubstituteColumnAtBound(lp, col, columns_.StoredValue(col));
  DeleteMarkedRows(rows_, lp);
  return DeleteMarkedColumns(columns_, lp);
}

void UnconstrainedVariablePreprocessor::AbsorbRows(const LinearProgram& lp, int col) {
  absorbed_rows_.resize(lp.num_rows());
  absorbing_columns_.push_back({col, lp.Column(col)});
  for (const SparseEntry& entry : lp.Column(col)) {
    const int row = entry.index;
    if (!rows_.marked()[row]) {
      absorbed_rows_[row] = {lp.TransposeMatrix().column(row), lp.ConstraintBounds(row)};
    }
    absorbed_rows_[row].col = col;
    rows_.MarkRow(row);
  }
}

void UnconstrainedVariablePreprocessor::Recover(SolutionRecord& solution) {
  columns_.RestoreColumns(solution);
  rows_.RestoreRows(solution);
  for (const AbsorbingColumn& column : absorbing_columns_) SatisfyRows(column, solution);
}

// Moves the column just far enough for its most violated row, which thereby becomes tight.
void UnconstrainedVariablePreprocessor::SatisfyRows(const AbsorbingColumn& column,
                                                    SolutionRecord& solution) const {
  double longest_step = 0.0;
  int tight_row = kNone;
  for (const auto [row, a] : column.entries) {
    const AbsorbedRow& absorbed = absorbed_rows_[row];
    if (absorbed.col != column.col) continue;
    const double activity = absorbed.entries.Dot(solution.primal_values);
    const double step =
        (std::clamp(activity, absorbed.bounds.lower, absorbed.bounds.upper) - activity) / a;
    if (std::abs(step) > std::abs(longest_step)) {
      longest_step = step;
      tight_row = row;
    }
  }
  if (tight_row == kNone) return;
  solution.SetColumn(column.col, solution.primal_values[column.col] + longest_step,
                     VariableStatus::BASIC);
  solution.constraint_statuses[tight_row] = absorbed_rows_[tight_row].bounds.HasUpper()
                                                ? ConstraintStatus::AT_UPPER_BOUND
                                                : ConstraintStatus::AT_LOWER_BOUND;
}

}  // namespace optimization::trelp
