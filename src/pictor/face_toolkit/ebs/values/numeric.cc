#include "pictor/face_toolkit/ebs/values/numeric.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

constexpr uint32_t kRandomModulus = 2147483647;
constexpr uint64_t kRandomMultiplier = 16807;

template <class Sum, class T>
Sum sumOfProducts(const T* left, const T* right, int32_t count) {
  Sum sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += static_cast<Sum>(left[i] * right[i]);
  return sum;
}

}  // namespace

int32_t ebs_dotProduct(const int8_t* left, const int8_t* right, int32_t count) {
  return static_cast<int32_t>(sumOfProducts<uint32_t>(left, right, count));
}

int32_t ebs_dotProduct(const int16_t* left, const int16_t* right, int32_t count) {
  return static_cast<int32_t>(sumOfProducts<uint32_t>(left, right, count));
}

float ebs_dotProduct(const float* left, const float* right, int32_t count) {
  return sumOfProducts<float>(left, right, count);
}

double ebs_dotProduct(const double* left, const double* right, int32_t count) {
  return sumOfProducts<double>(left, right, count);
}

uint32_t ebs_random(uint32_t state) {
  return static_cast<uint32_t>(std::clamp(state, 1u, kRandomModulus - 1) * kRandomMultiplier %
                               kRandomModulus);
}

double ebs_randomDouble(double previous) {
  // Only values in [0, 1] are states. Anything else, or NaN, would make the conversion to an
  // unsigned state undefined, so it takes the nearest limit (NaN gives 0) and the step clamps it.
  const auto state = base::SaturatingCast<uint32_t>(std::floor(previous * kRandomModulus + 0.5));
  return static_cast<double>(ebs_random(state)) / kRandomModulus;
}

int32_t ebs_safeLog2(int32_t width) {
  constexpr const char* kSafeLog2 = "int32 ebs_safeLog2( int32 widthA )";
  if (width <= 0) throw ert_RangeError("%s: widthA = %i <= 0", kSafeLog2, width);
  if ((width & (width - 1)) != 0) {
    throw ert_RangeError("%s: widthA = %i is not power of 2", kSafeLog2, width);
  }
  return __builtin_ctz(static_cast<uint32_t>(width));
}

}  // namespace pictor
