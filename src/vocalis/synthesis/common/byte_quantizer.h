// Costs stored in one byte each, as multiples of 1 / scale.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace speech::fenra {

// value * scale, with halves rounded down and clamped to a byte. A scale of 0 counts as 1. The
// product is a float, as the stored tables were made: in double a product just above a half can
// round the other way.
inline uint8_t QuantizeToByte(float value, float scale) {
  const float scaled = scale != 0 ? value * scale : value;
  return base::SaturatingCast<uint8_t>(double{scaled} + 0.499);
}

// The value that the byte of `value` stands for.
inline float QuantizeRoundTrip(float value, float scale) {
  return QuantizeToByte(value, scale) / (scale != 0 ? scale : 1);
}

}  // namespace speech::fenra
