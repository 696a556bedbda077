#include "pictor/lp/driver/exact_infeasibility_proof.h"

#include <cmath>
#include <vector>

#include "pictor/lp/data/exact_product_sum.h"

namespace optimization::trelp {
namespace {

// The exact sign of each column's entry of the combination, d = A^T w.
std::vector<int> CombinationSigns(const LinearProgram& lp, const DenseVector& row_weights) {
  std::vector<int> signs(lp.num_cols(), 0);
  ExactProductSum entry;
  for (int col = 0; col < lp.num_cols(); ++col) {
    entry.Clear();
    for (const auto [row, a] : lp.Column(col)) entry.AddProduct(a, row_weights[row]);
    signs[col] = entry.Sign();
  }
  return signs;
}

// Whether side * (d.x - w.r) stays below 0 wherever x and r lie within their bounds: its largest
// value there takes each term to the bound that its sign points to, and must be finite and exactly
// below 0. A column whose entry of the combination is exactly 0 has no part in it, however far its
// bounds reach.
bool LargestIsBelowZero(const LinearProgram& lp, const DenseVector& row_weights,
                        const std::vector<int>& signs, double side) {
  ExactProductSum largest;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (signs[col] == 0) continue;
    const Bounds bounds = lp.VariableBounds(col);
    const double bound = side * signs[col] > 0.0 ? bounds.upper : bounds.lower;
    if (!std::isfinite(bound)) return false;
    for (const auto [row, a] : lp.Column(col)) {
      largest.AddProduct(side * row_weights[row], a, bound);
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const double weight = side * row_weights[row];
    if (weight == 0.0) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    const double bound = weight > 0.0 ? bounds.lower : bounds.upper;
    if (!std::isfinite(bound)) return false;
    largest.AddProduct(-weight, bound);
  }
  return largest.decided() && largest.Sign() < 0;
}

}  // namespace

bool RowWeightsProveNoPoint(const LinearProgram& lp, const DenseVector& row_weights) {
  if (static_cast<int>(row_weights.size()) != lp.num_rows()) return false;
  bool any_weight = false;
  for (const double weight : row_weights) {
    if (!std::isfinite(weight)) return false;
    any_weight |= weight != 0.0;
  }
  // Without rows, bounds that cross are what prove the program empty; they are no combination.
  if (!any_weight) return false;
  const std::vector<int> signs = CombinationSigns(lp, row_weights);
  return LargestIsBelowZero(lp, row_weights, signs, 1.0) ||
         LargestIsBelowZero(lp, row_weights, signs, -1.0);
}

}  // namespace optimization::trelp
