// The fingerprint of a byte picture: its size and two sums over a sparse grid of pixels, the
// rows of the grid taking turns between the sums.
#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

uint32_t eim_ByteImage::signature(int32_t samples) const {
  // No samples would make a grid of no points and the steps below a division by zero, and the
  // root of a negative count is no number; such a count gives the fingerprint that stands in
  // for 0.
  if (samples < 1) return 1;
  // The grid has about sqrt(samples) points each way; the sums wrap.
  const auto side = static_cast<int32_t>(std::sqrt(static_cast<double>(samples)));
  const int32_t dx = std::max(1, width() / side);
  const int32_t dy = std::max(1, height() / side);
  auto evenRows = static_cast<uint32_t>(width());
  auto oddRows = static_cast<uint32_t>(height());
  bool even = true;
  for (int32_t y = 0; y < height(); y += dy, even = !even) {
    const uint8_t* pixels = row(y);
    uint32_t& sum = even ? evenRows : oddRows;
    for (int32_t x = even ? 0 : dx / 2; x < width(); x += dx) sum += pixels[x];
  }
  const uint32_t signature = evenRows * 65536u + (oddRows & 0xFFFFu);
  return signature == 0 ? 1 : signature;
}

}  // namespace pictor
