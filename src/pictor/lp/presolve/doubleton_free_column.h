// Uses each free column with two entries to remove one of its rows.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// The column comes to stand for the activity of the row with its larger entry, divided by that
// entry. So that row turns into the column's bounds, and the column into a singleton.
class DoubletonFreeColumnPreprocessor : public ContinuousPreprocessor {
  struct Record {
    int col;
    double cost;
    SparseEntry deleted;  // The column's entries, by row.
    SparseEntry kept;
    SparseVector deleted_row;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void EliminateRow(LinearProgram& lp, int col);
  BoundError ErrorOfQuotientBounds(const LinearProgram& lp, int col, SparseEntry deleted);

  RowRemovalRecord rows_;
  std::vector<Record> records_;
};

}  // namespace optimization::trelp
