// What the four typed images do alike, written once over their element types: conversion,
// comparison, arithmetic and pasting.
#include "pictor/face_toolkit/eim/typed_images.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egr/bitmap_obj.h"
#include "pictor/face_toolkit/eim/pixel_conversion.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {
namespace {

using eim_pixels::Convert;
using eim_pixels::isConvertible;
using eim_pixels::missesImage;
using eim_pixels::pasteSection;
using eim_pixels::visitTyped;

// Phases closer than this many units count as equal.
constexpr int32_t kPhaseTolerance = 9;

bool samePixel(uint8_t a, uint8_t b) { return a == b; }
bool samePixel(float a, float b) { return a == b; }
bool samePixel(int32_t a, int32_t b) { return a == b; }
bool samePixel(int16_t a, int16_t b) { return a == b; }
bool samePixel(const ebs_Complex& a, const ebs_Complex& b) {
  return ets_approxEqual(a.re, b.re) && ets_approxEqual(a.im, b.im);
}
bool samePixel(const ebs_AbsPhase& a, const ebs_AbsPhase& b) {
  const auto difference = static_cast<int16_t>(a.phase.angle - b.phase.angle);
  return ets_approxEqual(a.abs, b.abs) && std::abs(difference) <= kPhaseTolerance;
}

// Becomes the source converted pixel by pixel; false when the source's type has no conversion.
template <class Target>
bool assignConverted(Target& target, const eim_Image& source) {
  using To = typename Target::PixelType;
  return visitTyped(source, [&target](const auto& typed) {
    using From = typename std::decay_t<decltype(typed)>::PixelType;
    if constexpr (isConvertible<To, From>) {
      target.size(typed.width(), typed.height());
      const From* in = typed.data();
      To* out = target.data();
      for (int32_t i = 0; i < target.size(); ++i) out[i] = Convert<To>::from(in[i]);
      return true;
    } else {
      return false;
    }
  });
}

template <class Target>
bool equalImages(const Target& image, const eim_Image& other) {
  if (other.imageType() != image.imageType()) return false;
  const auto& typed = static_cast<const Target&>(other);
  if (typed.width() != image.width() || typed.height() != image.height()) return false;
  for (int32_t i = 0; i < image.size(); ++i) {
    if (!samePixel(image.data()[i], typed.data()[i])) return false;
  }
  return true;
}

// The arithmetic operators: op(a, b) combines each pixel with the other image's and returns
// false at compile time for an element type that it does not take.
struct Arithmetic {
  const char* symbol;  // "+=", "-=" or "*="
  const char* verb;    // "add", "subtract" or "multiply with"
};
constexpr Arithmetic kAdd{"+=", "add"};
constexpr Arithmetic kSubtract{"-=", "subtract"};
constexpr Arithmetic kMultiply{"*=", "multiply with"};

template <class Target, class Op>
eim_Image& combine(Target& image, const eim_Image& other, const Arithmetic& arithmetic, Op op) {
  if (other.width() != image.width() || other.height() != image.height()) {
    throw ert_RangeError("eim_Image& %s::operator%s( const eim_Image& imageA ): sizes do not fit",
                         image.className(), arithmetic.symbol);
  }
  using To = typename Target::PixelType;
  const bool done = visitTyped(other, [&](const auto& typed) {
    using From = typename std::decay_t<decltype(typed)>::PixelType;
    if constexpr (std::is_invocable_r_v<bool, Op, To&, const From&>) {
      const From* in = typed.data();
      To* out = image.data();
      for (int32_t i = 0; i < image.size(); ++i) op(out[i], in[i]);
      return true;
    } else {
      return false;
    }
  });
  if (!done) {
    throw ert_Error(
        "eim_Image& %s::operator%s( const eim_Image& imageA ): attempt to %s an "
        "unknown type",
        image.className(), arithmetic.symbol, arithmetic.verb);
  }
  return image;
}

// Byte arithmetic wraps modulo 256; a float operand counts as its unsigned integer part.
uint32_t unsignedOf(uint8_t value) { return value; }
uint32_t unsignedOf(float value) { return base::SaturatingCast<uint32_t>(value); }
uint32_t unsignedOf(int32_t value) { return static_cast<uint32_t>(value); }

template <class From>
constexpr bool isReal = std::is_same_v<From, uint8_t> || std::is_same_v<From, float>;
template <class From>
constexpr bool isByteOperand = isReal<From> || std::is_same_v<From, int32_t>;

// Integer images wrap around; a float operand is truncated towards zero first, and a product
// with one is truncated.
template <class Pixel, class From>
constexpr bool isIntegerOperand = isByteOperand<From> ||
                                  (std::is_same_v<Pixel, int16_t> && std::is_same_v<From, int16_t>);

template <class Pixel>
int64_t integerOf(const Pixel& value) {
  if constexpr (std::is_same_v<Pixel, float>) {
    return base::SaturatingCast<int32_t>(value);
  } else {
    return value;
  }
}

template <class Pixel, class From>
Pixel integerProduct(Pixel a, const From& b) {
  using Unsigned = std::make_unsigned_t<Pixel>;
  if constexpr (std::is_same_v<From, float>) {
    return static_cast<Pixel>(base::SaturatingCast<int32_t>(static_cast<float>(a) * b));
  } else {
    return static_cast<Pixel>(
        static_cast<Unsigned>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
  }
}

float magnitudeOf(uint8_t value) { return value; }
float magnitudeOf(float value) { return value; }
float magnitudeOf(const ebs_Complex& value) { return value.abs(); }
float magnitudeOf(const ebs_AbsPhase& value) { return value.abs; }
float magnitudeOf(int32_t value) { return static_cast<float>(value); }
template <class From>
constexpr bool isFloatOperand = isReal<From> || std::is_same_v<From, ebs_Complex> ||
                                std::is_same_v<From, ebs_AbsPhase> || std::is_same_v<From, int32_t>;
template <class From>
constexpr bool isFloatBased =
    isReal<From> || std::is_same_v<From, ebs_Complex> || std::is_same_v<From, ebs_AbsPhase>;

ebs_Complex complexOf(const ebs_Complex& value) { return value; }
ebs_Complex complexOf(const ebs_AbsPhase& value) { return ebs_Complex(value); }

// Pastes from a source of the four types, converted as in assignment.
template <class Target>
bool pasteConverted(Target& target, int32_t x, int32_t y, const eim_Image& source,
                    const ets_IntRect& section) {
  using To = typename Target::PixelType;
  return visitTyped(source, [&](const auto& typed) {
    using From = typename std::decay_t<decltype(typed)>::PixelType;
    if constexpr (isConvertible<To, From>) {
      pasteSection(target, x, y, typed, section);
      return true;
    } else {
      return false;
    }
  });
}

// The texts in which the float-based images report a paste that they refuse.
struct PasteTexts {
  const char* sameImage;
  const char* noSection;
  const char* unknownSource;
  const char* sameImageResized;
};

template <class Target>
eim_Image& pasteFloatBased(Target& target, int32_t x, int32_t y, const eim_Image& source,
                           const ets_IntRect& section, const PasteTexts& texts,
                           bool warnWhenMissing) {
  if (&source == &target) throw ert_Error("%s", texts.sameImage);
  if (source.size() == 0) return target;
  if (missesImage(x, y, section, target)) {
    if (!warnWhenMissing) throw ert_Error("%s", texts.noSection);
    ert_printMessage("%s", texts.noSection);
    return target;
  }
  const bool floatBased =
      source.imageType() >= eim_BYTE_IMAGE && source.imageType() <= eim_ABS_PHASE_IMAGE;
  if (!floatBased || !pasteConverted(target, x, y, source, section)) {
    throw ert_Error("%s", texts.unknownSource);
  }
  return target;
}

template <class Target>
eim_Image& copyResized(Target& target, const eim_Image& source, const ets_IntRect& section,
                       const char* sameImage) {
  if (&source == &target) throw ert_Error("%s", sameImage);
  target.size(section.width(), section.height());
  // A source without pixels has no edge to repeat and pastes nothing: the section is 0 rather
  // than whatever the buffer held.
  if (source.size() == 0) {
    target.fill(typename Target::PixelType{});
    return target;
  }
  return target.copy(0, 0, source, section);
}

constexpr PasteTexts kFloatPaste{
    "eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination "
    "and source is the same image",
    "eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
    "source rectangle",
    "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown",
    "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
    "same image"};
constexpr PasteTexts kComplexPaste{
    "void eim_ComplexImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): "
    "destination and source is the same image",
    "void eim_ComplexImage::copy( int32, int32, const eim_Image& ): no section shared by "
    "destination and source rectangle",
    "void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): source image type "
    "unknown",
    "void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): destination and source "
    "is the same image"};
constexpr PasteTexts kAbsPhasePaste{
    "eim_AbsPhaseImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): "
    "destination and source is the same image",
    "eim_AbsPhaseImage::copy( int32, int32, const eim_Image& ): no section shared by destination "
    "and source rectangle",
    "eim_AbsPhaseImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown",
    "copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image"};

}  // namespace

// Names of the compression types.

ebs_String& operator<<(ebs_String& text, eim_CompressionType type) {
  const char* name = type == eim_UNCOMPRESSED ? "eim_UNCOMPRESSED"
                     : type == eim_4x4_PATCH  ? "eim_4x4_PATCH"
                                              : nullptr;
  if (!name) {
    throw ert_Error(
        "ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA ): "
        "undefined compression type");
  }
  text = ebs_String(ert_String(std::string(text.c_str()) + name));
  return text;
}

const ebs_String& operator>>(const ebs_String& text, eim_CompressionType& type) {
  if (text == ert_String("eim_UNCOMPRESSED")) {
    type = eim_UNCOMPRESSED;
  } else if (text == ert_String("eim_4x4_PATCH")) {
    type = eim_4x4_PATCH;
  } else {
    throw ert_Error(
        "const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& "
        "compressionTypeA ): could not parse '%s'",
        text);
  }
  return text;
}

// The byte image.

EBS_DEFINE_VALUE_CLASS(eim_ByteImage);

void eim_ByteImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) {
    if (const auto* image = ebs_cast<eim_Image>(&other)) {
      self = *image;
    } else if (const auto* bitmap = ebs_cast<egr_BitmapObj>(&other)) {
      self = static_cast<const egr_Bitmap&>(*bitmap);
    } else if (const auto* preImage = ebs_cast<eim_PreImage>(&other)) {
      preImage->getByteImage(self);
    } else {
      throw ert_Error("%s:\ncannot convert %s into %s",
                      "ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA )",
                      other.className(), self.className());
    }
  });
}

eim_ImageType eim_ByteImage::imageType() const { return eim_BYTE_IMAGE; }

eim_Image& eim_ByteImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  if (other.imageType() == eim_BYTE_IMAGE) {
    if (const auto* bytes = dynamic_cast<const eim_ByteImage*>(&other)) {
      pixelsE.assignValues(bytes->data(), bytes->size());
      widthE = bytes->widthE;
      heightE = bytes->heightE;
      compressionTypeE = bytes->compressionTypeE;
      return *this;
    }
  }
  if (const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&other))
    return *this = lc->yImage();
  if (!assignConverted(*this, other)) {
    throw ert_Error(
        "eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unknown type");
  }
  return *this;
}

bool eim_ByteImage::operator==(const eim_Image& other) const { return equalImages(*this, other); }

eim_Image& eim_ByteImage::operator+=(const eim_Image& other) {
  return combine(
      *this, other, kAdd,
      [](uint8_t& a,
         const auto& b) -> std::enable_if_t<isByteOperand<std::decay_t<decltype(b)>>, bool> {
        a = static_cast<uint8_t>(a + unsignedOf(b));
        return true;
      });
}

eim_Image& eim_ByteImage::operator-=(const eim_Image& other) {
  return combine(
      *this, other, kSubtract,
      [](uint8_t& a,
         const auto& b) -> std::enable_if_t<isByteOperand<std::decay_t<decltype(b)>>, bool> {
        a = static_cast<uint8_t>(a - unsignedOf(b));
        return true;
      });
}

eim_Image& eim_ByteImage::operator*=(const eim_Image& other) {
  return combine(
      *this, other, kMultiply,
      [](uint8_t& a,
         const auto& b) -> std::enable_if_t<isByteOperand<std::decay_t<decltype(b)>>, bool> {
        if constexpr (std::is_same_v<std::decay_t<decltype(b)>, float>) {
          a = eim_pixels::byteOf(static_cast<float>(a) * b);
        } else {
          a = static_cast<uint8_t>(a * unsignedOf(b));
        }
        return true;
      });
}

eim_Image& eim_ByteImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(*this, source, section,
                     "void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& "
                     "sectionA ): destination and source is the same image");
}

eim_Image& eim_ByteImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_ByteImage::copy(int32_t x, int32_t y, const eim_Image& source,
                               const ets_IntRect& section) {
  if (&source == this) {
    const eim_ByteImage copied(*this);
    return copy(x, y, copied, section);
  }
  const bool accepted = ebs_isKindOf(source, eim_ByteImage::staticClassId()) ||
                        ebs_isKindOf(source, eim_FloatImage::staticClassId());
  if (!accepted || !pasteConverted(*this, x, y, source, section)) {
    throw ert_NotImplementedError(
        "void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
        "ets_IntRect& sectionA ): cannot copy from '%s'",
        source.className());
  }
  return *this;
}

eim_Image& eim_ByteImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_ByteImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

eim_ByteImage& eim_ByteImage::import(const eim_Image& image, ebs_CmplConvType type, float min,
                                     float max) {
  const char* signature =
      "eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, "
      "float minA, float maxA )";
  const float scale = 255 / (max - min);
  const auto picture = [&](const auto& typed, auto value) {
    size(typed.width(), typed.height());
    if (type < ebs_CMPL_REAL || type > ebs_CMPL_ABS) {
      throw ert_Error("%s: wrong conversion type", signature);
    }
    for (int32_t i = 0; i < size(); ++i) {
      pixelsE[i] = eim_pixels::byteOf(scale * (value(typed.data()[i]) - min));
    }
  };
  if (const auto* complex = dynamic_cast<const eim_ComplexImage*>(&image)) {
    picture(*complex, [type](const ebs_Complex& c) {
      return type == ebs_CMPL_REAL ? c.re : type == ebs_CMPL_IMAG ? c.im : c.abs();
    });
  } else if (const auto* polar = dynamic_cast<const eim_AbsPhaseImage*>(&image)) {
    picture(*polar, [type](const ebs_AbsPhase& p) {
      return type == ebs_CMPL_REAL   ? p.abs * p.phase.cos()
             : type == ebs_CMPL_IMAG ? p.abs * p.phase.sin()
                                     : p.abs;
    });
  } else {
    throw ert_Error("%s: only complex valued images allowed", signature);
  }
  return *this;
}

// The float image.

EBS_DEFINE_VALUE_CLASS(eim_FloatImage);

void eim_FloatImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_ImageType eim_FloatImage::imageType() const { return eim_FLOAT_IMAGE; }

eim_Image& eim_FloatImage::operator=(const eim_Image& other) {
  if (&other != this && !assignConverted(*this, other)) {
    throw ert_Error(
        "eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type");
  }
  return *this;
}

bool eim_FloatImage::operator==(const eim_Image& other) const { return equalImages(*this, other); }

eim_Image& eim_FloatImage::operator+=(const eim_Image& other) {
  return combine(
      *this, other, kAdd,
      [](float& a,
         const auto& b) -> std::enable_if_t<isFloatOperand<std::decay_t<decltype(b)>>, bool> {
        a += magnitudeOf(b);
        return true;
      });
}

eim_Image& eim_FloatImage::operator-=(const eim_Image& other) {
  return combine(
      *this, other, kSubtract,
      [](float& a,
         const auto& b) -> std::enable_if_t<isFloatOperand<std::decay_t<decltype(b)>>, bool> {
        a -= magnitudeOf(b);
        return true;
      });
}

eim_Image& eim_FloatImage::operator*=(const eim_Image& other) {
  return combine(
      *this, other, kMultiply,
      [](float& a,
         const auto& b) -> std::enable_if_t<isFloatOperand<std::decay_t<decltype(b)>>, bool> {
        a *= magnitudeOf(b);
        return true;
      });
}

eim_FloatImage& eim_FloatImage::operator*=(float factor) {
  for (float& value : pixelsE) value *= factor;
  return *this;
}

eim_Image& eim_FloatImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(*this, source, section, kFloatPaste.sameImageResized);
}

eim_Image& eim_FloatImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_FloatImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                const ets_IntRect& section) {
  return pasteFloatBased(*this, x, y, source, section, kFloatPaste, false);
}

eim_Image& eim_FloatImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_FloatImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

namespace {

float meanOf(const ert_TmplArr<float>& pixels) {
  double sum = 0;
  for (const float value : pixels) sum += value;
  return pixels.empty() ? 0 : static_cast<float>(sum / pixels.size());
}

}  // namespace

eim_FloatImage& eim_FloatImage::fadeToMean() {
  const int32_t cx = widthE >> 1;
  const int32_t cy = heightE >> 1;
  // A picture one pixel wide has no half width to fade over: its logistic would divide 0 by 0 and
  // turn the pixel into NaN, so it stays as it is.
  if (cx == 0) return *this;
  float sum = 0;
  for (const float value : pixelsE) sum += value;
  const float mean = sum / static_cast<float>(pixelsE.size());
  const int32_t r0 = cx - (widthE >> 3);
  for (int32_t y = 0; y < heightE; ++y) {
    for (int32_t x = 0; x < widthE; ++x) {
      const float d = eim_centreDistance(x, y, cx, cy);
      // The logistic's argument (d - r0) 8 / cx is formed in double: in float, d - r0 would
      // round away the low bits of the distance.
      const double exponent = (double{d} - r0) * 8.0 / cx;
      const auto weight = static_cast<float>(1 / (std::exp(exponent) + 1));
      float& value = at(x, y);
      value = static_cast<float>(double{weight * value} + double{mean} * (1.0 - weight));
    }
  }
  return *this;
}

eim_FloatImage& eim_FloatImage::standardize() {
  const float mean = meanOf(pixelsE);
  double squares = 0;
  for (const float value : pixelsE) squares += double{value} * value;
  const double variance = pixelsE.empty() ? 0 : squares / pixelsE.size() - double{mean} * mean;
  const float deviation = variance > 0 ? static_cast<float>(std::sqrt(variance)) : 0;
  // Multiplied by the reciprocal of the deviation, not divided by it: the feature vectors that
  // are made from standardised patches are defined with this rounding.
  const float scale = deviation > 0 ? 1 / deviation : 0;
  for (float& value : pixelsE) value = (value - mean) * scale;
  return *this;
}

float eim_FloatImage::min() const {
  if (pixelsE.empty()) {
    ert_printMessage("min: image is empty");
    return 0;
  }
  return *std::min_element(pixelsE.begin(), pixelsE.end());
}

float eim_FloatImage::max() const {
  if (pixelsE.empty()) {
    ert_printMessage("max: image is empty");
    return 0;
  }
  return *std::max_element(pixelsE.begin(), pixelsE.end());
}

// The complex image.

EBS_DEFINE_VALUE_CLASS(eim_ComplexImage);

void eim_ComplexImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_ImageType eim_ComplexImage::imageType() const { return eim_COMPLEX_IMAGE; }

eim_Image& eim_ComplexImage::operator=(const eim_Image& other) {
  if (&other != this && !assignConverted(*this, other)) {
    throw ert_Error(
        "eim_Image& eim_ComplexImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unknown type");
  }
  return *this;
}

bool eim_ComplexImage::operator==(const eim_Image& other) const {
  return equalImages(*this, other);
}

eim_Image& eim_ComplexImage::operator+=(const eim_Image& other) {
  return combine(
      *this, other, kAdd,
      [](ebs_Complex& a,
         const auto& b) -> std::enable_if_t<isFloatBased<std::decay_t<decltype(b)>>, bool> {
        if constexpr (isReal<std::decay_t<decltype(b)>>) {
          a.re += static_cast<float>(b);
        } else {
          const ebs_Complex c = complexOf(b);
          a.re += c.re;
          a.im += c.im;
        }
        return true;
      });
}

eim_Image& eim_ComplexImage::operator-=(const eim_Image& other) {
  return combine(
      *this, other, kSubtract,
      [](ebs_Complex& a,
         const auto& b) -> std::enable_if_t<isFloatBased<std::decay_t<decltype(b)>>, bool> {
        if constexpr (isReal<std::decay_t<decltype(b)>>) {
          a.re -= static_cast<float>(b);
        } else {
          const ebs_Complex c = complexOf(b);
          a.re -= c.re;
          a.im -= c.im;
        }
        return true;
      });
}

eim_Image& eim_ComplexImage::operator*=(const eim_Image& other) {
  return combine(
      *this, other, kMultiply,
      [](ebs_Complex& a,
         const auto& b) -> std::enable_if_t<isFloatBased<std::decay_t<decltype(b)>>, bool> {
        if constexpr (isReal<std::decay_t<decltype(b)>>) {
          a.re *= static_cast<float>(b);
          a.im *= static_cast<float>(b);
        } else {
          const ebs_Complex c = complexOf(b);
          a = ebs_Complex(a.re * c.re - a.im * c.im, a.re * c.im + a.im * c.re);
        }
        return true;
      });
}

eim_ComplexImage& eim_ComplexImage::operator+=(const ebs_Complex& constant) {
  for (ebs_Complex& value : pixelsE) {
    value.re += constant.re;
    value.im += constant.im;
  }
  return *this;
}

eim_Image& eim_ComplexImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(*this, source, section, kComplexPaste.sameImageResized);
}

eim_Image& eim_ComplexImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_ComplexImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                  const ets_IntRect& section) {
  return pasteFloatBased(*this, x, y, source, section, kComplexPaste, false);
}

// The magnitude-phase image.

EBS_DEFINE_VALUE_CLASS(eim_AbsPhaseImage);

void eim_AbsPhaseImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_ImageType eim_AbsPhaseImage::imageType() const { return eim_ABS_PHASE_IMAGE; }

eim_Image& eim_AbsPhaseImage::operator=(const eim_Image& other) {
  if (&other != this && !assignConverted(*this, other)) {
    throw ert_Error(
        "eim_Image& eim_AbsPhaseImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unknown type");
  }
  return *this;
}

bool eim_AbsPhaseImage::operator==(const eim_Image& other) const {
  return equalImages(*this, other);
}

eim_Image& eim_AbsPhaseImage::operator*=(const eim_Image& other) {
  return combine(
      *this, other, kMultiply,
      [](ebs_AbsPhase& a,
         const auto& b) -> std::enable_if_t<isFloatBased<std::decay_t<decltype(b)>>, bool> {
        using From = std::decay_t<decltype(b)>;
        if constexpr (isReal<From>) {
          a.abs *= std::fabs(static_cast<float>(b));
        } else {
          const ebs_AbsPhase polar = Convert<ebs_AbsPhase>::from(b);
          a.abs *= polar.abs;
          a.phase = ebs_Phase(a.phase.angle + polar.phase.angle);  // wraps at 16 bits
        }
        return true;
      });
}

eim_Image& eim_AbsPhaseImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(*this, source, section, kAbsPhasePaste.sameImageResized);
}

eim_Image& eim_AbsPhaseImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_AbsPhaseImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                   const ets_IntRect& section) {
  return pasteFloatBased(*this, x, y, source, section, kAbsPhasePaste, true);
}

eim_Image& eim_AbsPhaseImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_AbsPhaseImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

// The integer images.

namespace {

template <class Image>
eim_Image& addIntegers(Image& image, const eim_Image& other, const Arithmetic& arithmetic,
                       int32_t sign) {
  using Pixel = typename Image::PixelType;
  using Unsigned = std::make_unsigned_t<Pixel>;
  return combine(image, other, arithmetic,
                 [sign](Pixel& a, const auto& b)
                     -> std::enable_if_t<isIntegerOperand<Pixel, std::decay_t<decltype(b)>>, bool> {
                   const auto term = static_cast<uint32_t>(integerOf(b));
                   const uint32_t sum =
                       sign > 0 ? static_cast<uint32_t>(a) + term : static_cast<uint32_t>(a) - term;
                   a = static_cast<Pixel>(static_cast<Unsigned>(sum));
                   return true;
                 });
}

template <class Image>
eim_Image& multiplyIntegers(Image& image, const eim_Image& other) {
  using Pixel = typename Image::PixelType;
  return combine(image, other, kMultiply,
                 [](Pixel& a, const auto& b)
                     -> std::enable_if_t<isIntegerOperand<Pixel, std::decay_t<decltype(b)>>, bool> {
                   a = integerProduct(a, b);
                   return true;
                 });
}

// Pastes from one of the listed image types, else throws the unknown-source text.
template <class Target>
eim_Image& pasteInteger(Target& target, int32_t x, int32_t y, const eim_Image& source,
                        const ets_IntRect& section, const char* sameImage, const char* noSection,
                        bool warnWhenMissing, const char* unknownSource,
                        std::initializer_list<eim_ImageType> accepted) {
  if (&source == &target) throw ert_Error("%s", sameImage);
  if (source.size() == 0) return target;
  if (missesImage(x, y, section, target)) {
    if (!warnWhenMissing) throw ert_Error("%s", noSection);
    ert_printMessage("%s", noSection);
    return target;
  }
  const bool known =
      std::find(accepted.begin(), accepted.end(), source.imageType()) != accepted.end();
  if (!known || !pasteConverted(target, x, y, source, section)) {
    throw ert_Error("%s", unknownSource);
  }
  return target;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(eim_IntImage);

void eim_IntImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_ImageType eim_IntImage::imageType() const { return eim_INT_IMAGE; }

eim_Image& eim_IntImage::operator=(const eim_Image& other) {
  if (&other != this && !assignConverted(*this, other)) {
    throw ert_Error(
        "eim_Image& eim_IntImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unknown type");
  }
  return *this;
}

bool eim_IntImage::operator==(const eim_Image& other) const { return equalImages(*this, other); }

eim_Image& eim_IntImage::operator+=(const eim_Image& other) {
  return addIntegers(*this, other, kAdd, 1);
}

eim_Image& eim_IntImage::operator-=(const eim_Image& other) {
  return addIntegers(*this, other, kSubtract, -1);
}

eim_Image& eim_IntImage::operator*=(const eim_Image& other) {
  return multiplyIntegers(*this, other);
}

eim_Image& eim_IntImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(
      *this, source, section,
      "eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
      "same image");
}

eim_Image& eim_IntImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_IntImage::copy(int32_t x, int32_t y, const eim_Image& source,
                              const ets_IntRect& section) {
  return pasteInteger(
      *this, x, y, source, section,
      "eim_IntImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination "
      "and source is the same image",
      "eim_IntImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
      "source rectangle",
      false,
      "eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown",
      {eim_BYTE_IMAGE, eim_FLOAT_IMAGE, eim_INT_IMAGE});
}

eim_Image& eim_IntImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_IntImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

EBS_DEFINE_VALUE_CLASS(eim_ShortImage);

void eim_ShortImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_ImageType eim_ShortImage::imageType() const { return eim_SHORT_IMAGE; }

eim_Image& eim_ShortImage::operator=(const eim_Image& other) {
  if (const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&other))
    return *this = lc->yImage();
  if (&other != this && !assignConverted(*this, other)) {
    throw ert_Error(
        "eim_Image& eim_ShortImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unknown type");
  }
  return *this;
}

bool eim_ShortImage::operator==(const eim_Image& other) const { return equalImages(*this, other); }

eim_Image& eim_ShortImage::operator+=(const eim_Image& other) {
  return addIntegers(*this, other, kAdd, 1);
}

eim_Image& eim_ShortImage::operator-=(const eim_Image& other) {
  return addIntegers(*this, other, kSubtract, -1);
}

eim_Image& eim_ShortImage::operator*=(const eim_Image& other) {
  return multiplyIntegers(*this, other);
}

eim_Image& eim_ShortImage::copy(const eim_Image& source, const ets_IntRect& section) {
  return copyResized(
      *this, source, section,
      "eim_ShortImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is "
      "the same image");
}

eim_Image& eim_ShortImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_ShortImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                const ets_IntRect& section) {
  constexpr const char* kSignature =
      "void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
      "sectionA )";
  return pasteInteger(
      *this, x, y, source, section,
      ert_format("%s: destination and source is the same image", kSignature).c_str(),
      ert_format("%s: no section shared by destination and source rectangle", kSignature).c_str(),
      true, ert_format("%s: source image type unknown", kSignature).c_str(),
      {eim_BYTE_IMAGE, eim_FLOAT_IMAGE, eim_SHORT_IMAGE});
}

eim_Image& eim_ShortImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_ShortImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

eim_ShortImage& eim_ShortImage::import(const eim_Image& image, ebs_CmplConvType type, float min,
                                       float max) {
  const char* signature =
      "eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, "
      "float minA, float maxA )";
  const float scale = 65534 / (max - min);
  const float offset = (max + min) * 0.5f;
  const auto picture = [&](const auto& typed, auto value, bool floor) {
    size(typed.width(), typed.height());
    if (type < ebs_CMPL_REAL || type > ebs_CMPL_ABS) {
      throw ert_Error("%s: wrong conversion type", signature);
    }
    for (int32_t i = 0; i < size(); ++i) {
      const float scaled = scale * (value(typed.data()[i]) - offset);
      pixelsE[i] =
          static_cast<int16_t>(base::SaturatingCast<int32_t>(floor ? std::floor(scaled) : scaled));
    }
  };
  if (const auto* complex = dynamic_cast<const eim_ComplexImage*>(&image)) {
    picture(
        *complex,
        [type](const ebs_Complex& c) {
          return type == ebs_CMPL_REAL ? c.re : type == ebs_CMPL_IMAG ? c.im : c.abs();
        },
        false);
  } else if (const auto* polar = dynamic_cast<const eim_AbsPhaseImage*>(&image)) {
    picture(
        *polar,
        [type](const ebs_AbsPhase& p) {
          return type == ebs_CMPL_REAL   ? p.abs * p.phase.cos()
                 : type == ebs_CMPL_IMAG ? p.abs * p.phase.sin()
                                         : p.abs;
        },
        true);
  } else {
    throw ert_Error("%s: only complex valued images allowed", signature);
  }
  return *this;
}

eim_ByteImage& eim_ByteImage::import(const eim_ShortImage& image, float min, float max) {
  size(image.width(), image.height());
  const float scale = 255 / (max - min);
  for (int32_t i = 0; i < size(); ++i) {
    pixelsE[i] = eim_pixels::byteOf(scale * (static_cast<float>(image.data()[i]) - min));
  }
  return *this;
}

}  // namespace pictor
