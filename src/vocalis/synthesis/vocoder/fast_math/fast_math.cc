#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

// The mantissa bits of 2^(m / 128), and the factors 2^(k / 32768).
struct Exp2Tables {
  Exp2Tables() {
    for (int m = 0; m < 128; ++m) {
      mantissa[m] = base::BitCast<uint32_t>(static_cast<float>(std::exp2(m / 128.0))) & 0x7fffff;
    }
    for (int k = 0; k < 256; ++k) factor[k] = static_cast<float>(std::exp2(k / 32768.0));
  }
  uint32_t mantissa[128];
  float factor[256];
};

const Exp2Tables& Tables() {
  static const Exp2Tables tables;
  return tables;
}

// The cosine table's phase: 2^23 units per turn, of which the low 13 bits interpolate.
constexpr int kFractionBits = 13;
constexpr float kPhaseScale = static_cast<float>((1 << 23) / (2 * kPi));

}  // namespace

float FastExp2(float x) {
  // Below -127 the sum below leaves [256, 512) and its bits would read as a wrong power; from 128
  // on the exponent field would be all ones, an infinity or a NaN, and beyond 129 a large x could
  // come out tiny. 0 and the largest float stand for what lies beyond. A NaN gives 0.
  if (!(x >= -127)) return 0;
  if (x >= 128) return std::numeric_limits<float>::max();
  // x + 383 lies in [256, 512), so its mantissa holds x + 127 with 15 fractional bits: the
  // exponent of the result in bits 15 to 22, then 7 and 8 bits of the fraction.
  const uint32_t bits = base::BitCast<uint32_t>(x + 383.0f);
  const Exp2Tables& tables = Tables();
  const uint32_t exponent = (bits >> 15) & 0xff;
  const float coarse = base::BitCast<float>(exponent << 23 | tables.mantissa[(bits >> 8) & 0x7f]);
  return coarse * tables.factor[bits & 0xff];
}

FastMathFunctions<float>::FastMathFunctions() : random_(kNoiseSeed) {
  for (int j = 0; j < kEntries; ++j) {
    value_[j] = static_cast<float>(std::cos(2 * kPi * j / kEntries));
    const float next = static_cast<float>(std::cos(2 * kPi * (j + 1) / kEntries));
    slope_[j] = (next - value_[j]) / (1 << kFractionBits);
  }
}

float FastMathFunctions<float>::Cos(float radians) const {
  const uint32_t i = static_cast<uint32_t>(base::SaturatingCast<int32_t>(radians * kPhaseScale));
  const uint32_t j = (i & ((kEntries - 1) << kFractionBits)) >> kFractionBits;
  const uint32_t f = i & ((1 << kFractionBits) - 1);
  return value_[j] + f * slope_[j];
}

float FastMathFunctions<float>::Exp(float x) const {
  if (x < -30) return 0;
  return FastExp2(x * 1.442695f);
}

}  // namespace speech::fenra
