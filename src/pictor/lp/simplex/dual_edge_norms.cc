#include "pictor/lp/simplex/dual_edge_norms.h"

#include <algorithm>
#include <cmath>

#include "pictor/lp/data/norms.h"

namespace optimization::trelp {
namespace {

// Keeps a norm positive when its update cancels.
constexpr double kSmallestSquaredNorm = 1e-4;

}  // namespace

const DenseVector& DualEdgeNorms::SquaredNorms() {
  if (recompute_) {
    squared_edge_norms_.resize(problem_.num_rows);
    for (int row = 0; row < problem_.num_rows; ++row) {
      squared_edge_norms_[row] = factorization_.BtranUnitRowSquaredNorm(row);
    }
    recompute_ = false;
  }
  return squared_edge_norms_;
}

void DualEdgeNorms::UpdateForPivot(int leaving_row, const IndexedVector& direction,
                                   const IndexedVector& unit_row_left_inverse) {
  if (recompute_) return;
  // Tau is solved before the check of the leaving row's norm, which may then discard it: the solve
  // is charged to the work either way, so that the work does not depend on the check.
  const DenseVector& tau = factorization_.FtranForTau(unit_row_left_inverse);
  const double exact = SquaredNorm(unit_row_left_inverse);
  const double accuracy = RelativeNormError(squared_edge_norms_[leaving_row], exact);
  stats_.edge_norms_accuracy.Add(accuracy);
  recompute_ = std::abs(accuracy) > parameters_.edge_norm_recompute_threshold();
  if (recompute_) return;

  // Each row of the inverse loses d / pivot times the leaving row; tau holds their products.
  const double pivot = direction[leaving_row];
  const double leaving_norm = exact / (pivot * pivot);
  for (const int row : direction.non_zeros) {
    const double d = direction[row];
    const double norm = squared_edge_norms_[row] + d * (d * leaving_norm - 2.0 * tau[row] / pivot);
    squared_edge_norms_[row] = std::max(norm, kSmallestSquaredNorm);
  }
  squared_edge_norms_[leaving_row] = leaving_norm;
}

void DualEdgeNorms::PermuteRows(const Permutation& permutation) {
  if (!recompute_) PermuteInPlace(permutation, squared_edge_norms_);
}

}  // namespace optimization::trelp
