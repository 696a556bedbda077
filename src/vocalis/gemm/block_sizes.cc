#include "vocalis/gemm/block_sizes.h"

#include <algorithm>

namespace vennick {
namespace {

constexpr int kL2Bytes = 384 * 1024;
constexpr int kL1Bytes = 16 * 1024;
constexpr float kL2ShareOfRhs = 0.75f;
constexpr int kSumBytes = 4;

// The size of the fewest equal parts that are no larger than the limit, rounded up.
int EvenPart(int whole, int limit, int multiple) {
  return RoundUp(CeilDiv(whole, CeilDiv(whole, std::max(limit, 1))), multiple);
}

}  // namespace

BlockSizes ComputeBlockSizes(int rows, int cols, int depth, int kernel_cols) {
  BlockSizes sizes;
  sizes.l2_depth = RoundUp(depth, kRegisterDepth);
  sizes.l2_cols = EvenPart(cols, kL2Bytes / sizes.l2_depth * kL2ShareOfRhs, kernel_cols);
  const int row_of_sums = kSumBytes * sizes.l2_cols;
  const int left_for_rows = kL2Bytes - sizes.l2_cols * sizes.l2_depth;
  sizes.l2_rows = EvenPart(rows, left_for_rows / (sizes.l2_depth + row_of_sums), kKernelRows);

  // One kernel run holds its two operands and its sums.
  const int deepest_run =
      (kL1Bytes - kSumBytes * kKernelRows * kernel_cols) / (kKernelRows + kernel_cols);
  sizes.l1_depth = EvenPart(sizes.l2_depth, deepest_run, kRegisterDepth);
  sizes.l1_rows = EvenPart(sizes.l2_rows, kL1Bytes / (sizes.l1_depth + row_of_sums), kKernelRows);
  sizes.l1_cols = sizes.l2_cols;
  return sizes;
}

}  // namespace vennick
