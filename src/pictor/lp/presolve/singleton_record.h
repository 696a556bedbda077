// One reduction of the singleton step, and how it is undone.
#pragma once

#include "pictor/lp/data/bounds.h"
#include "pictor/lp/data/solution_record.h"
#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

struct SingletonRecord {
  enum Type {
    ZERO_COST_COLUMN,    // A singleton column became slack of its row.
    ROW_SINGLETON,       // A row became bounds of its only column.
    COLUMN_IN_EQUALITY,  // A singleton column was solved for, and then became slack.
    ROW_MADE_EQUALITY,   // A singleton column's cost holds its row at one bound.
  };

  // `entries` are those of the column for a ROW_SINGLETON, and otherwise those of the row. Columns
  // and rows that were removed earlier must still be 0.0 in the solution.
  void Undo(const SparseVector& entries, double tolerance, SolutionRecord& solution) const;

  Type type;
  int row;
  int col;
  double coefficient;

  // As they were before the reduction.
  double direction_sign;
  double cost;
  Bounds column_bounds;
  Bounds row_bounds;

  // For ROW_MADE_EQUALITY, that bound.
  ConstraintStatus row_status = ConstraintStatus::FREE;
};

}  // namespace optimization::trelp
