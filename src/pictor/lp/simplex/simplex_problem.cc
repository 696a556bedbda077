#include "pictor/lp/simplex/simplex_problem.h"

#include <algorithm>

#include "pictor/lp/data/column_comparison.h"

namespace optimization::trelp {
namespace {

// Slack columns are all alike, so only the structural ones need comparing.
ProblemChanges::Matrix CompareMatrices(const SimplexProblem& old, const LinearProgram& lp) {
  if (lp.FirstSlackVariable() != old.slack_start ||
      !SameLeadingColumnsAndRows(old.num_rows, old.slack_start, lp.matrix(), old.packed_matrix)) {
    return ProblemChanges::Matrix::kOther;
  }
  return lp.num_rows() == old.num_rows ? ProblemChanges::Matrix::kSame
                                       : ProblemChanges::Matrix::kNewRows;
}

}  // namespace

ProblemChanges SimplexProblem::Load(const LinearProgram& lp, bool with_rows) {
  ProblemChanges changes;
  changes.matrix = CompareMatrices(*this, lp);
  num_rows = lp.num_rows();
  num_cols = lp.num_cols();
  slack_start = lp.FirstSlackVariable();
  matrix_view = ColumnListView(lp.matrix());
  packed_matrix.CopyFromView(matrix_view);
  if (with_rows) packed_rows.TransposeFrom(packed_matrix);

  changes.bounds =
      lower_bound != lp.variable_lower_bounds() || upper_bound != lp.variable_upper_bounds();
  lower_bound = lp.variable_lower_bounds();
  upper_bound = lp.variable_upper_bounds();

  DenseVector costs(num_cols, 0.0);
  for (int col = 0; col < slack_start; ++col) costs[col] = lp.MinimizationCost(col);
  objective.resize(num_cols, 0.0);  // The slacks of new rows cost nothing, and change nothing.
  changes.objective = objective != costs;
  objective.swap(costs);
  cost_offset = lp.DirectionSign() * lp.objective_offset();
  cost_scale = lp.DirectionSign() * lp.objective_scaling_factor();
  return changes;
}

}  // namespace optimization::trelp
