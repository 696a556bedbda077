#include "pictor/face_toolkit/eim/image.h"

#include <iterator>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

struct TypeName {
  eim_ImageType type;
  const char* name;
};

// Only some of these types have a class; the others are names that callers may print.
constexpr TypeName kTypeNames[] = {
    {eim_BYTE_IMAGE, "ByteImage"},
    {eim_FLOAT_IMAGE, "FloatImage"},
    {eim_COMPLEX_IMAGE, "ComplexImage"},
    {eim_ABS_PHASE_IMAGE, "AbsPhaseImage"},
    {eim_JET_IMAGE, "JetImage"},
    {eim_RGB_BYTE_IMAGE, "RGBByteImage"},
    {eim_RGB_FLOAT_IMAGE, "RGBFloatImage"},
    {eim_UV_BYTE_IMAGE, "UVByteImage"},
    {eim_SEGM_LC_BYTE_IMAGE, "SegmLCByteImage"},
    {eim_INT_IMAGE, "IntImage"},
    {eim_SHORT_IMAGE, "ShortImage"},
    {eim_PYRAMIDAL_IMAGE, "PyramidalImage"},
    {eim_PYRAMIDAL_BYTE_IMAGE, "PyramidalByteImage"},
    {eim_STEREO_IMAGE, "StereoImage"},
    {static_cast<eim_ImageType>(0x201), "StereoByteImage"},
    {static_cast<eim_ImageType>(0x206), "StereoRGBByteImage"},
    {static_cast<eim_ImageType>(0x208), "StereoUVByteImage"},
    {static_cast<eim_ImageType>(0x209), "StereoSeqmLCByteImage"},
    {static_cast<eim_ImageType>(0x301), "StereoPyramidalByteImage"},
    {eim_IMAGE_SEQUENCE, "ImageSequence"},
    {static_cast<eim_ImageType>(0x401), "ByteImageSequence"},
    {static_cast<eim_ImageType>(0x402), "FloatImageSequence"},
    {static_cast<eim_ImageType>(0x406), "RGBByteImageSequence"},
    {static_cast<eim_ImageType>(0x409), "SegmLCByteImageSequence"},
    {static_cast<eim_ImageType>(0x40b), "ShortImageSequence"},
    {static_cast<eim_ImageType>(0x601), "StereoByteImageSequence"},
    {static_cast<eim_ImageType>(0x606), "StereoRGBByteImageSequence"},
    {static_cast<eim_ImageType>(0x609), "StereoSegmLCByteImageSequence"},
};

}  // namespace

ebs_String& operator<<(ebs_String& text, eim_ImageType imageType) {
  for (const TypeName& row : kTypeNames) {
    if (row.type == imageType) {
      text = ebs_String(ert_String(std::string(text.c_str()) + row.name));
      return text;
    }
  }
  throw ert_Error(
      "ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image "
      "type");
}

EBS_DEFINE_ABSTRACT_VALUE_CLASS(eim_Image);

void eim_Image::describe(ebs_Schema<Self>& s) {
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

void eim_Image::assignObject(const ebs_Object& other) {
  const auto* image = ebs_cast<eim_Image>(&other);
  if (!image) ebs_throwCannotConvert(other, staticClassId(), ebs_ConvertText::kTight);
  *this = *image;
}

eim_Image& eim_Image::operator=(const eim_Image&) { return *this; }

bool eim_Image::operator==(const eim_Image& other) const {
  return imageType() == other.imageType();
}

bool eim_Image::equals(const ebs_Object& other) const {
  return classId() == other.classId() && *this == static_cast<const eim_Image&>(other);
}

void eim_Image::notImplemented(const char* format) const {
  throw ert_NotImplementedError(format, className());
}

eim_Image& eim_Image::operator+=(const eim_Image&) {
  notImplemented("operator+=( const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::operator-=(const eim_Image&) {
  notImplemented("operator-=( const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::operator*=(const eim_Image&) {
  notImplemented("operator*=( const eim_Image& ) not implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics&, int32_t, int32_t) const {
  notImplemented(
      "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics& graphics, const ets_Int2DVec& at) const {
  paint(graphics, at.x, at.y);
}

void eim_Image::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  notImplemented(
      "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
      "implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics& graphics, const ets_IntRect& rect) const {
  paint(graphics, rect.x1(), rect.y1(), rect.width(), rect.height());
}

egr_Bitmap& eim_Image::convertTo(egr_Bitmap&) const {
  notImplemented(
      "egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for '%s'");
}

ets_IntRect eim_Image::rescale(const eim_Image&, int32_t, int32_t) {
  throw ert_Error("rescale( const eim_Image&, int32, int32 ) not implementd for '%s'", className());
}

ets_IntRect eim_Image::rescale(const eim_Image&, const ets_IntRect&, int32_t, int32_t) {
  throw ert_Error(
      "rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for '%s'",
      className());
}

eim_Image& eim_Image::copy(const eim_Image&, const ets_IntRect&) {
  notImplemented("copy( const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

eim_Image& eim_Image::copy(int32_t, int32_t, const eim_Image&) {
  notImplemented("copy( int32, int32, const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::copy(const ets_Int2DVec&, const eim_Image&) {
  notImplemented("copy( const ets_Int2DVec&, const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::copy(int32_t, int32_t, const eim_Image&, const ets_IntRect&) {
  notImplemented(
      "copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

eim_Image& eim_Image::copy(const ets_Int2DVec&, const eim_Image&, const ets_IntRect&) {
  notImplemented(
      "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

eim_Image& eim_Image::rotate(const eim_Image&, float, int32_t, int32_t) {
  notImplemented("rotate( const eim_Image&, float, int32, int32 ) not implemented for '%s'");
}

eim_Image& eim_Image::rotate(const eim_Image&, float, const ets_Int2DVec&) {
  notImplemented("rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for '%s'");
}

void eim_Image::warp(const eim_Image&, const ets_Float2DAlt&, int32_t, int32_t) {
  notImplemented(
      "eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not implemented "
      "for %s");
}

eim_Image& eim_Image::mirrorX() { notImplemented("mirrorX() not implemented for '%s'"); }

eim_Image& eim_Image::mirrorY() { notImplemented("mirrorY() not implemented for '%s'"); }

// The near offsets are products in float, the far ones in double, each truncated toward zero. A
// product beyond the int range (a huge rectangle, or a fraction that is NaN or infinite) saturates
// instead of being undefined; every product within the range truncates as a plain conversion does.
ets_IntRect eim_subRect(const ets_IntRect& rect, const ets_FloatRect& fraction) {
  const int32_t w = rect.width();
  const int32_t h = rect.height();
  const auto far = [](double f, int32_t size) {
    return base::SaturatingCast<int32_t>((f - 1) * size);
  };
  return {rect.x1() + base::SaturatingCast<int32_t>(static_cast<float>(w) * fraction.x1()),
          rect.y1() + base::SaturatingCast<int32_t>(static_cast<float>(h) * fraction.y1()),
          rect.x2() + far(fraction.x2(), w), rect.y2() + far(fraction.y2(), h)};
}

ets_FloatRect eim_subRect(const ets_FloatRect& rect, const ets_FloatRect& fraction) {
  const float w = rect.width();
  const float h = rect.height();
  return {rect.x1() + w * fraction.x1(), rect.y1() + h * fraction.y1(),
          static_cast<float>(rect.x2() + (static_cast<double>(fraction.x2()) - 1) * w),
          static_cast<float>(rect.y2() + (static_cast<double>(fraction.y2()) - 1) * h)};
}

}  // namespace pictor
