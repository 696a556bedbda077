#include "pictor/face_toolkit/vfr/image_stamp.h"

#include <algorithm>
#include <cmath>

namespace pictor {

uint32_t byteImageStamp(const eim_ByteImage& image, int32_t count) {
  const int32_t width = image.width();
  const int32_t height = image.height();
  // At least one row and column a step, also for a count below 1.
  const int32_t side =
      std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(std::max(count, 0)))));
  const int32_t stepX = std::max(1, width / side);
  const int32_t stepY = std::max(1, height / side);
  uint16_t first = static_cast<uint16_t>(width);
  uint16_t second = static_cast<uint16_t>(height);
  bool firstRow = true;
  for (int32_t y = 0; y < height; y += stepY, firstRow = !firstRow) {
    const uint8_t* row = image.row(y);
    uint16_t& sum = firstRow ? first : second;
    for (int32_t x = firstRow ? 0 : stepX / 2; x < width; x += stepX) sum += row[x];
  }
  const uint32_t stamp = uint32_t{first} << 16 | second;
  return stamp == 0 ? 1 : stamp;
}

}  // namespace pictor
