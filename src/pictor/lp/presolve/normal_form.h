// The steps that remove nothing, and bring a program into the form that suits the simplex.
#pragma once

#include <vector>

#include "pictor/lp/data/matrix_scaler.h"
#include "pictor/lp/presolve/preprocessor.h"

namespace optimization::trelp {

// Shifts each column whose bounds exclude 0 so that the nearer one becomes 0.
class ShiftVariableBoundsPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  std::vector<Bounds> old_bounds_;
  DenseVector offsets_;
};

// Negates each column whose only entry is negative, so that scaling makes it a unit column.
class SingletonColumnSignPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  IndexList negated_columns_;
};

// Scales the matrix, and the costs to a largest magnitude of 1, unless the parameters forbid it.
class ScalingPreprocessor : public ContinuousPreprocessor {
 public:
  // What each row was divided by (see MatrixScaler::row_factors).
  const DenseVector& row_factors() const { return scaler_.row_factors(); }
  // What each column was multiplied by (see MatrixScaler::col_factors).
  const DenseVector& col_factors() const { return scaler_.col_factors(); }
  // Whether a cost of a column of endless range came out of the factors as 0, or below the
  // smallest normal double where it was a normal one: the scaled program's optima and rays are
  // then not the program's.
  bool costs_lost() const { return costs_lost_; }
  // Whether some factor is not a power of two, so that the scaled program is the given one only to
  // within the rounding of its entries, bounds and costs.
  bool rounds() const;

 private:
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  std::vector<Bounds> old_bounds_;
  MatrixScaler scaler_;
  double cost_factor_ = 1.0;
  bool costs_lost_ = false;
};

// Brings the program into equations form.
class AddSlackVariablesPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  int first_slack_ = kNone;
};

}  // namespace optimization::trelp
