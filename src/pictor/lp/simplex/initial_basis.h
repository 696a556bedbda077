// Heuristics that fill the gaps of a starting basis with columns that are likely to stay in it,
// while keeping it triangular or nearly so.
#pragma once

#include <vector>

#include "pictor/lp/simplex/simplex_problem.h"

namespace optimization::trelp {

// Each completion looks at the first `num_candidates` columns, and fills what it can of the rows
// whose entry in `basis` is kNone.
class InitialBasis {
 public:
  InitialBasis(const SimplexProblem& problem, const std::vector<VariableType>& variable_types)
      : problem_(problem), variable_types_(variable_types) {}

  // Takes only columns that come scaled, with a largest magnitude of exactly 1.
  void BixbyCompletion(int num_candidates, IndexList& basis);

  // These return false when they stopped because the product of the pivots became tiny. The dual
  // one takes only columns without cost, which leave the multipliers at zero.
  bool TriangularPrimalCompletion(int num_candidates, IndexList& basis);
  bool TriangularDualCompletion(int num_candidates, IndexList& basis);

 private:
  bool TriangularCompletion(int num_candidates, bool only_without_cost, IndexList& basis);
  BitSet OpenRows(IndexList& basis) const;
  IndexList BixbyCandidates(int num_candidates);
  const SparseVector& Column(int col) const { return problem_.matrix_view.column(col); }

  // Lower is better in both: columns with few bounds, then wide boxes and small costs.
  int TypePreference(int col) const;
  double BoundPenalty(int col) const;
  void SetPenaltyCostDivisor(double largest_cost);

  const SimplexProblem& problem_;
  const std::vector<VariableType>& variable_types_;
  double penalty_cost_divisor_ = 1.0;
};

}  // namespace optimization::trelp
