// The product of two matrices of unsigned bytes, with an offset added to every element of each:
//
//   acc(i, j) = sum over l of (A(i, l) + a_offset) * (B(l, j) + b_offset)     modulo 2^32
//
// A is m x k, B is k x n and C is m x n. Each is column-major, or row-major when its `transpose`
// flag is set, and `ld` is the distance between its columns or rows. Nothing is checked. Any thread
// may call; calls run one after the other. libvocalis exports these functions.
#pragma once

#include <cstdint>

namespace vennick::eight_bit_int_gemm {

enum class BitDepthSetting : int {
  L8R8 = 0,  // Exact.
  L7R5 = 1,  // Large products round A to 7 bits and B to 5.
};

// C = (acc + c_offset) * c_multiplier / 2^c_shift, rounded and clamped to a byte. The shift is 0 to
// 31. With k = 0, C stays as it is.
void EightBitIntGemm(bool transpose_a, bool transpose_b, bool transpose_c, int m, int n, int k,
                     const uint8_t* a, int a_offset, int lda, const uint8_t* b, int b_offset,
                     int ldb, uint8_t* c, int c_offset, int c_multiplier, int c_shift, int ldc,
                     BitDepthSetting bit_depth);

// C = acc * c_scale.
void EightBitIntGemm(bool transpose_a, bool transpose_b, bool transpose_c, int m, int n, int k,
                     const uint8_t* a, int a_offset, int lda, const uint8_t* b, int b_offset,
                     int ldb, float* c, float c_scale, int ldc, BitDepthSetting bit_depth);

// The most threads that one product may use; 0, the default, means one for each processor.
void SetMaxNumThreads(int limit);

// Ends the worker threads, frees the scratch memory and forgets the thread limit.
void FreePersistentResources();

}  // namespace vennick::eight_bit_int_gemm
