// The sequence of the C library's srand48 and lrand48, as a value. Each request keeps its own, so
// that concurrent requests cannot change each other's audio.
#pragma once

#include <cstdint>

namespace speech::fenra {

// The seed that makes the engine's noise the same from one utterance to the next.
inline constexpr int32_t kNoiseSeed = 814;

class Rand48 {
 public:
  explicit Rand48(int32_t seed = kNoiseSeed) { Seed(seed); }

  // As srand48.
  void Seed(int32_t seed) { state_ = uint64_t{static_cast<uint32_t>(seed)} << 16 | 0x330E; }

  // As lrand48: uniform in [0, 2^31).
  int32_t Next() {
    state_ = (state_ * 0x5DEECE66D + 0xB) & ((uint64_t{1} << 48) - 1);
    return static_cast<int32_t>(state_ >> 17);
  }

  // Uniform in [0, 1], from the top 15 bits of one draw.
  float RandomUnit() { return static_cast<float>(Next() >> 16) * (1.0f / 32767); }

  // Uniform in [-1, 1], likewise.
  float RandomSymmetric() { return (RandomUnit() - 0.5f) * 2; }

 private:
  uint64_t state_;
};

}  // namespace speech::fenra
