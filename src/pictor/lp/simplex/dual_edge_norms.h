// The squared norms of the rows of B^-1, by which the dual simplex makes infeasibilities
// comparable.
#pragma once

#include "pictor/lp/control/stats.h"
#include "pictor/lp/factor/basis_factorization.h"
#include "pictor/lp/simplex/simplex_problem.h"

namespace optimization::trelp {

class DualEdgeNorms {
 public:
  DualEdgeNorms(const SimplexProblem& problem, BasisFactorization& factorization)
      : problem_(problem), factorization_(factorization) {}

  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // Needs fresh factors while NeedsRecompute().
  const DenseVector& SquaredNorms();

  void Invalidate() { recompute_ = true; }
  bool NeedsRecompute() const { return recompute_; }

  // Comes before the basis changes. Has the norms recomputed when the leaving row's was far off.
  // The entering column takes no part: the rows of the inverse change by the direction and the
  // leaving row alone.
  void UpdateForPivot(int leaving_row, const IndexedVector& direction,
                      const IndexedVector& unit_row_left_inverse);

  void PermuteRows(const Permutation& permutation);

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("DualEdgeNorms") {}
    RatioDistribution tau_density{"tau_density", this};
    DoubleDistribution edge_norms_accuracy{"edge_norms_accuracy", this};
    IntegerDistribution lower_bounded_norms{"lower_bounded_norms", this};
  };

  const SimplexProblem& problem_;
  BasisFactorization& factorization_;
  TrelpParameters parameters_;

  DenseVector squared_edge_norms_;
  bool recompute_ = true;
  Stats stats_;
};

}  // namespace optimization::trelp
