#include "pictor/lp/presolve/trivial_parts.h"

#include <algorithm>
#include <cmath>

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {
namespace {

// Without a cost every value within the bounds is as good, and the column rests on its upper bound
// where it has one. Its value may be what postsolve works out other columns from, though: a free
// column of its former row takes what the row's bound leaves beside this column's term a u, with
// an error of up to |a u| times the unit roundoff. Where that error can pass the feasibility
// tolerance, the worked-out column misses its row (beside a u of 1e13 by 8e-4, beside 1e18 by the
// whole bound) and the postsolved point is no optimum; the lower bound, where it is nearer to
// zero, then keeps the error smaller. The column's former entries are gone by now, so the
// largest term of the program that presolve was given stands for a u, and u for it in a program
// of small entries.
double BestValue(Bounds bounds, double minimization_cost, double feasibility_tolerance,
                 double magnitude_of_terms) {
  if (minimization_cost != 0.0) return minimization_cost > 0.0 ? bounds.lower : bounds.upper;
  if (bounds.IsFree()) return 0.0;
  if (!bounds.HasUpper()) return bounds.lower;
  const double largest_term = std::max(std::abs(bounds.upper), magnitude_of_terms);
  const bool upper_rounds_too_coarsely = largest_term * kUnitRoundoff > feasibility_tolerance;
  if (bounds.HasLower() && upper_rounds_too_coarsely &&
      std::abs(bounds.lower) < std::abs(bounds.upper)) {
    return bounds.lower;
  }
  return bounds.upper;
}

}  // namespace

bool FixedVariablePreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    if (bounds.IsFixed()) FixColumn(columns_, lp, col, bounds.lower);
  }
  return DeleteMarkedColumns(columns_, lp);
}

bool EmptyColumnPreprocessor::Reduce(LinearProgram& lp) {
  columns_.Reset(lp.num_cols());
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (!lp.Column(col).empty()) continue;
    const double tolerance = parameters().solution_check_tolerance();
    const double value = BestValue(lp.VariableBounds(col), lp.MinimizationCost(col), tolerance,
                                   magnitude_of_terms());
    if (std::isinf(value)) {
      // A free column goes without end whichever way its cost drives it.
      const bool either_way = std::isinf(BestValue(
          lp.VariableBounds(col), -lp.MinimizationCost(col), tolerance, magnitude_of_terms()));
      if (!either_way && LeavesEndlessColumn(lp, col)) continue;
      return ConcludeEndlessColumn(lp, col);
    }
    FixColumn(columns_, lp, col, value);
  }
  return DeleteMarkedColumns(columns_, lp);
}

bool EmptyConstraintPreprocessor::Reduce(LinearProgram& lp) {
  rows_.Reset(lp.num_rows());
  const SparseMatrix& transpose = lp.TransposeMatrix();
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (!transpose.column(row).empty()) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    if (!FeasiblyAtMost(bounds.lower, 0.0) || !FeasiblyAtMost(0.0, bounds.upper)) {
      // The bounds of a row that lost all its terms keep what rounding left of them, that of the
      // program's largest terms and the errors that the steps followed.
      const BoundError error = bound_errors().OfRow(row);
      const bool below = !ExceedsOnlyByRounding(bounds.lower, 0.0) &&
                         !FeasiblyAtMost(bounds.lower - error.lower, 0.0);
      const bool above = !ExceedsOnlyByRounding(0.0, bounds.upper) &&
                         !FeasiblyAtMost(0.0, bounds.upper + error.upper);
      if (below || above) return Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
    }
    rows_.MarkRow(row);
  }
  return DeleteMarkedRows(rows_, lp);
}

bool FreeConstraintPreprocessor::Reduce(LinearProgram& lp) {
  rows_.Reset(lp.num_rows());
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (lp.ConstraintBounds(row).IsFree()) rows_.MarkRow(row);
  }
  return DeleteMarkedRows(rows_, lp);
}

}  // namespace optimization::trelp
