// The kernels in NEON instructions, for targets that have them. Each takes the packing and gives
// the sums of the generic-vector kernel of its format (kernels.h), which stands in for it
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vennick {

#ifdef __ARM_NEON
// 12 x 4 over depth-major cells of 8-bit values.
void RunNeonFourColumns(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                        int32_t* sums, ptrdiff_t col_stride);

// 12 x 4 over width-major cells whose values are at most 127 (left) and 31 (right).
void RunNeonRequantized(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                        int32_t* sums, ptrdiff_t col_stride);

// 12 x 1 over depth-major cells of 8-bit values; the column stride is not used.
void RunNeonOneColumn(const uint8_t* lhs, const uint8_t* rhs, int depth, bool accumulate,
                      int32_t* sums, ptrdiff_t col_stride);
#endif

}  // namespace vennick
