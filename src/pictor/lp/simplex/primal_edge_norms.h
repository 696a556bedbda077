// The weights by which the primal pricing makes reduced costs comparable: exact squared edge
// lengths for steepest edge, cheap estimates for devex, and plain column norms.
#pragma once

#include <cstdint>

#include "pictor/lp/control/stats.h"
#include "pictor/lp/simplex/update_row.h"

namespace optimization::trelp {

// Each kind is computed when it is first read, and only from then on updated by pivots.
class PrimalEdgeNorms {
 public:
  PrimalEdgeNorms(const SimplexProblem& problem, const VariableStatusSets& statuses,
                  BasisFactorization& factorization)
      : problem_(problem), statuses_(statuses), factorization_(factorization) {}

  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // 1 + |B^-1 column|^2 for the relevant columns. Needs fresh factors while NeedsRecompute().
  const DenseVector& SquaredNorms();
  const DenseVector& ReferenceWeights();
  const DenseVector& ColumnL2Norms();

  // The edges and the devex weights follow the basis; the column norms stay while the matrix does.
  void Invalidate();
  void MatrixChanged() { column_l2_norms_.clear(); }
  bool NeedsRecompute() const { return recompute_norms_; }

  // Corrects the column's norm from its direction, and has all recomputed when it was far off.
  void CheckEnteringNorm(int col, const IndexedVector& direction);

  // Comes before the basis changes.
  void UpdateForPivot(int entering_col, int leaving_col, int leaving_row,
                      const IndexedVector& direction, UpdateRow& update_row);

  int64_t work_entries() const { return work_entries_; }

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("PrimalEdgeNorms") {}
    RatioDistribution direction_left_inverse_density{"direction_left_inverse_density", this};
    DoubleDistribution direction_left_inverse_accuracy{"direction_left_inverse_accuracy", this};
    DoubleDistribution edges_norm_accuracy{"edges_norm_accuracy", this};
    IntegerDistribution lower_bounded_norms{"lower_bounded_norms", this};
  };

  void ComputeDirectionLeftInverse(const IndexedVector& direction);
  void UpdateSquaredNorms(int entering_col, int leaving_col, double pivot,
                          const UpdateRow& update_row);
  void UpdateReferenceWeights(int leaving_col, double entering_weight, const UpdateRow& update_row);

  const SimplexProblem& problem_;
  const VariableStatusSets& statuses_;
  BasisFactorization& factorization_;
  TrelpParameters parameters_;

  DenseVector squared_edge_norms_;
  bool recompute_norms_ = true;
  IndexedVector direction_left_inverse_;

  DenseVector reference_weights_;
  bool reset_devex_ = true;
  int devex_updates_ = 0;

  DenseVector column_l2_norms_;

  int64_t work_entries_ = 0;
  Stats stats_;
};

}  // namespace optimization::trelp
