// The current value of every column, and which basic columns violate their bounds.
#pragma once

#include "pictor/lp/control/stats.h"
#include "pictor/lp/factor/basis_factorization.h"
#include "pictor/lp/simplex/variable_status_sets.h"

namespace optimization::trelp {

class VariableValues {
 public:
  VariableValues(const SimplexProblem& problem, const IndexList& basis,
                 const VariableStatusSets& statuses, BasisFactorization& factorization)
      : problem_(problem), basis_(basis), statuses_(statuses), factorization_(factorization) {}

  void set_primal_tolerance(double tolerance) { primal_tolerance_ = tolerance; }

  const DenseVector& values() const { return values_; }
  double operator[](int col) const { return values_[col]; }
  void Set(int col, double value) { values_[col] = value; }

  // Puts the column on the bound that its status names, or at 0 when it is FREE. A basic column is
  // logged and left alone.
  void SetNonBasicVariableValueFromStatus(int col);

  // The same for several. With `update_basic_values`, the basic values and the infeasibility
  // information follow.
  void SetNonBasicValues(const IndexList& columns, bool update_basic_values);

  // Solves A x = 0 for the basic values.
  void RecomputeBasicValues();
  // Corrects the basic values once by what the basis makes of their rows' residuals: where the
  // solve with an ill-conditioned basis left errors far beyond the rounding of the rows' terms,
  // this brings them back to about that rounding.
  void RefineBasicValues();

  // Moves the entering column by `step`, and the basic ones along. Comes before the basis changes.
  void UpdateOnPivot(const IndexedVector& direction, int entering_col, double step);

  // -A x, and its largest magnitude.
  DenseVector RowResiduals() const;
  double MaxPrimalResidual() const;
  // Whether some row's residual exceeds `tolerance` beyond the rounding that its terms leave, or
  // beyond the tolerance times the row's largest value: where a vertex lies between the points
  // that doubles hold (values of 1e10 beside small integers), no point of doubles near it does
  // better than that rounding, which says nothing of the basis.
  bool PrimalResidualBeyondRounding(double tolerance) const;

  // Over the bound violations of all columns; 0.0 without any.
  double MaxPrimalInfeasibility() const;
  double SumPrimalInfeasibilities() const;

  // The rows whose basic column is out of bounds by more than the tolerance, and for those the
  // squared violation, as of the last reset or update.
  const BitSet& infeasible_rows() const { return infeasible_rows_; }
  const DenseVector& squared_infeasibilities() const { return squared_infeasibilities_; }
  void ResetInfeasibilityInfo();
  void UpdateInfeasibilityInfo(const IndexList& rows);

 private:
  double Violation(int col) const { return problem_.BoundsOf(col).Violation(values_[col]); }
  void UpdateRowInfeasibility(int row);

  const SimplexProblem& problem_;
  const IndexList& basis_;
  const VariableStatusSets& statuses_;
  BasisFactorization& factorization_;

  double primal_tolerance_ = 0.0;
  DenseVector values_;
  BitSet infeasible_rows_;
  DenseVector squared_infeasibilities_;
  IndexedVector scratch_;
  StatGroup stats_{"VariableValues"};
};

}  // namespace optimization::trelp
