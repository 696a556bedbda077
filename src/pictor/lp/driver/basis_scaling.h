// Scales of a basis's rows and columns that bring its largest entries to about 1 before it is
// factorised, so that the factorisation's thresholds mean the same for every program, whose own
// numbers may spread over many orders. Each scale is a power of two: the scaled basis's entries
// are its own, exactly, but for their exponents.
//
// The basis is given by `for_each_entry(position, visit)`, which calls `visit(row, entry)` for each
// entry of its column at `position`, with `row` counted among the basis's own rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "pictor/lp/data/lp_types.h"
#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

// 2^-e for a magnitude in [2^(e-1), 2^e): the power of two that takes it into [0.5, 1) exactly. 1
// for a magnitude of 0, which no scale brings nearer. Below 2^-1024 that power lies past the
// doubles: the largest power of two that a double holds stands for it, which still takes every
// subnormal entry among the normal doubles (a scale of infinity made every rate through a row of
// entries of 1e-310 no number, and the step that it stood for was left out).
inline double InversePowerOfTwoNear(double magnitude) {
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return 1.0;
  // A magnitude's exponent field f gives the power at once: one in [2^(e-1), 2^e) has f = e + 1022,
  // and 2^-e the field 2045 - f, a normal double's up to f = 2044.
  constexpr uint64_t kLargestFieldOfNormalPower = 2044;
  if (std::isnormal(magnitude)) {
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const uint64_t field = (bits >> 52) & 0x7ff;
    if (field <= kLargestFieldOfNormalPower) {
      bits = (2045 - field) << 52;
      double power = 0.0;
      std::memcpy(&power, &bits, sizeof power);
      return power;
    }
  }
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return std::ldexp(1.0, std::min(-exponent, std::numeric_limits<double>::max_exponent - 1));
}

// Which scales are worked out first, the others then from the basis scaled by them. Rows first
// suits most bases; a basis that seems singular that way may factorise with its columns' first.
enum class BasisScaling { kRowsFirst, kColumnsFirst, kNone };

// The scales of a square basis of `size` rows and columns, in `row_scales` and `column_scales`: a
// row's from its largest entry times the columns' scales, a column's from its largest entry times
// the rows' scales; 1 for every one under kNone.
template <typename ForEachEntry>
void ScaleBasis(BasisScaling scaling, int size, const ForEachEntry& for_each_entry,
                DenseVector& row_scales, DenseVector& column_scales) {
  row_scales.assign(size, 1.0);
  column_scales.assign(size, 1.0);
  const auto scale_rows = [&]() {
    DenseVector largest(size, 0.0);
    for (int position = 0; position < size; ++position) {
      for_each_entry(position, [&](int row, double a) {
        largest[row] = std::max(largest[row], std::abs(a * column_scales[position]));
      });
    }
    for (int row = 0; row < size; ++row) row_scales[row] = InversePowerOfTwoNear(largest[row]);
  };
  const auto scale_columns = [&]() {
    for (int position = 0; position < size; ++position) {
      double largest = 0.0;
      for_each_entry(position, [&](int row, double a) {
        largest = std::max(largest, std::abs(row_scales[row] * a));
      });
      column_scales[position] = InversePowerOfTwoNear(largest);
    }
  };
  if (scaling == BasisScaling::kRowsFirst) {
    scale_rows();
    scale_columns();
  } else if (scaling == BasisScaling::kColumnsFirst) {
    scale_columns();
    scale_rows();
  }
}

// The basis with each entry times its row's scale and its column's, in that order, into `basis`.
template <typename ForEachEntry>
void BuildScaledBasis(const ForEachEntry& for_each_entry, const DenseVector& row_scales,
                      const DenseVector& column_scales, SparseMatrix& basis) {
  // The columns keep their memory from one basis to the next.
  basis.ResetKeepingMemory(Size(row_scales), Size(column_scales));
  for (int position = 0; position < Size(column_scales); ++position) {
    SparseVector& column = basis.mutable_column(position);
    for_each_entry(position, [&](int row, double a) {
      column.AppendEntry(row, row_scales[row] * a * column_scales[position]);
    });
  }
}

}  // namespace optimization::trelp
