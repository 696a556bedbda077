// Compares each row's bounds with the range that the columns' bounds give its activity.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// A row that the range misses is PRIMAL_INFEASIBLE. One that the range only touches forces all its
// columns to a bound, and is removed with them. One that holds the whole range is made free.
class ForcingAndImpliedFreeConstraintPreprocessor : public Preprocessor {
  struct ForcingRow {
    int row;
    ConstraintStatus side;  // The bound at which it holds.
    SparseVector entries;
  };

  struct ForcedColumn {
    SparseVector entries;
    double cost = 0.0;
    int last_forcing_row = kNone;
    // How far the rows that force it let it move off the bound: its rows' bounds, once it is
    // substituted there, are known to within its entry in them times this.
    double move = 0.0;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void ExamineRow(LinearProgram& lp, int row);
  Bounds LoosestRange(const LinearProgram& lp, int row, const SparseVector& entries) const;
  BoundError ErrorOfRange(const LinearProgram& lp, int row, const SparseVector& entries) const;
  bool CutsNoColumn(const LinearProgram& lp, int row, double excess, ConstraintStatus side) const;
  double SlackOfForcing(const LinearProgram& lp, int row, ConstraintStatus side) const;
  bool HoldsEveryColumn(const LinearProgram& lp, int row, double slack,
                        ConstraintStatus side) const;
  void ForceColumns(const LinearProgram& lp, ForcingRow forcing, double slack);
  void PriceRow(const ForcingRow& forcing, SolutionRecord& solution) const;

  ColumnRemovalRecord columns_;
  RowRemovalRecord rows_;
  std::vector<ForcingRow> forcing_rows_;
  std::vector<ForcedColumn> forced_columns_;  // By column.
  double direction_sign_ = 1.0;
};

}  // namespace optimization::trelp
