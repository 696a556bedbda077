// Solves each equality with two entries for its first column, and removes both.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// The second column takes over the first one's entries, cost and bounds. A substitution that
// overflows is ABNORMAL.
class DoubletonEqualityRowPreprocessor : public ContinuousPreprocessor {
  struct Term {
    int col;
    double coefficient;
    Bounds bounds;
    double cost;
    SparseVector entries;
  };

  struct Record {
    int row;
    double right_hand_side;
    Term deleted;
    Term modified;
    // Which of the modified column's new bounds came from the deleted one.
    bool lower_from_deleted;
    bool upper_from_deleted;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void EliminateRow(LinearProgram& lp, int row, SparseEntry deleted, SparseEntry modified);
  static void Undo(const Record& record, SolutionRecord& solution);

  ColumnRemovalRecord columns_;
  RowRemovalRecord rows_;
  std::vector<Record> records_;
};

}  // namespace optimization::trelp
