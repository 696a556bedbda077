// Small bitmaps for the graphics tests, written as lists of pixel values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictor/face_toolkit/egr/bitmap.h"

namespace pictor {

using PixelRows = std::vector<std::vector<uint32_t>>;

inline egr_Bitmap BitmapOf(egr_PixelType type, const PixelRows& rows, int32_t alignExp = 2) {
  egr_Bitmap bitmap;
  const auto height = static_cast<int32_t>(rows.size());
  const auto width = height == 0 ? 0 : static_cast<int32_t>(rows[0].size());
  bitmap.create(type, width, height, alignExp);
  std::fill_n(bitmap.data(), bitmap.size(), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.setPixel(x, y, rows[y][x]);
  }
  return bitmap;
}

inline PixelRows PixelsOf(const egr_Bitmap& bitmap) {
  PixelRows rows(bitmap.height());
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    for (int32_t x = 0; x < bitmap.width(); ++x) {
      rows[y].push_back(static_cast<uint32_t>(bitmap.getPixel(x, y)));
    }
  }
  return rows;
}

// '#' for a non-zero pixel, '.' for zero: a picture of what was drawn.
inline std::vector<std::string> Drawing(const egr_Bitmap& bitmap) {
  std::vector<std::string> lines;
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    std::string line;
    for (int32_t x = 0; x < bitmap.width(); ++x) line += bitmap.getPixel(x, y) != 0 ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

inline egr_Bitmap Blank(egr_PixelType type, int32_t width, int32_t height) {
  egr_Bitmap bitmap;
  bitmap.create(type, width, height);
  std::fill_n(bitmap.data(), bitmap.size(), 0);
  return bitmap;
}

}  // namespace pictor

#include "pictor/face_toolkit/esm/mem_stream.h"

namespace pictor {

inline std::string WrittenAs(const egr_Bitmap& bitmap, esm_IOType type) {
  esm_OutMemStream out(type);
  bitmap.write(out);
  return out.bytes();
}

inline egr_Bitmap ReadAs(const std::string& bytes, esm_IOType type) {
  esm_InMemStream in(bytes, type);
  egr_Bitmap bitmap;
  bitmap.read(in);
  return bitmap;
}

// Pixels that use every bit the type has, for round trips.
inline egr_Bitmap RandomBitmap(egr_PixelType type, int32_t width, int32_t height, uint32_t seed,
                               int32_t alignExp = 2) {
  egr_Bitmap bitmap;
  bitmap.create(type, width, height, alignExp);
  uint32_t state = seed;
  for (int32_t i = 0; i < bitmap.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    bitmap.data()[i] = static_cast<uint8_t>(state >> 24);
  }
  return bitmap;
}

}  // namespace pictor
