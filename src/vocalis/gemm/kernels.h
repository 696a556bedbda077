// The innermost step of the product: one packed run of 12 rows times one of 4 columns, or of 1,
// and the choice of kernel, with the packing that it reads, for a product.
#pragma once

#include "vocalis/gemm/bit_depth_params.h"
#include "vocalis/gemm/block_sizes.h"
#include "vocalis/gemm/packing.h"

namespace vennick {

// How a kernel wants one side packed: runs of `kCells` cells side by side, each cell `kWidth`
// widths by `kDepth` levels in `kOrder`.
template <int kWidth_, int kDepth_, CellOrder kOrder_>
struct CellFormat {
  static constexpr int kWidth = kWidth_;
  static constexpr int kDepth = kDepth_;
  static constexpr CellOrder kOrder = kOrder_;
};

template <typename Cell_, int kCells_>
struct KernelSideFormat {
  using Cell = Cell_;
  static constexpr int kCells = kCells_;
  static constexpr int kWidth = Cell::kWidth * kCells;
};

template <typename Lhs_, typename Rhs_>
struct KernelFormat {
  using Lhs = Lhs_;
  using Rhs = Rhs_;
  static constexpr int kRows = Lhs::kWidth;
  static constexpr int kCols = Rhs::kWidth;
};

// One form of a kernel: stores the sums of `depth` levels in columns of 12 that are `col_stride`
// apart, or, with `accumulate`, adds them to what is there.
using KernelFunction = void(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                            int32_t* sums, ptrdiff_t col_stride);

// The forms of one kernel, which give the same sums: the form in the compiler's generic vectors,
// which every target has, and the form in NEON instructions, where the target has those (else
// null). A kernel runs its NEON form where there is one.
struct KernelForms {
  KernelFunction* generic_vectors;
  KernelFunction* neon;
};

// Multiplies one packed run of 12 rows by one packed run of the right side over `run_depth` levels,
// an even number, into a patch of int32 sums: entry (i, j) of the patch is at
// dst + i + j * dst_col_stride, so the row stride is always 1 and is not read. With `start_depth` 0
// the sums are stored, with any other value added to what the patch holds. A kernel holds no state.
class KernelBase {
 public:
  virtual ~KernelBase() = default;

  // The kernel's name text, which nothing in the library prints; the generic-vector form that
  // stands in for the NEON one shares it.
  virtual const char* Name() const = 0;

  virtual void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
                   const uint8_t* rhs, int start_depth, int run_depth) const = 0;
};

// 12 x 4 over depth-major cells of 8-bit values.
class NEON_32_Kernel12x4Depth2 : public KernelBase {
 public:
  using Format = KernelFormat<KernelSideFormat<CellFormat<4, 2, CellOrder::kDepthMajor>, 3>,
                              KernelSideFormat<CellFormat<4, 2, CellOrder::kDepthMajor>, 1>>;
  static KernelForms Forms();

  const char* Name() const override { return "NEON, 12x4, depth 2"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

// 12 x 4 over width-major cells whose values are at most 127 (left) and 31 (right), so that each
// product fits in 12 bits.
class NEON_32_Kernel12x4Depth2Assuming12BitProducts : public KernelBase {
 public:
  using Format = KernelFormat<KernelSideFormat<CellFormat<4, 2, CellOrder::kWidthMajor>, 3>,
                              KernelSideFormat<CellFormat<4, 2, CellOrder::kWidthMajor>, 1>>;
  static KernelForms Forms();

  const char* Name() const override { return "NEON, 12x4, depth 2, assuming 12-bit products"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

// 4N x 1 over depth-major cells of 8-bit values, with N cells of 4 rows; the column stride is not
// read either. Runs are 12 rows, so only N = 3 is built.
template <int N>
class NEONKernel4Nx1Depth2 : public KernelBase {
 public:
  using Format = KernelFormat<KernelSideFormat<CellFormat<4, 2, CellOrder::kDepthMajor>, N>,
                              KernelSideFormat<CellFormat<1, 2, CellOrder::kDepthMajor>, 1>>;
  static KernelForms Forms();

  const char* Name() const override { return "NEON intrinsics, 4Nx1, depth 2"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

extern template class NEONKernel4Nx1Depth2<3>;

// What a kernel is for: any result, or one of a single column.
enum class KernelFamily {
  kGeneral = 0,       // The 12 x 4 formats.
  kSingleColumn = 1,  // The 12 x 1 format.
};

// The kernel of a family for packed values whose products have at most `kProductBits` bits, the
// sum of the two operands' bit depths. A family and a size without a kernel do not compile.
template <KernelFamily kFamily, int kProductBits>
struct DefaultKernelImpl;

template <>
struct DefaultKernelImpl<KernelFamily::kGeneral, 16> : NEON_32_Kernel12x4Depth2 {};

template <>
struct DefaultKernelImpl<KernelFamily::kGeneral, 12>
    : NEON_32_Kernel12x4Depth2Assuming12BitProducts {};

// Its 16-bit by 16-bit multiplies serve any product of at most 16 bits.
template <int kProductBits>
struct DefaultKernelImpl<KernelFamily::kSingleColumn, kProductBits> : NEONKernel4Nx1Depth2<3> {
  static_assert(kProductBits >= 12 && kProductBits <= 16, "no single-column kernel for this");
};

template <KernelFamily kFamily, typename BitDepthParams>
struct DefaultKernel
    : DefaultKernelImpl<kFamily, BitDepthParams::kLhsBits + BitDepthParams::kRhsBits> {};

// A kernel together with the packing of its format and bit depths, which is how the driver runs
// it.
struct KernelChoice {
  using Packer = void(const SideView& source, const PackedBlock& block);

  const KernelBase& kernel;
  int kernel_cols;
  bool requantizes;
  Packer* pack_lhs;
  Packer* pack_rhs;
};

// `DefaultKernel` of the family and bit depths, with packs made for its format.
template <KernelFamily kFamily, typename BitDepthParams>
const KernelChoice& KernelChoiceOf() {
  using Kernel = DefaultKernel<kFamily, BitDepthParams>;
  using Format = typename Kernel::Format;
  using Lhs = typename Format::Lhs;
  using Rhs = typename Format::Rhs;
  // What the packing lays out: cells of two levels, as wide as the run up to 4.
  static_assert(Format::kRows == kKernelRows, "the driver's runs are 12 rows");
  static_assert(Lhs::Cell::kDepth == 2 && Rhs::Cell::kDepth == 2, "cells are two levels deep");
  static_assert(Lhs::Cell::kWidth == 4 && Rhs::Cell::kWidth == std::min(Rhs::kWidth, 4),
                "cells are 4 wide, or as wide as a narrower run");
  static const Kernel kernel;
  static const KernelChoice choice = {
      kernel, Format::kCols, kRequantizes<BitDepthParams>,
      PackSideBlock<Lhs::kWidth, Lhs::Cell::kOrder, MaxOfBits(BitDepthParams::kLhsBits)>,
      PackSideBlock<Rhs::kWidth, Rhs::Cell::kOrder, MaxOfBits(BitDepthParams::kRhsBits)>};
  return choice;
}

}  // namespace vennick
