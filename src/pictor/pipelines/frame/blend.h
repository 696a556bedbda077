// The rounded fixed-point blends that the pipelines share.
#pragma once

#include <cstdint>

namespace pictor::pipelines {

// The float nearest to 1/255. Pipelines multiply by it, which is not the same as dividing.
inline constexpr float kInverse255 = 0.003921569f;

// (a * (255 - weight) + b * weight) / 255, rounded to nearest. It stays within 16 bits, so loops
// over it vectorise in 16-bit lanes.
constexpr uint8_t lerp8(uint8_t a, uint8_t b, uint8_t weight) {
  const uint16_t sum = a * (255 - weight) + b * weight + 128;
  return static_cast<uint16_t>(sum + (sum >> 8)) >> 8;
}

// (a * (65535 - weight) + b * weight) / 65535, rounded to nearest.
constexpr uint16_t lerp16(uint16_t a, uint16_t b, uint16_t weight) {
  const uint16_t rest = 65535 - weight;
  const uint32_t sum = uint32_t{a} * rest + uint32_t{b} * weight + 32768;
  return (sum + (sum >> 16)) >> 16;
}

// lerp16 over signed values, which travel through it with a bias of 32768.
constexpr int16_t signed_lerp16(int16_t a, int16_t b, uint16_t weight) {
  return static_cast<int16_t>(lerp16(a + 32768, b + 32768, weight) - 32768);
}

constexpr uint8_t SaturateToByte(int16_t value) {
  return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Limits to [0, 255] and truncates; not-a-number gives 0.
constexpr uint8_t TruncateToByte(float value) {
  const float floored = value > 0.0f ? value : 0.0f;
  return static_cast<uint8_t>(static_cast<int>(floored < 255.0f ? floored : 255.0f));
}

}  // namespace pictor::pipelines
