// Arithmetic that gives the same answer on every processor, where plain C++ would be undefined.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace base {

// Truncates towards zero. Values beyond the integer's range give its nearest limit; NaN gives 0.
template <typename Integer, typename Float>
constexpr Integer SaturatingCast(Float value) {
  static_assert(std::is_integral_v<Integer> && std::is_floating_point_v<Float>);
  using Limits = std::numeric_limits<Integer>;
  if (value != value) return 0;
  if (value <= static_cast<Float>(Limits::min())) return Limits::min();
  if (value >= static_cast<Float>(Limits::max())) return Limits::max();
  return static_cast<Integer>(value);
}

// Signed 32-bit arithmetic modulo 2^32.
constexpr int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrappingMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A shift of 32 or more gives 0.
constexpr int32_t WrappingShiftLeft(int32_t value, uint32_t shift) {
  return shift < 32 ? static_cast<int32_t>(static_cast<uint32_t>(value) << shift) : 0;
}

// Bits `shift` to `shift` + 63 of the exact 128-bit product a * b, for 0 < shift < 64: what
// (a * b) >> shift gives in 128-bit arithmetic, cut to 64 bits. This form needs only 64-bit
// arithmetic, for targets that have no 128-bit integer.
constexpr int64_t ShiftedProductIn64Bits(int64_t a, int64_t b, int shift) {
  constexpr uint64_t kLow32 = 0xFFFFFFFF;
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  const uint64_t low_low = (ua & kLow32) * (ub & kLow32);
  const uint64_t low_high = (ua & kLow32) * (ub >> 32);
  const uint64_t high_low = (ua >> 32) * (ub & kLow32);
  const uint64_t middle = (low_low >> 32) + (low_high & kLow32) + (high_low & kLow32);
  const uint64_t low = middle << 32 | (low_low & kLow32);
  uint64_t high = (ua >> 32) * (ub >> 32) + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
  // The unsigned product of the two's-complement bits exceeds the signed one by 2^64 times each
  // negative operand's partner.
  if (a < 0) high -= ub;
  if (b < 0) high -= ua;
  return static_cast<int64_t>(high << (64 - shift) | low >> shift);
}

// The same, in the target's 128-bit integer where it has one.
constexpr int64_t ShiftedProduct(int64_t a, int64_t b, int shift) {
#ifdef __SIZEOF_INT128__
  return static_cast<int64_t>((static_cast<__int128>(a) * b) >> shift);
#else
  return ShiftedProductIn64Bits(a, b, shift);
#endif
}

// The value of another type that has the same bits.
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace base
