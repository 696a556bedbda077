// How many bits of each operand a product uses. Packing rounds an operand of fewer than 8 bits to
// that range, and the kernel may then rely on smaller products; unpacking scales the sums back.
#pragma once

namespace vennick {

// Both operands with all their 8 bits: the product is exact.
struct DefaultL8R8BitDepthParams {
  static constexpr int kLhsBits = 8;
  static constexpr int kRhsBits = 8;
};

// The left operand rounded to 7 bits and the right one to 5, so that each product of two packed
// values fits in 12 bits.
struct DefaultL7R5BitDepthParams {
  static constexpr int kLhsBits = 7;
  static constexpr int kRhsBits = 5;
};

// The largest packed value of an operand of `bits` bits.
constexpr int MaxOfBits(int bits) { return (1 << bits) - 1; }

template <typename BitDepthParams>
inline constexpr bool kRequantizes = BitDepthParams::kLhsBits < 8 || BitDepthParams::kRhsBits < 8;

}  // namespace vennick
