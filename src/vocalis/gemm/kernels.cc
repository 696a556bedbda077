// The generic-vector kernels, which become SSE2 instructions on x86-64.
#include "vocalis/gemm/kernels.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/bytes.h"
#include "vocalis/gemm/block_sizes.h"
#include "vocalis/gemm/neon_kernels.h"

namespace vennick {
namespace {

constexpr int kCellWidth = 4;
constexpr int kCellBytes = 2 * kCellWidth;
constexpr int kLhsCells = kKernelRows / kCellWidth;

using Bytes = uint8_t __attribute__((vector_size(16)));
using Halves = uint16_t __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));
using Longs = uint64_t __attribute__((vector_size(16)));

// Each word holds the two levels of one width, in its two halves.
template <CellOrder kOrder>
Words LoadCell(const uint8_t* cell) {
  const auto bytes = (Bytes)Longs{base::LoadLittleEndian<uint64_t>(cell), 0};
  const auto wide = (Halves)__builtin_shufflevector(bytes, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                    20, 5, 21, 6, 22, 7, 23);
  if (kOrder == CellOrder::kWidthMajor) return (Words)wide;
  const auto second = (Halves)__builtin_shufflevector((Words)wide, (Words)wide, 2, 3, 2, 3);
  return (Words)__builtin_shufflevector(wide, second, 0, 8, 1, 9, 2, 10, 3, 11);
}

// For each word, the sum of the products of its halves, which are bytes.
Words MultiplyPairs(Words a, Words b) {
#ifdef __SSE2__
  return (Words)_mm_madd_epi16((__m128i)a, (__m128i)b);
#else
  const auto products = (Words)((Halves)a * (Halves)b);
  return (products & 0xFFFF) + (products >> 16);
#endif
}

template <int kCols, CellOrder kOrder>
void RunGenericVectors(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                       int32_t* sums, ptrdiff_t col_stride) {
  Words totals[kLhsCells][kCols] = {};
  for (int d = 0; d < depth; d += 2, lhs += kLhsCells * kCellBytes, rhs += 2 * kCols) {
    const Words columns =
        kCols == 1 ? Words{rhs[0] | uint32_t{rhs[1]} << 16} : LoadCell<kOrder>(rhs);
#pragma GCC unroll 3
    for (int cell = 0; cell < kLhsCells; ++cell) {
      const Words rows = LoadCell<kOrder>(lhs + cell * kCellBytes);
#pragma GCC unroll 4
      for (int col = 0; col < kCols; ++col) {
        totals[cell][col] += MultiplyPairs(rows, Words{} + columns[col]);
      }
    }
  }
#pragma GCC unroll 12
  for (int i = 0; i < kLhsCells * kCols; ++i) {
    const int cell = i % kLhsCells;
    const int col = i / kLhsCells;
    int32_t* target = sums + col * col_stride + cell * kCellWidth;
    const Words earlier = accumulate ? base::LoadLittleEndian<Words>(target) : Words{};
    base::StoreLittleEndian(earlier + totals[cell][col], target);
  }
}

#ifdef __ARM_NEON
constexpr KernelFunction* kNeonOneColumn = RunNeonOneColumn;
constexpr KernelFunction* kNeonFourColumns = RunNeonFourColumns;
constexpr KernelFunction* kNeonRequantized = RunNeonRequantized;
#else
constexpr KernelFunction* kNeonOneColumn = nullptr;
constexpr KernelFunction* kNeonFourColumns = nullptr;
constexpr KernelFunction* kNeonRequantized = nullptr;
#endif

// The NEON form where the target has one, else the generic-vector form of the same format.
template <int kCols, CellOrder kOrder>
void RunFastestForm(KernelFunction* neon, int32_t* dst, int dst_col_stride, const uint8_t* lhs,
                    const uint8_t* rhs, int start_depth, int run_depth) {
  KernelFunction* const kernel = neon ? neon : RunGenericVectors<kCols, kOrder>;
  kernel(lhs, rhs, run_depth, /*accumulate=*/start_depth != 0, dst, dst_col_stride);
}

}  // namespace

KernelForms NEON_32_Kernel12x4Depth2::Forms() {
  return {RunGenericVectors<4, CellOrder::kDepthMajor>, kNeonFourColumns};
}

void NEON_32_Kernel12x4Depth2::Run(int32_t* dst, int, int dst_col_stride, const uint8_t* lhs,
                                   const uint8_t* rhs, int start_depth, int run_depth) const {
  RunFastestForm<4, CellOrder::kDepthMajor>(kNeonFourColumns, dst, dst_col_stride, lhs, rhs,
                                            start_depth, run_depth);
}

KernelForms NEON_32_Kernel12x4Depth2Assuming12BitProducts::Forms() {
  return {RunGenericVectors<4, CellOrder::kWidthMajor>, kNeonRequantized};
}

void NEON_32_Kernel12x4Depth2Assuming12BitProducts::Run(int32_t* dst, int, int dst_col_stride,
                                                        const uint8_t* lhs, const uint8_t* rhs,
                                                        int start_depth, int run_depth) const {
  RunFastestForm<4, CellOrder::kWidthMajor>(kNeonRequantized, dst, dst_col_stride, lhs, rhs,
                                            start_depth, run_depth);
}

template <int N>
KernelForms NEONKernel4Nx1Depth2<N>::Forms() {
  static_assert(N == kLhsCells, "the forms take runs of 12 rows");
  return {RunGenericVectors<1, CellOrder::kDepthMajor>, kNeonOneColumn};
}

template <int N>
void NEONKernel4Nx1Depth2<N>::Run(int32_t* dst, int, int, const uint8_t* lhs, const uint8_t* rhs,
                                  int start_depth, int run_depth) const {
  RunFastestForm<1, CellOrder::kDepthMajor>(kNeonOneColumn, dst, /*dst_col_stride=*/0, lhs, rhs,
                                            start_depth, run_depth);
}

template class NEONKernel4Nx1Depth2<3>;

}  // namespace vennick
