// Costs stored in one byte each, as multiples of 1 / scale.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace speech::fenra {

// value * scale, with halves rounded down and clamped to a byte. A scale of 0 counts as 1. The
// product is formed in double: as a float, a product just above a half can round down to it, and
// 0.4501 at the tables' scale of 10 would give 4 in place of 5.
inline uint8_t QuantizeToByte(float value, float scale) {
  const double scaled = scale != 0 ? double{value} * scale : value;
  return base::SaturatingCast<uint8_t>(scaled + 0.499);
}

// The value that the byte of `value` stands for.
inline float QuantizeRoundTrip(float value, float scale) {
  return QuantizeToByte(value, scale) / (scale != 0 ? scale : 1);
}

}  // namespace speech::fenra
