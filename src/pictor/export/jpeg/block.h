// The 8 x 8 blocks that a JPEG is coded in, and their transform.
#pragma once

#include <array>
#include <cstdint>

namespace pictor::jpeg {

inline constexpr int kBlockSide = 8;
inline constexpr int kBlockSize = kBlockSide * kBlockSide;

// Luma has the first table of each kind, and the two chroma components share the second.
inline constexpr int kComponentCount = 3;
inline constexpr int kTableCount = 2;
constexpr int TableOf(int component) { return component == 0 ? 0 : 1; }

// Level-shifted samples, or coefficients, row by row.
struct alignas(16) Block : std::array<int16_t, kBlockSize> {};

// The positions in the order in which they are coded.
inline constexpr uint8_t kZigzag[kBlockSize] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Turns samples into 16 times their discrete cosine transform, in integer arithmetic.
void ForwardDct(Block* block);

// The number of significant bits, which is 0 for 0.
constexpr int BitCount(uint32_t value) { return value == 0 ? 0 : 32 - __builtin_clz(value); }

}  // namespace pictor::jpeg
