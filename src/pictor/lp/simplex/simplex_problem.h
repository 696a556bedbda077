// The program as the simplex sees it: minimise c x subject to A x = 0 and lower <= x <= upper. The
// last columns are the slacks, one for each row, and carry the rows' bounds.
#pragma once

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/packed_column_matrix.h"

namespace optimization::trelp {

// How a program differs from the one loaded before it.
struct ProblemChanges {
  enum class Matrix { kSame, kNewRows, kOther };

  Matrix matrix;
  bool bounds;
  bool objective;
};

struct SimplexProblem {
  // `lp` must be in equations form, and stay unchanged while it is being solved.
  ProblemChanges Load(const LinearProgram& lp, bool with_rows);

  Bounds BoundsOf(int col) const { return {lower_bound[col], upper_bound[col]}; }
  int SlackOf(int row) const { return slack_start + row; }

  int num_rows = 0;
  int num_cols = 0;
  int slack_start = 0;

  ColumnListView matrix_view;
  PackedColumnMatrix packed_matrix;
  PackedColumnMatrix packed_rows;  // The transpose, when loaded `with_rows`.

  DenseVector lower_bound;
  DenseVector upper_bound;

  // In minimising form. The program's own objective is (objective x + cost_offset) * cost_scale.
  DenseVector objective;
  double cost_offset = 0.0;
  double cost_scale = 1.0;
};

}  // namespace optimization::trelp
