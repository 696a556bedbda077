#include "pictor/lp/presolve/doubleton_free_column.h"

#include <cmath>
#include <utility>

#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {

bool DoubletonFreeColumnPreprocessor::Reduce(LinearProgram& lp) {
  rows_.Reset(lp.num_rows());

  // An elimination changes only the kept row, and so only columns of the deleted row, which keep
  // their entry there until the row goes: those are skipped.
  for (int col = 0; col < lp.num_cols(); ++col) {
    const SparseVector& column = lp.Column(col);
    if (column.size() != 2 || !lp.VariableBounds(col).IsFree()) continue;
    if (rows_.marked()[column[0].index] || rows_.marked()[column[1].index]) continue;
    EliminateRow(lp, col);
  }
  if (records_.empty()) return false;
  return rows_.DeleteMarkedRows(lp);
}

void DoubletonFreeColumnPreprocessor::EliminateRow(LinearProgram& lp, int col) {
  SparseEntry deleted = lp.Column(col)[0];
  SparseEntry kept = lp.Column(col)[1];
  if (std::abs(kept.coefficient) > std::abs(deleted.coefficient)) std::swap(deleted, kept);
  const SparseMatrix& rows = lp.TransposeMatrix();
  records_.push_back({col, lp.Cost(col), deleted, kept, rows.column(deleted.index)});
  const SparseVector& row = records_.back().deleted_row;

  lp.SetVariableBounds(col, lp.ConstraintBounds(deleted.index).DividedBy(deleted.coefficient));
  lp.ReplaceRow(kept.index, ScaledSum(rows.column(kept.index),
                                      -kept.coefficient / deleted.coefficient, row, col));
  for (const auto [other, a] : row) {
    if (other == col) continue;
    lp.SetObjectiveCoefficient(
        other, SumWithoutNoise(lp.Cost(other), -a * lp.Cost(col) / deleted.coefficient));
  }
  rows_.MarkRow(deleted.index);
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
