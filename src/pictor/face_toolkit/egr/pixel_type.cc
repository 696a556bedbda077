#include "pictor/face_toolkit/egr/pixel_type.h"

#include <iterator>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

struct PixelTypeRow {
  const char* name;
  int32_t bitsPerPixel;
};

constexpr PixelTypeRow kPixelTypes[] = {
    {"egr_BIT_MASK", 1},       {"egr_BYTE_GRAY", 8}, {"egr_SHORT_555_RGB", 16},
    {"egr_SHORT_565_RGB", 16}, {"egr_LONG_RGB", 32}, {"egr_LONG_ARGB", 32},
};

const PixelTypeRow& rowOf(egr_PixelType pixelType) {
  if (pixelType < 0 || pixelType >= static_cast<int32_t>(std::size(kPixelTypes))) {
    throw ert_Error("ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '%i'",
                    static_cast<int32_t>(pixelType));
  }
  return kPixelTypes[pixelType];
}

// 128^3: a mask bit stands for a colour brighter than mid grey in all three components.
constexpr uint32_t kMaskThreshold = 2097152;

}  // namespace

int32_t egr_bitsPerPixel(egr_PixelType pixelType) { return rowOf(pixelType).bitsPerPixel; }

ebs_String egr_string(egr_PixelType pixelType) { return ert_String(rowOf(pixelType).name); }

egr_PixelType egr_pixelType(const ebs_String& name) {
  for (size_t i = 0; i < std::size(kPixelTypes); ++i) {
    if (name == ert_String(kPixelTypes[i].name)) return static_cast<egr_PixelType>(i);
  }
  throw ert_Error("egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string '%s'",
                  name);
}

esm_OutStream& operator<<(esm_OutStream& out, egr_PixelType pixelType) {
  out.writeChars(rowOf(pixelType).name);
  return out;
}

esm_InStream& operator>>(esm_InStream& in, egr_PixelType& pixelType) {
  ebs_String word;
  word.readWord(in);
  pixelType = egr_pixelType(word);
  return in;
}

void egr_decompose(egr_PixelType pixelType, uint32_t pixel, uint8_t& red, uint8_t& green,
                   uint8_t& blue, uint8_t& alpha) {
  uint32_t r = 0;
  uint32_t g = 0;
  uint32_t b = 0;
  uint32_t a = 255;
  switch (pixelType) {
    case egr_BIT_MASK:
      r = g = b = pixel != 0 ? 255 : 0;
      break;
    case egr_BYTE_GRAY:
      r = g = b = pixel & 0xFF;
      break;
    case egr_SHORT_555_RGB:
      r = (pixel & 0x7C00) >> 7;
      g = (pixel & 0x3E0) >> 2;
      b = (pixel << 3) & 0xFF;
      break;
    case egr_SHORT_565_RGB:
      r = (pixel >> 8) & 0xF8;
      g = (pixel >> 3) & 0xFC;
      b = (pixel << 3) & 0xFF;
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      r = (pixel >> 16) & 0xFF;
      g = (pixel >> 8) & 0xFF;
      b = pixel & 0xFF;
      if (pixelType == egr_LONG_ARGB) a = pixel >> 24;
      break;
    default:
      throw ert_Error(
          "egr_decompose( egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, "
          "uint8& blueA, uint8& alphaA ): unknown pixel type");
  }
  red = static_cast<uint8_t>(r);
  green = static_cast<uint8_t>(g);
  blue = static_cast<uint8_t>(b);
  alpha = static_cast<uint8_t>(a);
}

uint32_t egr_compose(egr_PixelType pixelType, uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t alpha) {
  const uint32_t r = red;
  const uint32_t g = green;
  const uint32_t b = blue;
  switch (pixelType) {
    case egr_BIT_MASK:
      return r * g * b > kMaskThreshold ? 1 : 0;
    case egr_BYTE_GRAY:
      return (r + g + b) / 3;
    case egr_SHORT_555_RGB:
      return ((r << 7) & 0x7C00) | ((g << 2) & 0x3E0) | (b >> 3);
    case egr_SHORT_565_RGB:
      return ((r << 8) & 0xF800) | ((g << 3) & 0x7E0) | (b >> 3);
    case egr_LONG_RGB:
      return (r << 16) | (g << 8) | b;
    case egr_LONG_ARGB:
      return (uint32_t{alpha} << 24) | (r << 16) | (g << 8) | b;
  }
  return 0;
}

}  // namespace pictor
