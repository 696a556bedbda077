// The conversions of pixel values between the typed images, and a visitor of an image by its type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/numeric.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"

namespace pictor::eim_pixels {

// A float kept in a byte: its unsigned integer part (negative gives 0, beyond 2^32 saturates),
// modulo 256. So -3 gives 0 and 300 gives 44. Saturating keeps values past 2^32, infinities and
// NaN (which gives 0) from the undefined plain conversion.
inline uint8_t byteOf(float value) {
  return static_cast<uint8_t>(base::SaturatingCast<uint32_t>(value));
}

// The luma of a colour pixel, with the weights 0.299, 0.587 and 0.114 in 16-bit fixed point.
inline uint8_t lumaOf(const ebs_RGBByte& pixel) {
  return static_cast<uint8_t>((19596 * pixel.r + 38469 * pixel.g + 7471 * pixel.b + 32768) >> 16);
}

// Convert<To>::from(value) for each pair that assignment and pasting convert, the pairs listed in
// isConvertible.
template <class To>
struct Convert;

template <>
struct Convert<uint8_t> {
  static uint8_t from(uint8_t value) { return value; }
  static uint8_t from(float value) { return byteOf(value); }
  static uint8_t from(const ebs_Complex& value) { return byteOf(value.abs()); }
  static uint8_t from(int32_t value) { return static_cast<uint8_t>(value); }  // the low byte
  static uint8_t from(int16_t value) { return static_cast<uint8_t>(value); }
  static uint8_t from(const ebs_RGBByte& value) { return lumaOf(value); }
};

template <>
struct Convert<float> {
  static float from(uint8_t value) { return value; }
  static float from(float value) { return value; }
  static float from(const ebs_Complex& value) { return value.abs(); }
  static float from(const ebs_AbsPhase& value) { return value.abs; }
  static float from(int32_t value) { return static_cast<float>(value); }
};

template <>
struct Convert<ebs_Complex> {
  static ebs_Complex from(uint8_t value) { return {static_cast<float>(value), 0}; }
  static ebs_Complex from(float value) { return {value, 0}; }
  static ebs_Complex from(const ebs_Complex& value) { return value; }
  static ebs_Complex from(const ebs_AbsPhase& value) { return ebs_Complex(value); }
};

template <>
struct Convert<ebs_AbsPhase> {
  static ebs_AbsPhase from(uint8_t value) { return ebs_AbsPhase(static_cast<float>(value)); }
  static ebs_AbsPhase from(float value) { return ebs_AbsPhase(value); }
  static ebs_AbsPhase from(const ebs_Complex& value) { return ebs_AbsPhase(value); }
  static ebs_AbsPhase from(const ebs_AbsPhase& value) { return value; }
};

template <>
struct Convert<int32_t> {
  static int32_t from(uint8_t value) { return value; }
  static int32_t from(float value) { return base::SaturatingCast<int32_t>(value); }
  static int32_t from(int32_t value) { return value; }
};

// 16-bit pixels keep the low 16 bits of the truncated value.
template <>
struct Convert<int16_t> {
  static int16_t from(uint8_t value) { return value; }
  static int16_t from(float value) {
    return static_cast<int16_t>(base::SaturatingCast<int32_t>(value));
  }
  static int16_t from(const ebs_Complex& value) { return from(value.abs()); }
  static int16_t from(int32_t value) { return static_cast<int16_t>(value); }
  static int16_t from(int16_t value) { return value; }
  static int16_t from(const ebs_RGBByte& value) { return lumaOf(value); }
};

template <>
struct Convert<ebs_UVByte> {
  static ebs_UVByte from(const ebs_UVByte& value) { return value; }
};

template <>
struct Convert<ebs_RGBByte> {
  static ebs_RGBByte from(uint8_t value) { return {value, value, value}; }
  static ebs_RGBByte from(const ebs_RGBByte& value) { return value; }
};

// The pairs with a conversion, by exact types: integer pixels would otherwise pass for others.
// An explicit specialization is no template, so without `inline` every file that includes this
// would define it anew.
template <class To, class From>
inline constexpr bool isConvertible = false;

#define EIM_CONVERTIBLE(To, From) \
  template <>                     \
  inline constexpr bool isConvertible<To, From> = true
EIM_CONVERTIBLE(uint8_t, uint8_t);
EIM_CONVERTIBLE(uint8_t, float);
EIM_CONVERTIBLE(uint8_t, ebs_Complex);
EIM_CONVERTIBLE(uint8_t, int32_t);
EIM_CONVERTIBLE(uint8_t, int16_t);
EIM_CONVERTIBLE(float, uint8_t);
EIM_CONVERTIBLE(float, float);
EIM_CONVERTIBLE(float, ebs_Complex);
EIM_CONVERTIBLE(float, ebs_AbsPhase);
EIM_CONVERTIBLE(float, int32_t);
EIM_CONVERTIBLE(ebs_Complex, uint8_t);
EIM_CONVERTIBLE(ebs_Complex, float);
EIM_CONVERTIBLE(ebs_Complex, ebs_Complex);
EIM_CONVERTIBLE(ebs_Complex, ebs_AbsPhase);
EIM_CONVERTIBLE(ebs_AbsPhase, uint8_t);
EIM_CONVERTIBLE(ebs_AbsPhase, float);
EIM_CONVERTIBLE(ebs_AbsPhase, ebs_Complex);
EIM_CONVERTIBLE(ebs_AbsPhase, ebs_AbsPhase);
EIM_CONVERTIBLE(int32_t, uint8_t);
EIM_CONVERTIBLE(int32_t, float);
EIM_CONVERTIBLE(int32_t, int32_t);
EIM_CONVERTIBLE(int16_t, uint8_t);
EIM_CONVERTIBLE(int16_t, float);
EIM_CONVERTIBLE(int16_t, ebs_Complex);
EIM_CONVERTIBLE(int16_t, int32_t);
EIM_CONVERTIBLE(int16_t, int16_t);
EIM_CONVERTIBLE(uint8_t, ebs_RGBByte);
EIM_CONVERTIBLE(int16_t, ebs_RGBByte);
EIM_CONVERTIBLE(ebs_RGBByte, uint8_t);
EIM_CONVERTIBLE(ebs_RGBByte, ebs_RGBByte);
EIM_CONVERTIBLE(ebs_UVByte, ebs_UVByte);
#undef EIM_CONVERTIBLE

// Calls visit(typed image) for the four typed images and returns its result; false for others.
template <class Visit>
bool visitTyped(const eim_Image& image, Visit&& visit) {
  if (const auto* bytes = dynamic_cast<const eim_ByteImage*>(&image)) return visit(*bytes);
  if (const auto* floats = dynamic_cast<const eim_FloatImage*>(&image)) return visit(*floats);
  if (const auto* complex = dynamic_cast<const eim_ComplexImage*>(&image)) return visit(*complex);
  if (const auto* polar = dynamic_cast<const eim_AbsPhaseImage*>(&image)) return visit(*polar);
  if (const auto* ints = dynamic_cast<const eim_IntImage*>(&image)) return visit(*ints);
  if (const auto* shorts = dynamic_cast<const eim_ShortImage*>(&image)) return visit(*shorts);
  if (const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&image)) return visit(*colour);
  return false;
}

// The part of pasting shared by all: the section, placed with its corner at (x, y), is written
// where it meets this image; section positions outside the source repeat its edge pixels.
template <class Target, class Source>
void pasteSection(Target& target, int32_t x, int32_t y, const Source& source,
                  const ets_IntRect& section) {
  using To = typename Target::PixelType;
  if (source.size() == 0) return;
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + section.width(), target.width());
  const int64_t y1 = std::min<int64_t>(int64_t{y} + section.height(), target.height());
  const int64_t lastColumn = source.width() - 1;
  const int64_t lastRow = source.height() - 1;
  for (int64_t dy = y0; dy < y1; ++dy) {
    const int64_t sy = std::clamp<int64_t>(section.y1() + (dy - y), 0, lastRow);
    const auto* in = source.row(static_cast<int32_t>(sy));
    To* out = target.row(static_cast<int32_t>(dy));
    for (int64_t dx = x0; dx < x1; ++dx) {
      const int64_t sx = std::clamp<int64_t>(section.x1() + (dx - x), 0, lastColumn);
      out[dx] = Convert<To>::from(in[sx]);
    }
  }
}

// Whether the placed section misses the image, as the float-based images test it.
inline bool missesImage(int32_t x, int32_t y, const ets_IntRect& section, const eim_Image& image) {
  const int64_t xLast = int64_t{x} + section.width() - 1;
  const int64_t yLast = int64_t{y} + section.height() - 1;
  return (x < 0 && xLast < 0) || (x > image.width() && xLast > image.width()) ||
         (y < 0 && yLast < 0) || (y > image.height() && yLast > image.height());
}

}  // namespace pictor::eim_pixels
