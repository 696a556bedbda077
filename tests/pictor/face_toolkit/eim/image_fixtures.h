// Small typed images for the image library's tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

template <class Image>
Image ImageOf(const std::vector<std::vector<typename Image::PixelType>>& rows) {
  Image image;
  image.size(rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()),
             static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) image.at(x, y) = rows[y][x];
  }
  return image;
}

template <class Image>
std::vector<std::vector<typename Image::PixelType>> RowsOf(const Image& image) {
  std::vector<std::vector<typename Image::PixelType>> rows(image.height());
  for (int32_t y = 0; y < image.height(); ++y) {
    rows[y].assign(image.row(y), image.row(y) + image.width());
  }
  return rows;
}

// Smooth content with some noise, so that interpolation errors show.
inline eim_ByteImage RandomByteImage(int32_t width, int32_t height, uint32_t seed) {
  std::minstd_rand random(seed);
  eim_ByteImage image;
  image.size(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t smooth = (x * 7 + y * 3) % 200;
      image.at(x, y) = static_cast<uint8_t>(smooth + random() % 56);
    }
  }
  return image;
}

}  // namespace pictor
