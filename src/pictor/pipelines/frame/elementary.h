// The polynomial logarithms and exponentials of the pipelines. Results are truncated to bytes
// further on, so the C library's functions would change pixels: constants and order of operations
// are fixed.
#pragma once

namespace pictor::pipelines {

inline constexpr float kLn2 = 0.6931472f;
inline constexpr float kTwoPi = 6.2831855f;

// Limits `value` to [low, high]; not-a-number gives `low`.
constexpr float Clamp(float value, float low, float high) {
  const float capped = value > high ? high : value;
  return capped > low ? capped : low;
}

// The natural logarithm, good to a few units in the last place. 0 gives minus infinity and a
// negative number not-a-number.
float Log(float x);

// e^x, good to a few units in the last place; 0 and infinity beyond the normal floats.
float Exp(float x);

// x^y as Exp(y * Log(x)).
float Pow(float x, float y);

// 2^k * e^r for a whole number k and r in [0, ln 2], good to about five digits.
float FastScaledExp(float k, float r);

// x^y for x >= 0, good to about five digits. `y_over_ln2` is that quotient, rounded once.
float FastPow(float x, float y, float y_over_ln2);

// The angle of the vector (x, y) in radians, from 0 to 2 pi.
float PositiveAngle(float x, float y);

}  // namespace pictor::pipelines
