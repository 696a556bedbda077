#include "vocalis/grammar/compact/half_float.h"

#include <cstring>

namespace speech {
namespace {

uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A float's exponent is biased by 127, a half's by 15.
constexpr uint32_t kBiasDifference = 112;

}  // namespace

uint16_t FloatToHalf(float value) {
  const uint32_t bits = BitsOf(value);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  const uint32_t top_mantissa = (bits & 0x7FFFFF) >> 13;
  if (exponent == 0) return static_cast<uint16_t>(sign);
  if (exponent <= kBiasDifference) {  // A half subnormal, or zero.
    const uint32_t shift = kBiasDifference + 1 - exponent;
    const uint32_t magnitude = shift >= 32 ? 0 : (top_mantissa | 0x400) >> shift;
    return static_cast<uint16_t>(sign | magnitude);
  }
  if (exponent <= 142) {
    return static_cast<uint16_t>(sign | ((exponent - kBiasDifference) << 10) | top_mantissa);
  }
  if (exponent < 255) return static_cast<uint16_t>(sign | 0x7C00);
  return static_cast<uint16_t>(sign | 0x7C00 | top_mantissa);
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
  const uint32_t exponent = (half >> 10) & 0x1F;
  uint32_t mantissa = half & 0x3FF;
  if (exponent == 31) return FloatOf(sign | 0x7F800000 | (mantissa << 13));
  if (exponent > 0) return FloatOf(sign | ((exponent + kBiasDifference) << 23) | (mantissa << 13));
  if (mantissa == 0) return FloatOf(sign);
  // A subnormal half is a normal float: shift the mantissa up to its leading bit.
  mantissa <<= 13;
  uint32_t float_exponent = kBiasDifference + 1;
  while (!(mantissa & 0x800000)) {
    mantissa <<= 1;
    --float_exponent;
  }
  return FloatOf(sign | (float_exponent << 23) | (mantissa & 0x7FFFFF));
}

}  // namespace speech
