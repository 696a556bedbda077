#include "pictor/lp/data/exact_product_sum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace optimization::trelp {
namespace {

constexpr uint64_t kLow32 = 0xffffffffu;
constexpr int64_t kLimbBase = int64_t{1} << 32;

// |x| as an odd integer times 2^exponent; x finite and not 0.
struct Factor {
  uint32_t chunks[2];
  int exponent;
};

Factor FactorOf(double x) {
  // The bits of the double: a biased exponent of 0 is a subnormal, 2^-1074 times its fraction.
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const int zeros = __builtin_ctzll(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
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

ExactProductSum::ExactProductSum() {
  limbs_.fill(0);
  Clear();
}

void ExactProductSum::Clear() {
  for (int i = lowest_; i <= highest_; ++i) limbs_[i] = 0;
  lowest_ = kLimbs;
  highest_ = -1;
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
  lowest_ = std::min(lowest_, limb);
  highest_ = std::max(highest_, limb + count);
  for (int k = 0; k < count; ++k) {
    const uint64_t shifted = uint64_t{chunks[k]} << shift;
    limbs_[limb + k] += sign * static_cast<int64_t>(shifted & kLow32);
    limbs_[limb + k + 1] += sign * static_cast<int64_t>(shifted >> 32);
  }
}

// The highest limb in use takes the carries of those below; where it then holds 2^32 or more
// either way, its own carry goes on into the next.
void ExactProductSum::TakeCarries() {
  for (int i = lowest_; i < highest_ || (i == highest_ && i + 1 < kLimbs &&
                                         (limbs_[i] >= kLimbBase || limbs_[i] <= -kLimbBase));
       ++i) {
    const int64_t value = limbs_[i];
    const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(value) & kLow32);
    limbs_[i] = low;
    limbs_[i + 1] += (value - low) / kLimbBase;
    if (i == highest_) ++highest_;
  }
  additions_ = 0;
}

// The lower limbs in use, each in [0, 2^32), add up to less than a unit of the highest.
int ExactProductSum::Sign() {
  if (!decided_ || highest_ < 0) return 0;
  TakeCarries();
  if (limbs_[highest_] != 0) return limbs_[highest_] > 0 ? 1 : -1;
  for (int i = highest_ - 1; i >= lowest_; --i) {
    if (limbs_[i] != 0) return 1;
  }
  return 0;
}

bool ExactProductSum::Parts(std::vector<double>& parts) {
  parts.clear();
  if (!decided_) return false;
  const int sign = Sign();
  if (sign == 0) return true;
  // The magnitude's digits: a negative sum is negated limb by limb and its carries taken again,
  // which leave the highest positive and below 2^32.
  std::array<int64_t, kLimbs> digits;
  for (int i = lowest_; i <= highest_; ++i) digits[i] = sign < 0 ? -limbs_[i] : limbs_[i];
  if (sign < 0) {
    for (int i = lowest_; i < highest_; ++i) {
      const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(digits[i]) & kLow32);
      digits[i + 1] += (digits[i] - low) / kLimbBase;
      digits[i] = low;
    }
  }
  // Each digit is one double, exact wherever its power of two lies within the doubles.
  for (int i = highest_; i >= lowest_; --i) {
    if (digits[i] == 0) continue;
    const int exponent = kLowestBit + 32 * i;
    const double part = std::ldexp(static_cast<double>(digits[i]), exponent);
    if (!std::isfinite(part) || std::ldexp(part, -exponent) != static_cast<double>(digits[i])) {
      parts.clear();
      return false;
    }
    parts.push_back(sign < 0 ? -part : part);
  }
  return true;
}

}  // namespace optimization::trelp
