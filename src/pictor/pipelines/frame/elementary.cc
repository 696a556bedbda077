#include "pictor/pipelines/frame/elementary.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "base/numeric.h"

namespace pictor::pipelines {
namespace {

constexpr int kExponentBias = 127;
constexpr int kMantissaBits = 23;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Highest power first.
using Coefficients = std::initializer_list<float>;

float Horner(float x, Coefficients coefficients) {
  const float* next = coefficients.begin();
  float sum = *next++;
  while (next != coefficients.end()) sum = sum * x + *next++;
  return sum;
}

// Writes a positive x as (1 + z) * 2^e with 1 + z in [0.75, 1.5), and sums the series in z.
float LogBySeries(float x, Coefficients even, Coefficients odd) {
  const uint32_t bits = base::BitCast<uint32_t>(x);
  const uint32_t mantissa = bits & ((1u << kMantissaBits) - 1);
  const int reduced_exponent = kExponentBias - static_cast<int>(mantissa >> (kMantissaBits - 1));
  const int e = static_cast<int>(bits >> kMantissaBits) - reduced_exponent;
  const float z = base::BitCast<float>(reduced_exponent << kMantissaBits | mantissa) - 1.0f;
  const float z2 = z * z;
  return static_cast<float>(e) * kLn2 + (z2 * Horner(z2, even) + z * Horner(z2, odd));
}

float FastLog(float x) {
  return LogBySeries(x, {-0.16252962f, -0.2511026f, -0.49997515f},
                     {0.076403186f, 0.20625219f, 0.33320466f, 1.0f});
}

// The exponent is compared before the bias is added: k saturates at the int limits, and adding
// the bias to the upper one would wrap and turn e^x for a huge x into 0 rather than infinity.
float TimesPowerOfTwo(float value, float k) {
  const int exponent = base::SaturatingCast<int32_t>(k);
  if (exponent <= -kExponentBias) return 0.0f;
  if (exponent > kExponentBias) return kInfinity;
  return value * base::BitCast<float>((exponent + kExponentBias) << kMantissaBits);
}

}  // namespace

float Log(float x) {
  if (x <= 0.0f) return x == 0.0f ? -kInfinity : std::numeric_limits<float>::quiet_NaN();
  return LogBySeries(x, {-0.117939234f, -0.16862005f, -0.24991211f, -0.5000011f},
                     {0.051119763f, 0.14971994f, 0.19980668f, 0.33333436f, 1.0f});
}

float Exp(float x) {
  // ln 2 in two pieces, the first short enough for its product with k to be exact.
  constexpr float kLn2High = 0.69314575f;
  constexpr float kLn2Low = 1.4286068e-6f;
  constexpr float kInverseLn2 = 1.442695f;
  const float k = std::floor(x * kInverseLn2);
  const float r = (x - k * kLn2High) - k * kLn2Low;
  const float r2 = r * r;
  const float even = Horner(r2, {0.0011915683f, 0.04160188f, 0.499999f, 1.0f});
  const float odd = Horner(r2, {0.00031965933f, 0.008489886f, 0.16667984f, 1.0f});
  return TimesPowerOfTwo(even + r * odd, k);
}

float Pow(float x, float y) { return Exp(y * Log(x)); }

float FastScaledExp(float k, float r) {
  const float r2 = r * r;
  const float even = r2 * Horner(r2, {0.03668965f, 0.49970514f});
  const float odd = r * Horner(r2, {0.0131435f, 0.1687389f, 1.0f});
  return TimesPowerOfTwo((even + odd) + 1.0f, k);
}

float FastPow(float x, float y, float y_over_ln2) {
  if (x == 0.0f) return 0.0f;
  const float log = FastLog(x);
  const float k = std::floor(log * y_over_ln2);
  return FastScaledExp(k, log * y - k * kLn2);
}

float PositiveAngle(float x, float y) {
  const float angle = std::atan2(y, x);
  return angle < 0.0f ? angle + kTwoPi : angle;
}

}  // namespace pictor::pipelines
