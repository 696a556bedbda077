#include "pictor/lp/simplex/dual_phase_one_prices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictor/lp/data/norms.h"

namespace optimization::trelp {

void DualPhaseOnePrices::DualPhaseOneRefreshPrices() {
  state_.reduced_costs.Values();
  change_.Reset(state_.problem.num_rows);
  bool changed = false;
  if (state_.factorization.IsFresh() || state_.reduced_costs.JustRecomputed()) {
    Reset();
    for (const int col : state_.statuses.relevant_columns()) changed |= RefreshSign(col);
  } else {
    for (const int col : state_.update_row.non_zero_columns()) changed |= RefreshSign(col);
  }
  if (!changed) return;

  state_.factorization.FtranSparse(change_);
  for (const int row : change_.non_zeros)
    SetPrice(row, prices_[row] + change_[row], state_.basis[row]);
}

void DualPhaseOnePrices::DualPhaseOneUpdatePrices(int leaving_row, int entering_col) {
  dropped_rows_.clear();
  const IndexedVector& direction = state_.direction;
  const double quotient = prices_[leaving_row] / direction[leaving_row];
  for (const int row : direction.non_zeros) {
    SetPrice(row, prices_[row] - quotient * direction[row], state_.basis[row]);
  }
  SetPrice(leaving_row, quotient - improvement_signs_[entering_col], entering_col);
  SetSign(entering_col, 0);
}

void DualPhaseOnePrices::DropPrice(int row) {
  dropped_rows_.push_back(row);
  SetPrice(row, 0.0, state_.basis[row]);
}

double DualPhaseOnePrices::PriceThrough(const DenseVector& inverse_row) const {
  ExactishSum price;
  for (int col = 0; col < state_.problem.num_cols; ++col) {
    if (improvement_signs_[col] == 0) continue;
    for (const auto [row, a] : state_.problem.packed_matrix.ColumnRange(col)) {
      price.AddProduct(inverse_row[row] * improvement_signs_[col], a);
    }
  }
  return price.value();
}

double DualPhaseOnePrices::PriceRounding(const DenseVector& inverse_row) const {
  double terms = 0.0;
  for (int col = 0; col < state_.problem.num_cols; ++col) {
    if (improvement_signs_[col] == 0) continue;
    for (const auto [row, a] : state_.problem.packed_matrix.ColumnRange(col)) {
      terms += std::abs(inverse_row[row] * a);
    }
  }
  return kUnitRoundoff * (state_.problem.num_rows + 1) * terms;
}

DenseVector DualPhaseOnePrices::ImprovingDirection() const {
  DenseVector direction(state_.problem.num_cols, 0.0);
  for (int col = 0; col < state_.problem.num_cols; ++col) direction[col] = improvement_signs_[col];
  for (int row = 0; row < state_.problem.num_rows; ++row) {
    direction[state_.basis[row]] = -prices_[row];
  }
  return direction;
}

void DualPhaseOnePrices::Reset() {
  improvement_signs_.assign(state_.problem.num_cols, 0);
  improving_column_count_ = 0;
  prices_.assign(state_.problem.num_rows, 0.0);
  candidate_rows_.Reset(state_.problem.num_rows);
}

bool DualPhaseOnePrices::RefreshSign(int col) {
  const int sign = state_.reduced_costs.ImprovingSign(col);
  if (sign == improvement_signs_[col]) return false;
  state_.problem.packed_matrix.AddScaledColumn(col, sign - improvement_signs_[col], change_.values);
  SetSign(col, sign);
  return true;
}

void DualPhaseOnePrices::SetSign(int col, int sign) {
  improving_column_count_ += (sign != 0) - (improvement_signs_[col] != 0);
  improvement_signs_[col] = sign;
}

void DualPhaseOnePrices::SetPrice(int row, double price, int basic_col) {
  const bool dropped =
      std::find(dropped_rows_.begin(), dropped_rows_.end(), row) != dropped_rows_.end();
  if (dropped) price = 0.0;
  const Bounds bounds = state_.problem.BoundsOf(basic_col);
  const double threshold =
      bounds.HasLower() && bounds.HasUpper() ? 0.0 : state_.parameters.ratio_test_skip_threshold();
  prices_[row] = price;
  candidate_rows_.Assign(
      row, (bounds.HasLower() && price > threshold) || (bounds.HasUpper() && price < -threshold));
}

}  // namespace optimization::trelp
