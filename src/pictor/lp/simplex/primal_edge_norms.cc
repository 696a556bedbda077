#include "pictor/lp/simplex/primal_edge_norms.h"

#include <algorithm>
#include <cmath>

#include "pictor/lp/data/norms.h"

namespace optimization::trelp {

const DenseVector& PrimalEdgeNorms::SquaredNorms() {
  if (recompute_norms_) {
    squared_edge_norms_.assign(problem_.num_cols, 0.0);
    for (const int col : statuses_.relevant_columns()) {
      squared_edge_norms_[col] =
          1.0 + factorization_.FtranSquaredNorm(problem_.matrix_view.column(col));
    }
    recompute_norms_ = false;
  }
  return squared_edge_norms_;
}

const DenseVector& PrimalEdgeNorms::ReferenceWeights() {
  if (reset_devex_) {
    reference_weights_ = parameters_.devex_from_column_norms()
                             ? ColumnL2Norms()
                             : DenseVector(problem_.num_cols, 1.0);
    devex_updates_ = 0;
    reset_devex_ = false;
  }
  return reference_weights_;
}

const DenseVector& PrimalEdgeNorms::ColumnL2Norms() {
  if (column_l2_norms_.empty()) {
    for (int col = 0; col < problem_.num_cols; ++col) {
      column_l2_norms_.push_back(std::sqrt(SquaredNorm(problem_.matrix_view.column(col))));
    }
    work_entries_ += problem_.packed_matrix.num_entries();
  }
  return column_l2_norms_;
}

void PrimalEdgeNorms::Invalidate() {
  recompute_norms_ = true;
  reset_devex_ = true;
}

void PrimalEdgeNorms::CheckEnteringNorm(int col, const IndexedVector& direction) {
  if (recompute_norms_) return;
  const double exact = 1.0 + SquaredNorm(direction);
  const double accuracy = RelativeNormError(squared_edge_norms_[col], exact);
  squared_edge_norms_[col] = exact;
  stats_.edges_norm_accuracy.Add(accuracy);
  recompute_norms_ = std::abs(accuracy) > parameters_.edge_norm_recompute_threshold();
}

void PrimalEdgeNorms::UpdateForPivot(int entering_col, int leaving_col, int leaving_row,
                                     const IndexedVector& direction, UpdateRow& update_row) {
  const double pivot = direction[leaving_row];
  if (!recompute_norms_) {
    update_row.Compute(leaving_row);
    ComputeDirectionLeftInverse(direction);
    UpdateSquaredNorms(entering_col, leaving_col, pivot, update_row);
  }
  if (!reset_devex_) reset_devex_ = ++devex_updates_ > parameters_.devex_reset_period();
  if (!reset_devex_) {
    update_row.Compute(leaving_row);
    // Summed over the whole vector: a compensated sum that skips the zeros rounds otherwise.
    const double weight =
        std::max(1.0, std::sqrt(PreciseSquaredNorm(direction.values)) / std::abs(pivot));
    UpdateReferenceWeights(leaving_col, weight, update_row);
  }
}

// w = B^-T d. A sparse direction is solved along its list, a dense one whole. The entries that the
// last solve left are cleared one by one where they were few, else all at once; how they are
// cleared changes no entry of w.
void PrimalEdgeNorms::ComputeDirectionLeftInverse(const IndexedVector& direction) {
  IndexedVector& result = direction_left_inverse_;
  if (direction.non_zeros.size() < IndexedVector::kSparseRatio * direction.size()) {
    result.Reset(direction.size());
    result.non_zeros = direction.non_zeros;
    for (const int row : direction.non_zeros) result[row] = direction[row];
    factorization_.BtranSparse(result);
  } else {
    result.values = direction.values;
    result.non_zeros.clear();
    factorization_.Btran(result.values);
  }
}

// With t = alpha / pivot, a column's edge becomes its old one less t times the entering edge.
void PrimalEdgeNorms::UpdateSquaredNorms(int entering_col, int leaving_col, double pivot,
                                         const UpdateRow& update_row) {
  const double leaving_norm = std::max(1.0, squared_edge_norms_[entering_col] / (pivot * pivot));
  const double cross_factor = -2.0 / pivot;
  int lower_bounded = 0;
  for (const int col : update_row.non_zero_columns()) {
    const double alpha = update_row.coefficients()[col];
    const double edge_product =
        problem_.packed_matrix.ColumnDot(col, direction_left_inverse_.values);
    work_entries_ += problem_.packed_matrix.EntryCount(col);

    double& norm = squared_edge_norms_[col];
    norm += alpha * (cross_factor * edge_product + alpha * leaving_norm);
    // The new edge has the entries 1 and t, whatever rounding did to the rest.
    const double least = 1.0 + (alpha / pivot) * (alpha / pivot);
    if (norm < least) {
      norm = least;
      ++lower_bounded;
    }
  }
  squared_edge_norms_[leaving_col] = leaving_norm;
  stats_.lower_bounded_norms.Add(lower_bounded);
}

void PrimalEdgeNorms::UpdateReferenceWeights(int leaving_col, double entering_weight,
                                             const UpdateRow& update_row) {
  for (const int col : update_row.non_zero_columns()) {
    const double weight = std::abs(update_row.coefficients()[col]) * entering_weight;
    reference_weights_[col] = std::max(reference_weights_[col], weight);
  }
  reference_weights_[leaving_col] = entering_weight;
}

}  // namespace optimization::trelp
