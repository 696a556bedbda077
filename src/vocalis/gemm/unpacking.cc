#include "vocalis/gemm/unpacking.h"

namespace vennick {
namespace {

// A factor as its nearest integer and the rest in units of 2^-31.
struct Factor {
  uint32_t Times(uint32_t value, bool ties_up) const {
    constexpr int64_t kOne = int64_t{1} << 31;
    const int64_t product = int64_t{static_cast<int32_t>(value)} * fraction;
    const int64_t rounded =
        ties_up || product > 0 ? (product + kOne / 2) >> 31 : (product - kOne / 2) / kOne;
    return value * whole + static_cast<uint32_t>(rounded);
  }

  uint32_t whole;
  int32_t fraction;
};

constexpr Factor kProductFactor = {17, -1038559529};  // 255 * 255 / (127 * 31)
constexpr Factor kLhsFactor = {2, 16909320};          // 255 / 127
constexpr Factor kRhsFactor = {8, 484915662};         // 255 / 31

}  // namespace

void UnpackResultBlock(const Product& product, const BlockBounds& bounds,
                       const PackedResultBlock& block, ScaleBack scale_back) {
  const uint32_t lhs_offset = product.lhs_offset;
  const uint32_t rhs_offset = product.rhs_offset;
  const uint32_t constant = product.depth() * lhs_offset * rhs_offset;
  const int rows = bounds.rows;
  const int rows_with_ties_up = scale_back == ScaleBack::kTiesUpInQuads ? rows / 4 * 4 : 0;

  for (int col = 0; col < bounds.cols; ++col) {
    int32_t* sums = block.sums + col * block.col_stride;
    const uint32_t of_column = block.rhs_sums[col] * lhs_offset;
    if (scale_back == ScaleBack::kNone) {
      for (int i = 0; i < rows; ++i)
        sums[i] += block.lhs_sums[i] * rhs_offset + of_column + constant;
    } else {
      for (int i = 0; i < rows; ++i) {
        const bool ties_up = i < rows_with_ties_up;
        sums[i] = kProductFactor.Times(sums[i], ties_up) +
                  kLhsFactor.Times(block.lhs_sums[i] * rhs_offset, ties_up) +
                  kRhsFactor.Times(of_column, ties_up) + constant;
      }
    }
    product.result.StoreColumn(bounds.start_row, bounds.start_col + col, sums, rows);
  }
}

}  // namespace vennick
