// Removes the columns that no row keeps from moving the way their cost wants.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// Such a column goes to its bound on that side. Without a bound there, a cost makes the program
// INFEASIBLE_OR_UNBOUNDED; a column without cost can satisfy all its rows, and takes them along.
class UnconstrainedVariablePreprocessor : public Preprocessor {
  // A row that was taken along, and the last column that can satisfy it.
  struct AbsorbedRow {
    SparseVector entries;
    Bounds bounds;
    int col = kNone;
  };

  struct AbsorbingColumn {
    int col;
    SparseVector entries;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void AbsorbRows(const LinearProgram& lp, int col);
  void SatisfyRows(const AbsorbingColumn& column, SolutionRecord& solution) const;

  ColumnRemovalRecord columns_;
  RowRemovalRecord rows_;
  std::vector<AbsorbedRow> absorbed_rows_;  // By row.
  std::vector<AbsorbingColumn> absorbing_columns_;
};

}  // namespace optimization::trelp
