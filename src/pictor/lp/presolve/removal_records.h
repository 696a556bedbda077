// The columns and rows that a step takes out of a program, and how they go back into a solution.
#pragma once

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
  double StoredValue(int col) const { return stored_.primal_values[col]; }

  // Returns whether any column is marked. See LinearProgram for `deleted_lines`.
  bool DeleteMarkedColumns(LinearProgram& lp,
                           std::vector<SparseVector>* deleted_lines = nullptr) const;
  void RestoreColumns(SolutionRecord& solution) const;

 private:
  BitSet marked_;
  // Sized to the program's columns at the first mark only: most steps mark none.
  SolutionRecord stored_{0, 0};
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
