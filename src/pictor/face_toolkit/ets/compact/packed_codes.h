// Signed integers of 2 to 16 bits, packed into 16-bit words from the lowest bit up, so that a code
// may straddle two words. Codes are read back "aligned": shifted to the top of an int16.
#pragma once

#include <cstdint>

namespace pictor {

inline constexpr int32_t ets_kMinCodeBits = 2;
inline constexpr int32_t ets_kMaxCodeBits = 16;

constexpr bool ets_isValidCodeWidth(int32_t bits) {
  return bits >= ets_kMinCodeBits && bits <= ets_kMaxCodeBits;
}

// The words that hold `count` codes, the last of them never full.
constexpr int64_t ets_packedWordCount(int32_t count, int32_t bits) {
  return int64_t{count} * bits / 16 + 1;
}

// Adds the low bits of `code` at `index`, where the words must still be zero.
void ets_packCode(int16_t* words, int32_t bits, int32_t index, int32_t code);

// Writes `count` aligned codes from index `first` on, which must be a multiple of 16. Reads no word
// beyond the last code's.
void ets_unpackAligned(const int16_t* words, int32_t bits, int32_t first, int32_t count,
                       int16_t* aligned);

}  // namespace pictor
