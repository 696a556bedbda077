#include "vocalis/gemm/neon_kernels.h"

#ifdef __ARM_NEON
#include <arm_neon.h>

#include <algorithm>

#include "vocalis/gemm/block_sizes.h"

namespace vennick {
namespace {

constexpr int kCellWidth = 4;
constexpr int kCellBytes = 2 * kCellWidth;
constexpr int kLhsCells = kKernelRows / kCellWidth;
constexpr int kPairBytes = kLhsCells * kCellBytes;  // of the left side, per pair of depth levels

// The 16-bit sums of the requantized kernel stay exact for this many depth pairs: each product is
// at most 127 * 31 = 3937, and 16 of them stay below 2^16.
constexpr int kExactPairs = 16;

// The eight values of each left cell, widened: the four rows at one level, then at the next.
struct LeftCells {
  explicit LeftCells(const uint8_t* pair) {
#pragma GCC unroll 3
    for (int cell = 0; cell < kLhsCells; ++cell) rows[cell] = vmovl_u8(vld1_u8(pair + cell * 8));
  }
  uint16x8_t rows[kLhsCells];
};

// Adds both levels of column kCol to the rows' sums for that column.
template <int kCol>
void AddColumn(const LeftCells& left, uint16x8_t columns, uint32x4_t (&sums)[kLhsCells][4]) {
#pragma GCC unroll 3
  for (int cell = 0; cell < kLhsCells; ++cell) {
    uint32x4_t& sum = sums[cell][kCol];
    sum = vmlal_lane_u16(sum, vget_low_u16(left.rows[cell]), vget_low_u16(columns), kCol);
    sum = vmlal_lane_u16(sum, vget_high_u16(left.rows[cell]), vget_high_u16(columns), kCol);
  }
}

// Stores (or adds) four rows of sums at `target`.
void Finish(uint32x4_t sums, bool accumulate, int32_t* target) {
  if (accumulate) sums = vaddq_u32(sums, vreinterpretq_u32_s32(vld1q_s32(target)));
  vst1q_s32(target, vreinterpretq_s32_u32(sums));
}

}  // namespace

void RunNeonFourColumns(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                        int32_t* sums, ptrdiff_t col_stride) {
  uint32x4_t totals[kLhsCells][4];
  for (auto& cell : totals) std::fill_n(cell, 4, vdupq_n_u32(0));
  for (int d = 0; d < depth; d += 2, lhs += kPairBytes, rhs += kCellBytes) {
    const LeftCells left(lhs);
    const uint16x8_t columns = vmovl_u8(vld1_u8(rhs));
    AddColumn<0>(left, columns, totals);
    AddColumn<1>(left, columns, totals);
    AddColumn<2>(left, columns, totals);
    AddColumn<3>(left, columns, totals);
  }
#pragma GCC unroll 4
  for (int col = 0; col < 4; ++col) {
#pragma GCC unroll 3
    for (int cell = 0; cell < kLhsCells; ++cell) {
      Finish(totals[cell][col], accumulate, sums + col * col_stride + cell * kCellWidth);
    }
  }
}

void RunNeonOneColumn(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                      int32_t* sums, ptrdiff_t) {
  uint32x4_t totals[kLhsCells];
  std::fill_n(totals, kLhsCells, vdupq_n_u32(0));
  for (int d = 0; d < depth; d += 2, lhs += kPairBytes, rhs += 2) {
    const LeftCells left(lhs);
#pragma GCC unroll 3
    for (int cell = 0; cell < kLhsCells; ++cell) {
      totals[cell] = vmlal_n_u16(totals[cell], vget_low_u16(left.rows[cell]), rhs[0]);
      totals[cell] = vmlal_n_u16(totals[cell], vget_high_u16(left.rows[cell]), rhs[1]);
    }
  }
#pragma GCC unroll 3
  for (int cell = 0; cell < kLhsCells; ++cell) {
    Finish(totals[cell], accumulate, sums + cell * kCellWidth);
  }
}

// A width-major cell holds, for each of its four lines, the line's two levels side by side. Turning
// the right cell by t lines pairs left row i with column (i + t) mod 4, so that one 8 x 8 -> 16-bit
// multiply-add serves four rows and both levels: lane 2i + e of the sum for turn t holds row i's
// products with that column at level e. Each left cell runs down the depth on its own, so that its
// sums stay in registers.
void RunNeonRequantized(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                        int32_t* sums, ptrdiff_t col_stride) {
  for (int cell = 0; cell < kLhsCells; ++cell) {
    const uint8_t* left = lhs + cell * kCellBytes;
    const uint8_t* right = rhs;
    uint32x4_t totals[4];  // [turn], lane i: row i, column (i + turn) mod 4
    std::fill_n(totals, 4, vdupq_n_u32(0));
    for (int d = 0; d < depth;) {
      const int pairs = std::min(kExactPairs, (depth - d) / 2);
      uint16x8_t partial[4];
      std::fill_n(partial, 4, vdupq_n_u16(0));
      for (int pair = 0; pair < pairs; ++pair, left += kPairBytes, right += kCellBytes) {
        const uint8x8_t rows = vld1_u8(left);
        const uint8x8_t columns = vld1_u8(right);
        partial[0] = vmlal_u8(partial[0], rows, columns);
        partial[1] = vmlal_u8(partial[1], rows, vext_u8(columns, columns, 2));
        partial[2] = vmlal_u8(partial[2], rows, vext_u8(columns, columns, 4));
        partial[3] = vmlal_u8(partial[3], rows, vext_u8(columns, columns, 6));
      }
      totals[0] = vpadalq_u16(totals[0], partial[0]);
      totals[1] = vpadalq_u16(totals[1], partial[1]);
      totals[2] = vpadalq_u16(totals[2], partial[2]);
      totals[3] = vpadalq_u16(totals[3], partial[3]);
      d += 2 * pairs;
    }

    uint32_t turned[4][kCellWidth];
    for (int turn = 0; turn < 4; ++turn) vst1q_u32(turned[turn], totals[turn]);
    for (int col = 0; col < 4; ++col) {
      uint32_t column[kCellWidth];
      for (int i = 0; i < kCellWidth; ++i) column[i] = turned[(col - i) & 3][i];
      Finish(vld1q_u32(column), accumulate, sums + col * col_stride + cell * kCellWidth);
    }
  }
}

}  // namespace vennick

#endif
