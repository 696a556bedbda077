// The row of the simplex tableau that belongs to the leaving row r: rho = e_r B^-1, and rho A over
// the relevant columns.
#pragma once

#include <cstdint>

#include "pictor/lp/control/stats.h"
#include "pictor/lp/factor/basis_factorization.h"
#include "pictor/lp/simplex/variable_status_sets.h"

namespace optimization::trelp {

class UpdateRow {
 public:
  UpdateRow(const SimplexProblem& problem, const VariableStatusSets& statuses,
            BasisFactorization& factorization)
      : problem_(problem), statuses_(statuses), factorization_(factorization) {}

  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // Does nothing when it was done for this row since the last Invalidate(). The row is part of
  // the key: a pivot that was turned down leaves the basis as it was, and should the next choice
  // of the leaving row fall on another row of equal merit, the row of the first would otherwise be
  // taken for it.
  void Compute(int leaving_row);

  // For when the basis or its factors changed. The results stay readable.
  void Invalidate() { computed_row_ = kNone; }

  // Zeroes a coefficient, so that no ratio test chooses the column. A column that the row does not
  // reach has none.
  void IgnoreColumn(int col) {
    if (col < Size(coefficients_)) coefficients_[col] = 0.0;
  }

  const IndexedVector& UnitRowLeftInverse() const { return unit_row_left_inverse_; }

  // In increasing order. Only the coefficients of these columns mean anything.
  const IndexList& non_zero_columns() const { return non_zero_columns_; }
  const DenseVector& coefficients() const { return coefficients_; }

  int64_t work_entries() const { return work_entries_; }

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("UpdateRow") {}
    RatioDistribution unit_row_left_inverse_density{"unit_row_left_inverse_density", this};
    DoubleDistribution unit_row_left_inverse_accuracy{"unit_row_left_inverse_accuracy", this};
    RatioDistribution update_row_density{"update_row_density", this};
  };

  void ComputeByColumns();
  void ComputeByRows();
  void ComputeByRowsWithPattern();
  void ListKeptColumns(const BitSet& candidates);

  const SimplexProblem& problem_;
  const VariableStatusSets& statuses_;
  BasisFactorization& factorization_;
  TrelpParameters parameters_;

  int computed_row_ = kNone;
  IndexedVector unit_row_left_inverse_;
  DenseVector coefficients_;
  IndexList non_zero_columns_;
  BitSet pattern_;

  int64_t work_entries_ = 0;
  Stats stats_;
};

}  // namespace optimization::trelp
