// Smooth random textures for tests of what samples faces: shifted copies must score alike, other
// seeds apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace test_support {

// 90 random Gaussian blobs on a side x side grey picture, every blob moved by (dx, dy); smooth
// enough to be sampled between pixels.
inline pictor::eim_ByteImage BlobTexture(uint32_t seed, int32_t side = 96, float dx = 0,
                                         float dy = 0) {
  std::mt19937 random(seed);
  std::vector<float> field(static_cast<size_t>(side) * side);
  for (int32_t blob = 0; blob < 90; ++blob) {
    const float cx = float(random() % side) + dx, cy = float(random() % side) + dy;
    const float weight = float(random() % 200) - 100;
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        field[y * side + x] += weight * std::exp(-d2 / 18);
      }
    }
  }
  pictor::eim_ByteImage picture(side, side);
  for (int32_t i = 0; i < side * side; ++i) {
    picture.data()[i] = static_cast<uint8_t>(std::clamp(128 + field[i], 0.0f, 255.0f));
  }
  return picture;
}

// The picture's pixels moved by (dx, dy), the border repeated.
inline pictor::eim_ByteImage Shifted(const pictor::eim_ByteImage& picture, int32_t dx, int32_t dy) {
  pictor::eim_ByteImage moved(picture.width(), picture.height());
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      moved.at(x, y) = picture.at(std::clamp(x - dx, 0, picture.width() - 1),
                                  std::clamp(y - dy, 0, picture.height() - 1));
    }
  }
  return moved;
}

}  // namespace test_support
