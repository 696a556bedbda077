// The channels of grey and chroma pixels, for routines that treat each channel alike.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/values/colour.h"

namespace pictor::eim_pixels {

template <class Pixel>
struct Channels;

template <>
struct Channels<uint8_t> {
  static constexpr int kCount = 1;
  static uint32_t get(uint8_t pixel, int) { return pixel; }
  static void set(uint8_t& pixel, int, uint32_t value) { pixel = static_cast<uint8_t>(value); }
};

template <>
struct Channels<ebs_UVByte> {
  static constexpr int kCount = 2;
  static uint32_t get(const ebs_UVByte& pixel, int channel) {
    return channel == 0 ? pixel.u : pixel.v;
  }
  static void set(ebs_UVByte& pixel, int channel, uint32_t value) {
    (channel == 0 ? pixel.u : pixel.v) = static_cast<uint8_t>(value);
  }
};

// A pixel made from make(channel) for each channel.
template <class Pixel, class Make>
Pixel eachChannel(Make make) {
  Pixel pixel{};
  for (int c = 0; c < Channels<Pixel>::kCount; ++c) Channels<Pixel>::set(pixel, c, make(c));
  return pixel;
}

}  // namespace pictor::eim_pixels
