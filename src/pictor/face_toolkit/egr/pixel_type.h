// The pixel formats of bitmaps, their names, and the split of a pixel value into 8-bit components.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"

namespace pictor {

class esm_InStream;
class esm_OutStream;

// 16- and 32-bit pixels are stored as little-endian integers.
enum egr_PixelType : int32_t {
  egr_BIT_MASK = 0,       // one bit, eight pixels a byte, the leftmost in the top bit
  egr_BYTE_GRAY = 1,      // one grey byte
  egr_SHORT_555_RGB = 2,  // red in bits 10-14, green 5-9, blue 0-4; bit 15 is ignored
  egr_SHORT_565_RGB = 3,  // red in bits 11-15, green 5-10, blue 0-4
  egr_LONG_RGB = 4,   // red in bits 16-23, green 8-15, blue 0-7; bits 24-31 are 0 when made here
  egr_LONG_ARGB = 5,  // as egr_LONG_RGB with alpha in bits 24-31
};

// The bits per pixel; throws ert_Error for a value outside the enumeration.
int32_t egr_bitsPerPixel(egr_PixelType pixelType);

// The name, "egr_BYTE_GRAY" and so on; throws ert_Error for a value outside the enumeration.
ebs_String egr_string(egr_PixelType pixelType);

// The type of that exact name; throws ert_Error for any other text.
egr_PixelType egr_pixelType(const ebs_String& name);

// Streams carry the name alone; reading takes one word.
esm_OutStream& operator<<(esm_OutStream& out, egr_PixelType pixelType);
esm_InStream& operator>>(esm_InStream& in, egr_PixelType& pixelType);

// The components of a pixel value. 5- and 6-bit components come back in the top bits of the byte
// with zero low bits; types without alpha give alpha 255, and a mask bit gives black or white.
// Throws ert_Error for an unknown type, leaving the outputs unchanged.
void egr_decompose(egr_PixelType pixelType, uint32_t pixel, uint8_t& red, uint8_t& green,
                   uint8_t& blue, uint8_t& alpha);

// The pixel value of the components; 0 for an unknown type. Grey is the truncated mean, and a mask
// bit is set when red x green x blue exceeds 128^3.
uint32_t egr_compose(egr_PixelType pixelType, uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t alpha);

}  // namespace pictor
