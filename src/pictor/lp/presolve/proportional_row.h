// Replaces each class of rows that are multiples of each other by one row.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// That row gets the tightest bounds of its class. Bounds that cross are PRIMAL_INFEASIBLE.
class ProportionalRowPreprocessor : public Preprocessor {
  // Bounds on some multiple of a class's rows, and the rows that they come from.
  struct SourcedBounds {
    Bounds bounds;
    int lower_source = kNone;
    int upper_source = kNone;
  };

  // A row and the rows whose bounds it has: itself, or another whose bound it took.
  struct MergedRow {
    int row;
    int lower_source;
    int upper_source;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  // How far, at most, the activity of a row of the class times its ratio to the first row may lie
  // from the first row's: 0.0 where every row is an exact multiple of it, infinite where they
  // differ over a column without a bound.
  double LargestDeviation(const LinearProgram& lp, const SparseMatrix& transpose,
                          const IndexList& members) const;
  bool KeepsBoundsWithinDoubles(const LinearProgram& lp, const IndexList& members) const;
  // The bounds of `row`, as bounds of `scale_row`.
  Bounds ScaledBounds(const LinearProgram& lp, int row, int scale_row) const;
  void AddToClass(const LinearProgram& lp, int row, int representative, SourcedBounds& tightest);
  // Each returns the row that stays, and the rows whose bounds it then has.
  MergedRow ChooseSurvivor(LinearProgram& lp, const SourcedBounds& tightest);
  MergedRow MergeSources(LinearProgram& lp, int kept, int other);

  RowRemovalRecord rows_;
  DenseVector factors_;  // The first coefficient of each row.
  std::vector<MergedRow> merged_rows_;
  double direction_sign_ = 1.0;
};

}  // namespace optimization::trelp
