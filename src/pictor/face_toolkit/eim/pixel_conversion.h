// The conversions of pixel values between the typed images, and a visitor of an image by its type.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/numeric.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor::eim_pixels {

// A float kept in a byte: its unsigned integer part (negative gives 0, beyond 2^32 saturates),
// modulo 256. So -3 gives 0 and 300 gives 44.
inline uint8_t byteOf(float value) {
  return static_cast<uint8_t>(base::SaturatingCast<uint32_t>(value));
}

// Convert<To>::from(value) for each pair that assignment converts; a missing overload is a pair
// that it refuses.
template <class To>
struct Convert;

template <>
struct Convert<uint8_t> {
  static uint8_t from(uint8_t value) { return value; }
  static uint8_t from(float value) { return byteOf(value); }
  static uint8_t from(const ebs_Complex& value) { return byteOf(value.abs()); }
};

template <>
struct Convert<float> {
  static float from(uint8_t value) { return value; }
  static float from(float value) { return value; }
  static float from(const ebs_Complex& value) { return value.abs(); }
  static float from(const ebs_AbsPhase& value) { return value.abs; }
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

template <class To, class From, class = void>
struct Convertible : std::false_type {};
template <class To, class From>
struct Convertible<To, From, std::void_t<decltype(Convert<To>::from(std::declval<const From&>()))>>
    : std::true_type {};
template <class To, class From>
constexpr bool isConvertible = Convertible<To, From>::value;

// Calls visit(typed image) for the four typed images and returns its result; false for others.
template <class Visit>
bool visitTyped(const eim_Image& image, Visit&& visit) {
  if (const auto* bytes = dynamic_cast<const eim_ByteImage*>(&image)) return visit(*bytes);
  if (const auto* floats = dynamic_cast<const eim_FloatImage*>(&image)) return visit(*floats);
  if (const auto* complex = dynamic_cast<const eim_ComplexImage*>(&image)) return visit(*complex);
  if (const auto* polar = dynamic_cast<const eim_AbsPhaseImage*>(&image)) return visit(*polar);
  return false;
}

}  // namespace pictor::eim_pixels
