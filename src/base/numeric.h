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

// The value of another type that has the same bits.
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace base
