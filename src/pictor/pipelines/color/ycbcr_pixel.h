// Full-range BT.601 conversion of one pixel, in fixed point over 16-bit full scale. Both ways are
// always inlined: a pixel loop vectorises only with them in it, and clang, the compiler of the
// phones, would keep ToRgb() a call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pictor::pipelines {

struct YCbCrPixel {
  uint8_t y;
  uint8_t cb;
  uint8_t cr;
};

struct RgbPixel {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// A byte times this spans 0 ... 65535.
inline constexpr int kByteToFullScale = 257;

// Brings a product of two full-scale values back to a byte: (value - 1) / (2^24 - 1).
constexpr uint8_t NarrowProduct(uint32_t value) { return (value + (value >> 24)) >> 24; }

// The sums below are 257 times sums of bytes times 16-bit weights, formed so: the products of
// 16-bit lanes widen to 32 bits, where a processor without 32-bit multiplications has them.
constexpr uint32_t TimesFullScale(uint32_t sum) { return (sum << 8) + sum; }

// Greys below 128 get chroma 127, the others 128.
[[gnu::always_inline]] constexpr YCbCrPixel ToYCbCr(RgbPixel pixel) {
  constexpr uint32_t kChromaOffset = 32768u * 65535u;
  const uint16_t r = pixel.red;
  const uint16_t g = pixel.green;
  const uint16_t b = pixel.blue;
  const auto product = [](uint16_t weight, uint16_t level) { return uint32_t{weight} * level; };
  const uint32_t luma = product(19595, r) + product(38469, g) + product(7471, b);
  // Modulo 2^32, 257 times these differences plus the offset is the chroma's non-negative sum.
  const uint32_t blue_difference = (uint32_t{b} << 15) - product(11075, r) - product(21692, g);
  const uint32_t red_difference = (uint32_t{r} << 15) - product(27459, g) - product(5308, b);
  return {NarrowProduct(TimesFullScale(luma) + 32768),
          NarrowProduct(kChromaOffset + TimesFullScale(blue_difference)),
          NarrowProduct(kChromaOffset + TimesFullScale(red_difference))};
}

// weight * level, as the product of its magnitude and the level in unsigned 16-bit lanes: a
// processor without 32-bit multiplications has that one, where the compiler would build a signed
// product by a constant from shifts and additions.
template <int16_t kWeight>
constexpr int32_t SignedProduct(uint8_t level) {
  constexpr uint16_t kMagnitude = kWeight < 0 ? -kWeight : kWeight;
  const auto product = static_cast<int32_t>(uint32_t{kMagnitude} * uint16_t{level});
  return kWeight < 0 ? -product : product;
}

// One channel of ToRgb(): with u = 257 * cb - 32768 and v = 257 * cr - 32768, the byte
// NarrowProduct(clamp(65535 * 257 * y + cu * u + cv * v, 0, 65535^2) + 32768). The sum needs 35
// bits, so it is carried as high * 2^16 + low in 32-bit lanes, which vectorise.
template <int kCu, int kCv>
constexpr uint8_t ToRgbChannel(uint8_t y, uint8_t cb, uint8_t cr) {
  // The rounded sum is 257 * p + k, where p fits 28 bits.
  constexpr int64_t k = int64_t{32768} * (1 - kCu - kCv);
  constexpr int32_t kHigh = static_cast<int32_t>(k >> 16);
  constexpr int32_t kLow = static_cast<int32_t>(k & 0xFFFF);
  // Each factor is split into a multiple of 2^16 and a 16-bit rest, which multiplies in 16-bit
  // lanes.
  constexpr auto split = [](int32_t factor) {
    const int32_t high = (factor + 32768) >> 16;
    return std::pair<int32_t, int16_t>{high, static_cast<int16_t>(factor - high * 65536)};
  };
  constexpr auto kU = split(kCu);
  constexpr auto kV = split(kCv);
  const int16_t y16 = y;
  const int16_t cb16 = cb;
  const int16_t cr16 = cr;
  const auto whole = static_cast<int16_t>(y16 + kU.first * cb16 + kV.first * cr16);
  const int32_t p =
      int32_t{whole} * 65536 - y16 + SignedProduct<kU.second>(cb) + SignedProduct<kV.second>(cr);
  // 257 * p = 2^16 * (p >> 8) + 2^8 * (p & 255) + p. Shifts of negative values round down.
  const int32_t low = ((p & 255) << 8) + p + kLow;
  const int32_t high = (p >> 8) + kHigh + (low >> 16);
  // NarrowProduct adds the sum's top byte, high >> 8, before it takes that byte. The clamp of the
  // sum becomes a clamp of the byte, since both steps only grow with the sum.
  const int32_t rounded_low = (low & 0xFFFF) + (high >> 8);
  return static_cast<uint8_t>(std::clamp((high + (rounded_low >> 16)) >> 8, 0, 255));
}

// Undoes ToYCbCr() to within two levels.
[[gnu::always_inline]] constexpr RgbPixel ToRgb(YCbCrPixel pixel) {
  return {ToRgbChannel<61, 91880>(pixel.y, pixel.cb, pixel.cr),
          ToRgbChannel<-22544, -46792>(pixel.y, pixel.cb, pixel.cr),
          ToRgbChannel<116128, 65>(pixel.y, pixel.cb, pixel.cr)};
}

}  // namespace pictor::pipelines
