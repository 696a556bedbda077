#include "pictor/face_toolkit/ets/compact/packed_codes.h"

#include <array>
#include <utility>

namespace pictor {
namespace {

constexpr int32_t kWordBits = 16;

// So many codes always fill whole words, as many as a code has bits.
constexpr int32_t kGroupSize = 16;

inline int16_t alignedCode(const int16_t* words, int32_t bits, int32_t index) {
  const int16_t* word = words + index * bits / kWordBits;
  const int32_t shift = index * bits % kWordBits;
  uint32_t window = static_cast<uint16_t>(word[0]);
  if (shift + bits > kWordBits) window |= uint32_t{static_cast<uint16_t>(word[1])} << kWordBits;
  return static_cast<int16_t>(window >> shift << (kWordBits - bits));
}

// With the width known, a group unrolls into constant shifts.
template <int32_t kBits>
void unpack(const int16_t* words, int32_t count, int16_t* aligned) {
  for (; count >= kGroupSize; count -= kGroupSize, words += kBits, aligned += kGroupSize) {
#pragma GCC unroll 16
    for (int32_t i = 0; i < kGroupSize; ++i) aligned[i] = alignedCode(words, kBits, i);
  }
  for (int32_t i = 0; i < count; ++i) aligned[i] = alignedCode(words, kBits, i);
}

template <int32_t... kExtraBits>
constexpr auto makeUnpackers(std::integer_sequence<int32_t, kExtraBits...>) {
  return std::array{unpack<ets_kMinCodeBits + kExtraBits>...};
}

constexpr auto kUnpackers =
    makeUnpackers(std::make_integer_sequence<int32_t, ets_kMaxCodeBits - ets_kMinCodeBits + 1>());

}  // namespace

void ets_packCode(int16_t* words, int32_t bits, int32_t index, int32_t code) {
  const int64_t position = int64_t{index} * bits;
  int16_t* word = words + position / kWordBits;
  const uint32_t window = (code & ((1u << bits) - 1)) << position % kWordBits;
  word[0] |= static_cast<int16_t>(window);
  if (window >> kWordBits != 0) word[1] |= static_cast<int16_t>(window >> kWordBits);
}

void ets_unpackAligned(const int16_t* words, int32_t bits, int32_t first, int32_t count,
                       int16_t* aligned) {
  kUnpackers[bits - ets_kMinCodeBits](words + first / kGroupSize * bits, count, aligned);
}

}  // namespace pictor
