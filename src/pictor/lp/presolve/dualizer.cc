#include "pictor/lp/presolve/dualizer.h"

#include <utility>

#include "base/logging.h"
#include "pictor/lp/presolve/substitution.h"

namespace optimization::trelp {
namespace {

// The status of a row whose first dual column is basic.
ConstraintStatus TightRowStatus(Bounds row) {
  if (row.IsFixed()) return ConstraintStatus::FIXED_VALUE;
  if (row.HasUpper()) return ConstraintStatus::AT_UPPER_BOUND;
  if (row.HasLower()) return ConstraintStatus::AT_LOWER_BOUND;
  LOG(ERROR) << "There should be no free constraint in this lp.";
  return ConstraintStatus::FREE;
}

ProblemStatus WithPrimalAndDualExchanged(ProblemStatus status) {
  constexpr std::pair<ProblemStatus, ProblemStatus> kPairs[] = {
      {ProblemStatus::PRIMAL_INFEASIBLE, ProblemStatus::DUAL_INFEASIBLE},
      {ProblemStatus::PRIMAL_UNBOUNDED, ProblemStatus::DUAL_UNBOUNDED},
      {ProblemStatus::PRIMAL_FEASIBLE, ProblemStatus::DUAL_FEASIBLE}};
  for (const auto& [primal, dual] : kPairs) {
    if (status == primal) return dual;
    if (status == dual) return primal;
  }
  return status;
}

}  // namespace

void DualizerPreprocessor::SetIntegerMode() {
  LOG(FATAL) << "In the presence of integer variables, there is no notion of a dual problem.";
}

bool DualizerPreprocessor::Reduce(LinearProgram& lp) {
  if (!IsWorthDualizing(lp)) return false;
  direction_sign_ = lp.DirectionSign();
  RecordBounds(lp);

  // With a bound at zero, a column whose dual row is basic, and so has no price, is at that bound.
  for (int col = 0; col < lp.num_cols(); ++col)
    ShiftColumn(lp, col, NearerToZero(column_bounds_[col]));

  LinearProgram dual;
  dual.PopulateFromDual(lp, second_columns_);
  lp.Swap(dual);
  return true;
}

bool DualizerPreprocessor::IsWorthDualizing(const LinearProgram& lp) const {
  if (parameters().dualize() == TrelpParameters::AUTOMATIC) {
    return lp.num_rows() >= parameters().dualize_row_ratio() * lp.num_cols();
  }
  return parameters().dualize() == TrelpParameters::ALWAYS;
}

void DualizerPreprocessor::RecordBounds(const LinearProgram& lp) {
  column_bounds_ = lp.AllVariableBounds();
  for (int row = 0; row < lp.num_rows(); ++row) {
    tight_row_statuses_.push_back(TightRowStatus(lp.ConstraintBounds(row)));
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (column_bounds_[col].HasLower()) bound_columns_.push_back({col, column_bounds_[col].lower});
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (column_bounds_[col].HasUpper()) bound_columns_.push_back({col, column_bounds_[col].upper});
  }
}

void DualizerPreprocessor::Recover(SolutionRecord& solution) {
  SolutionRecord primal(Size(tight_row_statuses_), Size(column_bounds_));
  primal.status = WithPrimalAndDualExchanged(solution.status);
  RecoverColumns(solution, primal);
  RecoverRows(solution, primal);
  solution = std::move(primal);
}

void DualizerPreprocessor::RecoverColumns(const SolutionRecord& dual,
                                          SolutionRecord& primal) const {
  for (int col = 0; col < Size(column_bounds_); ++col) {
    const double shift = NearerToZero(column_bounds_[col]);
    const bool is_basic = dual.constraint_statuses[col] != ConstraintStatus::BASIC;
    primal.SetColumn(col, dual.dual_values[col] + shift,
                     is_basic ? VariableStatus::BASIC : StatusOfValue(column_bounds_[col], shift));
  }
  int dual_col = Size(tight_row_statuses_);
  for (const auto [col, bound] : bound_columns_) {
    if (dual.variable_statuses[dual_col++] == VariableStatus::BASIC) {
      primal.SetColumn(col, bound, StatusOfValue(column_bounds_[col], bound));
    }
  }
}

void DualizerPreprocessor::RecoverRows(const SolutionRecord& dual, SolutionRecord& primal) const {
  const auto is_basic = [&](int col) {
    return dual.variable_statuses[col] == VariableStatus::BASIC;
  };
  for (int row = 0; row < Size(tight_row_statuses_); ++row) {
    double price = dual.primal_values[row];
    ConstraintStatus status = is_basic(row) ? tight_row_statuses_[row] : ConstraintStatus::BASIC;
    if (const int second = second_columns_[row]; second != kNone) {
      price += dual.primal_values[second];
      if (is_basic(second) && !is_basic(row)) status = ConstraintStatus::AT_LOWER_BOUND;
    }
    primal.SetRow(row, direction_sign_ * price, status);
  }
}

}  // namespace optimization::trelp
