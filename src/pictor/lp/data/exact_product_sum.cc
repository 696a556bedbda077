#include "pictor/lp/data/exact_product_sum.h"

#include <cmath>

namespace optimization::trelp {
namespace {

constexpr int kMantissaBits = 53;
constexpr uint64_t kLow32 = 0xffffffffu;
constexpr int64_t kLimbBase = int64_t{1} << 32;

// |x| as an odd integer times 2^exponent; x finite and not 0.
struct Factor {
  uint32_t chunks[2];
  int exponent;
};

Factor FactorOf(double x) {
  int exponent = 0;
  const double fraction = std::frexp(std::abs(x), &exponent);
  // The fraction's 53 bits as an integer: exact, since frexp keeps every bit of a subnormal too.
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
  exponent -= kMantissaBits;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  return {{static_cast<uint32_t>(mantissa & kLow32), static_cast<uint32_t>(mantissa >> 32)},
          exponent};
}

// out[0 .. x_count + y_count) = x times y, digits of 32 bits, least first.
void MultiplyChunks(const uint32_t* x, int x_count, const uint32_t* y, int y_count, uint32_t* out) {
  for (int i = 0; i < x_count + y_count; ++i) out[i] = 0;
  for (int i = 0; i < x_count; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < y_count; ++j) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
      const uint64_t t = uint64_t{x[i]} * y[j] + out[i + j] + carry;
      out[i + j] = static_cast<uint32_t>(t & kLow32);
      carry = t >> 32;
    }
    out[i + y_count] = static_cast<uint32_t>(carry);
  }
}

}  // namespace

ExactProductSum::ExactProductSum() { Clear(); }

void ExactProductSum::Clear() {
  limbs_.fill(0);
  additions_ = 0;
  decided_ = true;
}

void ExactProductSum::AddProduct(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) {
    decided_ = false;
    return;
  }
  if (a == 0.0 || b == 0.0) return;
  const Factor fa = FactorOf(a), fb = FactorOf(b);
  uint32_t product[4];
  MultiplyChunks(fa.chunks, 2, fb.chunks, 2, product);
  AddMagnitude(product, 4, fa.exponent + fb.exponent, (a < 0.0) != (b < 0.0));
}

void ExactProductSum::AddProduct(double a, double b, double c) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) {
    decided_ = false;
    return;
  }
  if (a == 0.0 || b == 0.0 || c == 0.0) return;
  const Factor fa = FactorOf(a), fb = FactorOf(b), fc = FactorOf(c);
  uint32_t two[4];
  MultiplyChunks(fa.chunks, 2, fb.chunks, 2, two);
  uint32_t three[6];
  MultiplyChunks(two, 4, fc.chunks, 2, three);
  AddMagnitude(three, 6, fa.exponent + fb.exponent + fc.exponent,
               ((a < 0.0) != (b < 0.0)) != (c < 0.0));
}

void ExactProductSum::AddMagnitude(const uint32_t* chunks, int count, int exponent, bool negative) {
  while (count > 0 && chunks[count - 1] == 0) --count;
  if (count == 0) return;
  if (++additions_ >= kAdditionsBetweenCarries) TakeCarries();
  const int position = exponent - kLowestBit;
  const int limb = position / 32;
  const int shift = position % 32;
  const int64_t sign = negative ? -1 : 1;
  for (int k = 0; k < count; ++k) {
    const uint64_t shifted = uint64_t{chunks[k]} << shift;
    limbs_[limb + k] += sign * static_cast<int64_t>(shifted & kLow32);
    limbs_[limb + k + 1] += sign * static_cast<int64_t>(shifted >> 32);
  }
}

// Leaves every limb but the last in [0, 2^32), the last holding the sum's sign.
void ExactProductSum::TakeCarries() {
  for (int i = 0; i + 1 < kLimbs; ++i) {
    const int64_t value = limbs_[i];
    const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(value) & kLow32);
    limbs_[i] = low;
    limbs_[i + 1] += (value - low) / kLimbBase;
  }
  additions_ = 0;
}

int ExactProductSum::Sign() {
  if (!decided_) return 0;
  TakeCarries();
  if (limbs_[kLimbs - 1] != 0) return limbs_[kLimbs - 1] > 0 ? 1 : -1;
  for (int i = kLimbs - 2; i >= 0; --i) {
    if (limbs_[i] != 0) return 1;
  }
  return 0;
}

}  // namespace optimization::trelp
