// Bit vectors as the bit templates keep them: bit k in word k / 32 at position k % 32, least
// significant first, with the unused bits of the last word 0.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vbf/feature.h"

namespace pictor {

// The words that hold `bits` bits.
constexpr int64_t vfh_wordsFor(int64_t bits) { return (bits + 31) / 32; }

// The number of bits in which the first `words` words differ.
inline int32_t vfh_differingBits(const uint32_t* a, const uint32_t* b, int64_t words) {
  int32_t count = 0;
  for (int64_t i = 0; i < words; ++i) count += vbf_popcount(a[i] ^ b[i]);
  return count;
}

// (n - d) / n for n bits, d counting differences over the ceil(n / 32) whole words, so that set
// bits past n in the last word count too. Over no bits there is no evidence of likeness: 0.
inline float vfh_hammingSim(const uint32_t* a, const uint32_t* b, int32_t bits) {
  if (bits <= 0) return 0;
  const int32_t differing = vfh_differingBits(a, b, vfh_wordsFor(bits));
  return static_cast<float>(bits - differing) / static_cast<float>(bits);
}

}  // namespace pictor
