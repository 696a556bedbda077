// The columns and rows that a step takes out of a program, and how they go back into a solution.
#pragma once

#include <memory>
#include <vector>

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/solution_record.h"

namespace optimization::trelp {

class ColumnRemovalRecord {
 public:
  // Comes first.
  void Reset(int num_cols);

  // The value and status are those that the column gets back.
  void MarkColumn(int col, double value, VariableStatus status);

  const BitSet& marked() const { return marked_; }
  // For a marked column.
  double StoredValue(int col) const { return values_[col]; }

  // Returns whether any column is marked. See LinearProgram for `deleted_lines`.
  bool DeleteMarkedColumns(LinearProgram& lp,
                           std::vector<SparseVector>* deleted_lines = nullptr) const;
  void RestoreColumns(SolutionRecord& solution) const;

 private:
  BitSet marked_;
  // By column, read only where marked: made at the first mark, since most steps mark none, and
  // left unset, so that a step that marks a few columns of a large program touches only theirs.
  std::unique_ptr<double[]> values_;
  std::unique_ptr<VariableStatus[]> statuses_;
  int num_cols_ = 0;
};

class RowRemovalRecord {
 public:
  // Comes first.
  void Reset(int num_rows) { marked_.Reset(num_rows); }

  void MarkRow(int row) { marked_.Set(row); }
  void ClearRowMark(int row) { marked_.Clear(row); }
  const BitSet& marked() const { return marked_; }

  // Returns whether any row is marked. See LinearProgram for `deleted_lines`.
  bool DeleteMarkedRows(LinearProgram& lp,
                        std::vector<SparseVector>* deleted_lines = nullptr) const;
  // The marked rows come back BASIC, with a dual value of 0.
  void RestoreRows(SolutionRecord& solution) const;

 private:
  BitSet marked_;
};

}  // namespace optimization::trelp
