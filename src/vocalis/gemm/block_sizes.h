// How a product is cut into blocks that fit the second-level cache, and those into slices that fit
// the first.
#pragma once

namespace vennick {

// A kernel computes this many rows at once, and depth is packed this many levels at a time.
inline constexpr int kKernelRows = 12;
inline constexpr int kRegisterDepth = 16;

constexpr int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }
constexpr int RoundUp(int value, int multiple) { return CeilDiv(value, multiple) * multiple; }

// Each is a multiple of what a kernel takes at once. A block has the whole depth.
struct BlockSizes {
  int l1_rows;
  int l1_cols;
  int l1_depth;
  int l2_rows;
  int l2_cols;
  int l2_depth;
};

// All sizes must be positive; `kernel_cols` is 4 or 1.
BlockSizes ComputeBlockSizes(int rows, int cols, int depth, int kernel_cols);

}  // namespace vennick
