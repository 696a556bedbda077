// Full-range BT.601 conversion of one pixel, in fixed point over 16-bit full scale.
#pragma once

#include <algorithm>
#include <cstdint>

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

// Greys below 128 get chroma 127, the others 128.
constexpr YCbCrPixel ToYCbCr(RgbPixel pixel) {
  constexpr uint32_t kChromaOffset = 32768u * 65535u;
  const uint32_t r = pixel.red * kByteToFullScale;
  const uint32_t g = pixel.green * kByteToFullScale;
  const uint32_t b = pixel.blue * kByteToFullScale;
  return {NarrowProduct(19595 * r + 38469 * g + 7471 * b + 32768),
          NarrowProduct(kChromaOffset - 11075 * r - 21692 * g + 32768 * b),
          NarrowProduct(kChromaOffset + 32768 * r - 27459 * g - 5308 * b)};
}

// Undoes ToYCbCr() to within two levels.
constexpr RgbPixel ToRgb(YCbCrPixel pixel) {
  const int64_t y = int64_t{65535} * kByteToFullScale * pixel.y;
  const int64_t u = kByteToFullScale * pixel.cb - 32768;
  const int64_t v = kByteToFullScale * pixel.cr - 32768;
  const auto narrow = [](int64_t sum) {
    return NarrowProduct(std::clamp<int64_t>(sum, 0, int64_t{65535} * 65535) + 32768);
  };
  return {narrow(y + 61 * u + 91880 * v), narrow(y - 22544 * u - 46792 * v),
          narrow(y + 116128 * u + 65 * v)};
}

}  // namespace pictor::pipelines
