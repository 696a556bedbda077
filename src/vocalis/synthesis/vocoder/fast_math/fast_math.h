// Table-driven cosine, sine and exponentials, and the uniform noise of the harmonic vocoder.
#pragma once

#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {

// 2^x for -127 <= x < 128, with x truncated to 15 fractional bits, from two table look-ups.
// Below, 0; above, the largest float.
float FastExp2(float x);

template <typename T>
class FastMathFunctions;

template <>
class FastMathFunctions<float> {
 public:
  // Seeds the noise: every object built alike gives the same sequence.
  FastMathFunctions();

  // Interpolated in 1024 segments, for radians of any sign.
  float Cos(float radians) const;
  float Sin(float radians) const { return Cos(radians - 1.5707964f); }

  // 0 below -30.
  float Exp(float x) const;

  // Uniform in [-1, 1].
  float UniformRandom() { return random_.RandomSymmetric(); }

 private:
  static constexpr int kEntries = 1024;
  float value_[kEntries];
  float slope_[kEntries];
  Rand48 random_;
};

}  // namespace speech::fenra
