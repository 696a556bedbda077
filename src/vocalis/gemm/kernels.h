// The innermost step of the product: one packed run of 12 rows times one of 4 columns, or of 1.
#pragma once

#include "vocalis/gemm/packing.h"

namespace vennick {

// A kernel together with the packing that it expects.
struct KernelFormat {
  // Stores the sums of `depth` levels, an even number, in columns of 12 that are `col_stride`
  // apart; or, with `accumulate`, adds them to what is there.
  using Kernel = void(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                      int32_t* sums, ptrdiff_t col_stride);
  using Packer = void(const SideView& source, const PackedBlock& block);

  // The kernel's name text, which nothing in the library prints; the generic-vector form that
  // stands in for the NEON one shares it.
  const char* Name() const { return name_text; }

  const char* name_text;
  int kernel_cols;
  bool requantizes;
  Packer* pack_lhs;
  Packer* pack_rhs;
  Kernel* run;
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
