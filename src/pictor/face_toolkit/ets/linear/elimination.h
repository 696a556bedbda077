// Gauss-Jordan elimination with full pivoting, behind the matrices' `inverse` and `solve`.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pictor {

// The row and column of the first largest element outside the rows and columns that are done. None
// when all of them are zero.
template <class Mat>
std::optional<std::pair<int32_t, int32_t>> ets_findPivot(const Mat& a,
                                                         const std::vector<bool>& done) {
  std::optional<std::pair<int32_t, int32_t>> pivot;
  typename Mat::Number largest = 0;
  for (int32_t r = 0; r < a.height(); ++r) {
    if (done[r]) continue;
    for (int32_t c = 0; c < a.height(); ++c) {
      if (done[c] || !(std::abs(a[r].at(c)) > largest)) continue;
      largest = std::abs(a[r][c]);
      pivot = {r, c};
    }
  }
  return pivot;
}

// Turns b into the x for which a x = b. False, with b partly transformed, when a is singular.
template <class Mat>
bool ets_eliminate(Mat a, Mat& b) {
  std::vector<bool> done(a.height());
  for (int32_t step = 0; step < a.height(); ++step) {
    const auto pivot = ets_findPivot(a, done);
    if (!pivot) return false;
    const auto [row, column] = *pivot;
    done[column] = true;

    // Moving the pivot to the diagonal keeps the unknowns in their order.
    const auto reciprocal = 1 / a[row][column];
    for (Mat* side : {&a, &b}) {
      (*side)[row].swap((*side)[column]);
      (*side)[column] *= reciprocal;
    }
    for (int32_t r = 0; r < a.height(); ++r) {
      if (r == column) continue;
      const auto factor = a[r][column];
      for (Mat* side : {&a, &b}) {
        const auto& pivotRow = (*side)[column];
        for (int32_t c = 0; c < pivotRow.size(); ++c) (*side)[r][c] -= factor * pivotRow[c];
      }
    }
  }
  return true;
}

}  // namespace pictor
