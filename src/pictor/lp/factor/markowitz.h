// The sparse Gaussian elimination behind the LU factorisation.
//
// It takes the pivots that cause no fill-in first. For the rest, it looks at a few columns of the
// lowest degree and takes, among their entries that are large enough, the one with the smallest
// Markowitz count (row degree - 1) * (column degree - 1). Only the pattern of the residual matrix
// is kept up to date; the values of a column are computed when the search looks at it.
#pragma once

#include <cstdint>

#include "pictor/lp/control/stats.h"
#include "pictor/lp/control/status.h"
#include "pictor/lp/factor/degree_queue.h"
#include "pictor/lp/factor/lazy_column_store.h"
#include "pictor/lp/factor/residual_pattern.h"
#include "pictor/lp/factor/triangular_factor.h"
#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization::trelp {

class Markowitz {
 public:
  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }
  const TrelpParameters& parameters() const { return parameters_; }

  // Finds the step at which each row and column is eliminated, and a unit lower and an upper factor
  // whose product is the basis so permuted. A singular basis gives ERROR_LU and unusable outputs.
  Status BuildFactors(const ColumnListView& basis, Permutation& row_steps, Permutation& col_steps,
                      TriangularFactor& lower, TriangularFactor& upper);

 private:
  struct Pivot {
    int row = kNone;
    int col = kNone;
    double coefficient = 0.0;
    int64_t count = 0;  // Bounds the fill-in.
  };

  struct Stats : StatGroup {
    Stats() : StatGroup("Markowitz") {}
    RatioDistribution basis_singleton_column_ratio{"basis_singleton_column_ratio", this};
    RatioDistribution basis_residual_singleton_column_ratio{"basis_residual_singleton_column_ratio",
                                                            this};
    RatioDistribution pivots_without_fill_in_ratio{"pivots_without_fill_in_ratio", this};
    RatioDistribution degree_two_pivot_columns{"degree_two_pivot_columns", this};
  };

  Status ChoosePivots();
  void Start();
  void PivotOnSingletonColumns();
  void PivotOnResidualSingletonColumns();
  void BuildResidualPattern();

  Pivot FindPivot();
  Pivot PopSingletonColumn();
  Pivot PopSingletonRow();
  Pivot SearchLowestDegreeColumns();
  void FillQueue();
  bool ConsiderColumn(int col, Pivot& best);
  const SparseVector& ComputeResidualColumn(int col);

  void UpdateResidualPattern(const Pivot& pivot);
  void RemovePivotRow(int row);
  void RemovePivotColumn(int col);
  void NoteColumnDegree(int col);

  // Each appends a column to both factors, and numbers the step.
  void AppendBasisColumn(int row, int col);
  void AppendResidualColumn(const Pivot& pivot);
  void NumberStep(int row, int col);

  bool IsOpenRow(int row) const { return row_steps_[row] == kNone; }
  bool IsOpenColumn(int col) const { return col_steps_[col] == kNone; }

  TrelpParameters parameters_;
  Stats stats_;

  const ColumnListView* basis_ = nullptr;
  Permutation row_steps_;
  Permutation col_steps_;
  int num_steps_ = 0;
  // Until the end, their entries carry the rows of the basis, not the steps.
  TriangularFactor lower_;
  TriangularFactor upper_;

  // The entries of each open column on open rows, cancelled ones included, and on the other rows.
  LazyColumnStore residual_columns_;
  LazyColumnStore pivoted_parts_;
  // The columns that an elimination has changed since their values were computed.
  BitSet stale_columns_;

  ResidualPattern residual_;
  DegreeQueue column_queue_;
  bool queue_initialized_ = false;
  IndexList searched_columns_;

  // Stacks of those whose degree fell to 1.
  IndexList singleton_columns_;
  IndexList singleton_rows_;
  // While true the lower factor is the identity, and residual values are those of the basis.
  bool only_singleton_columns_ = true;
};

}  // namespace optimization::trelp
