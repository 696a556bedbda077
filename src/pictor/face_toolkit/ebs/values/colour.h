// The pixels of colour and chroma images. In binary streams they are their bytes.
#pragma once

#include <cstdint>

namespace pictor {

class esm_InStream;
class esm_OutStream;

struct ebs_RGBByte {
  bool operator==(const ebs_RGBByte& other) const {
    return r == other.r && g == other.g && b == other.b;
  }

  // The channels as a vector of three floats.
  template <class Vector>
  Vector toVector() const {
    return Vector{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  }

  // Text is "[r = 1, g = 2, b = 3]"; reading keeps the low byte of each number.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};
static_assert(sizeof(ebs_RGBByte) == 3);

struct ebs_UVByte {
  bool operator==(const ebs_UVByte& other) const { return u == other.u && v == other.v; }

  // Text is "[u = 1, v = 2]"; reading keeps the low byte of each number.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  uint8_t u = 0;
  uint8_t v = 0;
};
static_assert(sizeof(ebs_UVByte) == 2);

}  // namespace pictor
