// The form in which a solution travels between the simplex, presolve and the driver.
#pragma once

#include <vector>

#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

struct SolutionRecord {
  SolutionRecord(int num_rows, int num_cols) { Resize(num_rows, num_cols); }

  // New values are 0.0 and new statuses FREE.
  void Resize(int num_rows, int num_cols) {
    primal_values.resize(num_cols, 0.0);
    variable_statuses.resize(num_cols, VariableStatus::FREE);
    dual_values.resize(num_rows, 0.0);
    constraint_statuses.resize(num_rows, ConstraintStatus::FREE);
  }

  void SetColumn(int col, double value, VariableStatus column_status) {
    primal_values[col] = value;
    variable_statuses[col] = column_status;
  }

  void SetRow(int row, double dual, ConstraintStatus row_status) {
    dual_values[row] = dual;
    constraint_statuses[row] = row_status;
  }

  ProblemStatus status = ProblemStatus::INIT;

  DenseVector primal_values;
  std::vector<VariableStatus> variable_statuses;

  // The reduced cost of a column is its cost less its product with these, in either direction of
  // optimisation.
  DenseVector dual_values;
  std::vector<ConstraintStatus> constraint_statuses;
};

}  // namespace optimization::trelp
