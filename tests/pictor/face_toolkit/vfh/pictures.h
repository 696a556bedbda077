// Pictures for the tests of the bit templates.
#pragma once

#include <cstdint>
#include <random>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

// Uniform random bytes.
inline eim_ByteImage NoisePicture(uint32_t seed, int32_t width, int32_t height) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pixel(0, 255);
  eim_ByteImage image(width, height);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = static_cast<uint8_t>(pixel(random));
  return image;
}

}  // namespace pictor
