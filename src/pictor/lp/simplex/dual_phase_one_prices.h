// What the dual simplex's feasibility phase chooses its leaving row by: for each row, the rate at
// which a dual step on it lowers the sum of dual infeasibilities.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/lp/simplex/simplex_state.h"

namespace optimization::trelp {

// The prices are B^-1 times the sum of the dual-infeasible columns, each taken with the sign of the
// direction in which it improves the objective.
class DualPhaseOnePrices {
 public:
  explicit DualPhaseOnePrices(SimplexState& state) : state_(state) {}

  // Follows the reduced costs: anew on fresh factors or recomputed values, and otherwise over the
  // columns of the last update row.
  void DualPhaseOneRefreshPrices();

  // Follows a change of basis, before it is made.
  void DualPhaseOneUpdatePrices(int leaving_row, int entering_col);

  int improving_column_count() const { return improving_column_count_; }
  double operator[](int row) const { return prices_[row]; }

  // The rows whose basic column has the bound that its price asks for.
  const BitSet& candidate_rows() const { return candidate_rows_; }

  // Takes the row's price for zero until the basis changes, as a row that no column can move shows
  // it to be: the feasibility problem is met at zero, so only rounding leaves such a price.
  void DropPrice(int row);
  // For a new loop, whose basis may be another.
  void ClearDroppedPrices() { dropped_rows_.clear(); }
  // How far rounding may have moved a row's price, from that row of B^-1: the price sums its
  // products with the improving columns' entries.
  double PriceRounding(const DenseVector& inverse_row) const;
  // The row's price worked out again from that row of B^-1, nearly exactly: the solve that gave
  // the price may leave it 1e-16 where the row's products with the columns are all 0.
  double PriceThrough(const DenseVector& inverse_row) const;

  // When no row is a candidate: the direction that the improving columns take, each by its sign,
  // with the basic columns making up for them. Along it no basic column meets a bound that it has,
  // and the costs fall: it is what proves the prices infeasible.
  DenseVector ImprovingDirection() const;

 private:
  void Reset();
  // Adds the change of the column's contribution to `change_`, and returns whether there was one.
  bool RefreshSign(int col);
  void SetSign(int col, int sign);
  void SetPrice(int row, double price, int basic_col);

  SimplexState& state_;
  std::vector<int8_t> improvement_signs_;
  int improving_column_count_ = 0;
  DenseVector prices_;
  BitSet candidate_rows_;
  std::vector<int> dropped_rows_;  // Few, if any.
  IndexedVector change_;
};

}  // namespace optimization::trelp
