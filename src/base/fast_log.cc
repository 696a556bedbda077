#include "base/fast_log.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace base {
namespace {

constexpr int kPoints = 128;
constexpr int kExponentBias = 1023;
constexpr int kMantissaBits = 52;

// The slope of 2^y between two points, per unit of the 31-bit remainder.
constexpr double kExpSlope = 2.5284947421414435e-12;

struct Tables {
  Tables() {
    for (int i = 0; i < kPoints; ++i) {
      log[i] = std::log2(1 + i / double{kPoints});
      log_slope[i] = (std::log2(1 + (i + 1) / double{kPoints}) - log[i]) * 0x1p-13;
      exp[i] = std::exp2(i / double{kPoints});
    }
  }

  double log[kPoints];
  double log_slope[kPoints];  // Per unit of the 13 mantissa bits that follow the index.
  double exp[kPoints];
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

uint32_t BitField(uint64_t bits, int lowest, int count) {
  return bits >> lowest & ((uint64_t{1} << count) - 1);
}

}  // namespace

double FastLog2(double x) {
  const Tables& tables = GetTables();
  const auto bits = BitCast<uint64_t>(x);
  const int exponent = static_cast<int>(BitField(bits, kMantissaBits, 11)) - kExponentBias;
  const int i = BitField(bits, 45, 7);
  return exponent + tables.log[i] + BitField(bits, 32, 13) * tables.log_slope[i] +
         BitField(bits, 1, 31) * (tables.log_slope[i] * 0x1p-31);
}

double FastExp2(double y) {
  // The sum lies in [2048, 4096), so its mantissa is y + 1023 in fixed point with 41 fraction bits.
  const auto bits = BitCast<uint64_t>(y + (2048 + kExponentBias));
  const auto power = BitCast<double>(uint64_t{BitField(bits, 41, 11)} << kMantissaBits);
  return power * GetTables().exp[BitField(bits, 34, 7)] * (1 + BitField(bits, 3, 31) * kExpSlope);
}

}  // namespace base
