// How the stabiliser target reads a burst from its input: four bytes of layout, then the RGBA
// pixels of the frames in order, the bytes given repeating as far as the frames need.
//   byte 0  the number of frames, 1 + b % 4
//   byte 1  the width, 16 + b % 81
//   byte 2  the height, 16 + b % 81
//   byte 3  bit 0: batch rather than streaming; bit 1: the last frame 8 pixels wider
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct BurstLayout {
  static constexpr size_t kBytes = 4;

  explicit BurstLayout(const uint8_t* bytes)
      : frames(1 + bytes[0] % 4),
        width(16 + bytes[1] % 81),
        height(16 + bytes[2] % 81),
        batch(bytes[3] & 1),
        wider_last(bytes[3] & 2) {}

  int frames;
  int width;
  int height;
  bool batch;
  bool wider_last;
};

}  // namespace fuzz
