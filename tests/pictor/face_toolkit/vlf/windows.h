// Grey windows for the local-feature tests: random images with their integral images, and the
// quarter turns and mirrors that a feature undergoes together with its window.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <utility>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

// Pixels from `low` to 255. Bright pixels make large square sums.
inline eim_ByteImage RandomImage(int32_t width, int32_t height, unsigned seed, int32_t low = 0) {
  std::mt19937 random(seed);
  eim_ByteImage image(width, height);
  for (int32_t i = 0; i < width * height; ++i) {
    image.data()[i] = static_cast<uint8_t>(low + random() % (256 - low));
  }
  return image;
}

// An image with its integral images and a patch over all of it.
struct Window {
  explicit Window(const eim_ByteImage& source) : image(source) { patch.init(image, sum, squares); }
  eim_ByteImage image;
  ebs_IntArr sum, squares;
  vlf_Patch patch;
};

struct Operation {
  const char* name;
  std::function<void(vlf_Feature&)> apply;
  bool swapsSides;
  // The pixel of the original that lands at (x, y) of the result, for an original of w x h.
  std::function<std::pair<int32_t, int32_t>(int32_t x, int32_t y, int32_t w, int32_t h)> source;
};

inline const Operation kOperations[] = {
    {"roll 90", [](vlf_Feature& f) { f.roll(90); }, true,
     [](int32_t x, int32_t y, int32_t, int32_t h) { return std::pair(y, h - 1 - x); }},
    {"roll -90", [](vlf_Feature& f) { f.roll(-90); }, true,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - y, x); }},
    {"roll 180", [](vlf_Feature& f) { f.roll(180); }, false,
     [](int32_t x, int32_t y, int32_t w, int32_t h) { return std::pair(w - 1 - x, h - 1 - y); }},
    {"roll 270", [](vlf_Feature& f) { f.roll(270); }, true,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - y, x); }},
    {"mirror 0", [](vlf_Feature& f) { f.mirror(0); }, false,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - x, y); }},
    {"mirror 90", [](vlf_Feature& f) { f.mirror(90); }, false,
     [](int32_t x, int32_t y, int32_t, int32_t h) { return std::pair(x, h - 1 - y); }},
};

inline eim_ByteImage Transformed(const eim_ByteImage& image, const Operation& operation) {
  const int32_t width = operation.swapsSides ? image.height() : image.width();
  const int32_t height = operation.swapsSides ? image.width() : image.height();
  eim_ByteImage result(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto [sx, sy] = operation.source(x, y, image.width(), image.height());
      result.row(y)[x] = image.row(sy)[sx];
    }
  }
  return result;
}

}  // namespace pictor
