// Pictures and comparisons shared by the pre-image tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor::vpi_test {

inline ebs_ByteArr ByteArrOf(const std::vector<uint8_t>& bytes) {
  ebs_ByteArr arr;
  arr.assignValues(bytes.data(), static_cast<int32_t>(bytes.size()));
  return arr;
}

// Smooth waves of growing frequency, as faces and the library's self-test picture have; the seed
// moves them.
inline eim_ByteImage Waves(int32_t width, int32_t height, int32_t seed) {
  eim_ByteImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double phase = (x + 7.0 * seed) * (y + 3.0 * seed) * 0.001;
      image.at(x, y) = static_cast<uint8_t>((std::sin(phase) + 1) * 120);
    }
  }
  return image;
}

// The root of the mean squared difference; images of other sizes differ by 255.
inline double RmsDifference(const eim_ByteImage& a, const eim_ByteImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 255;
  if (a.size() == 0) return 0;
  double sum = 0;
  for (int32_t i = 0; i < a.size(); ++i) {
    const double difference = a.data()[i] - b.data()[i];
    sum += difference * difference;
  }
  return std::sqrt(sum / a.size());
}

}  // namespace pictor::vpi_test
