// The innermost step of the product: one packed run of 12 rows times one of 4 columns, or of 1.
#pragma once

#include "vocalis/gemm/packing.h"

namespace vennick {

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
class NEON_32_Kernel12x4Depth2 final : public KernelBase {
 public:
  const char* Name() const override { return "NEON, 12x4, depth 2"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

// 12 x 4 over width-major cells whose values are at most 127 (left) and 31 (right), so that each
// product fits in 12 bits.
class NEON_32_Kernel12x4Depth2Assuming12BitProducts final : public KernelBase {
 public:
  const char* Name() const override { return "NEON, 12x4, depth 2, assuming 12-bit products"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

// 4N x 1 over depth-major cells of 8-bit values, with N = 3 cells of 4 rows; the column stride is
// not read either.
class NEONKernel4Nx1Depth2 final : public KernelBase {
 public:
  const char* Name() const override { return "NEON intrinsics, 4Nx1, depth 2"; }
  void Run(int32_t* dst, int dst_row_stride, int dst_col_stride, const uint8_t* lhs,
           const uint8_t* rhs, int start_depth, int run_depth) const override;
};

// A kernel together with the packing that it expects.
struct KernelFormat {
  // One form of a kernel: stores the sums of `depth` levels in columns of 12 that are
  // `col_stride` apart, or, with `accumulate`, adds them to what is there.
  using Kernel = void(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                      int32_t* sums, ptrdiff_t col_stride);
  using Packer = void(const SideView& source, const PackedBlock& block);

  const KernelBase& kernel;
  int kernel_cols;
  bool requantizes;
  Packer* pack_lhs;
  Packer* pack_rhs;
};

extern const KernelFormat kOneColumnFormat;
extern const KernelFormat kFourColumnFormat;
extern const KernelFormat kRequantizedFormat;  // 7 bits times 5.

// The kernels of one format, which give the same sums: the form in the compiler's generic vectors,
// which every target has, and the form in NEON instructions, where the target has those (else
// null). The format runs the NEON form where there is one.
struct KernelForms {
  KernelFormat::Kernel* generic_vectors;
  KernelFormat::Kernel* neon;
};
KernelForms FormsOf(const KernelFormat& format);

}  // namespace vennick
