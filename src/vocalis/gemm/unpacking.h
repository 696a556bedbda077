// The last step of a block. The kernels multiply the bare values, so the offsets come in here:
//
//   sum (l + lo)(r + ro) = sum l r + ro sum l + lo sum r + depth lo ro
#pragma once

#include "vocalis/gemm/product.h"

namespace vennick {

struct BlockBounds {
  int start_row;
  int start_col;
  int rows;
  int cols;
};

// The kernels' sums, column by column, and the sums of the values that went into them.
struct PackedResultBlock {
  int32_t* sums;
  ptrdiff_t col_stride;
  const int32_t* lhs_sums;
  const int32_t* rhs_sums;
};

// How requantised sums return to the scale of bytes.
enum class ScaleBack {
  kNone,
  kTiesAwayFromZero,
  kTiesUpInQuads,  // As vector instructions round; a last, partial four rows rounds away from zero.
};

// Corrects the block's sums in place and stores them.
void UnpackResultBlock(const Product& product, const BlockBounds& bounds,
                       const PackedResultBlock& block, ScaleBack scale_back);

}  // namespace vennick
