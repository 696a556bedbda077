// Typed access to the pixels of a row, for the loops of drawing, conversion and the codecs. Rows of
// caller memory need not be aligned, so words are loaded and stored byte-wise.
#pragma once

#include <cstdint>
#include <cstring>

#include "pictor/face_toolkit/egr/pixel_type.h"

namespace pictor::egr_pixels {

// 8-, 16- or 32-bit pixels; a store keeps the low bits of the value.
template <class Word>
struct Words {
  static uint32_t get(const uint8_t* row, int64_t x) {
    Word word;
    std::memcpy(&word, row + x * int64_t{sizeof(Word)}, sizeof(Word));
    return word;
  }
  static void set(uint8_t* row, int64_t x, uint32_t value) {
    const auto word = static_cast<Word>(value);
    std::memcpy(row + x * int64_t{sizeof(Word)}, &word, sizeof(Word));
  }
};

using Bytes = Words<uint8_t>;
using Shorts = Words<uint16_t>;
using Longs = Words<uint32_t>;

// One bit a pixel, the leftmost pixel of a byte in its top bit.
struct Mask {
  static uint32_t get(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
  static void set(uint8_t* row, int64_t x, uint32_t value) {
    const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
    if (value != 0) {
      row[x >> 3] |= bit;
    } else {
      row[x >> 3] &= static_cast<uint8_t>(~bit);
    }
  }
};

// Calls visit(Format{}) with the access of the pixel type, which must be valid.
template <class Visit>
decltype(auto) withAccess(egr_PixelType pixelType, Visit&& visit) {
  switch (pixelType) {
    case egr_BIT_MASK:
      return visit(Mask{});
    case egr_BYTE_GRAY:
      return visit(Bytes{});
    case egr_SHORT_555_RGB:
    case egr_SHORT_565_RGB:
      return visit(Shorts{});
    default:
      return visit(Longs{});
  }
}

}  // namespace pictor::egr_pixels
