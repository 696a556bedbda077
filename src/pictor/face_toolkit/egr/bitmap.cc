#include "pictor/face_toolkit/egr/bitmap.h"

#include <cstring>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

// A row holds the pixels' bits rounded up to whole units of 2^alignExp bytes.
int64_t bytesPerRowOf(int32_t bitsPerPixel, int32_t width, int32_t alignExp) {
  const int64_t unitBits = int64_t{8} << alignExp;
  const int64_t bits = int64_t{bitsPerPixel} * width;
  return (bits + unitBits - 1) / unitBits * unitBits / 8;
}

}  // namespace

const ebs_ClassId& egr_Bitmap::staticClassId() {
  static const ebs_ClassId& record = ebs_classId("egr_Bitmap");
  return record;
}

const ebs_ClassId& egr_Bitmap::classId() const { return staticClassId(); }

void egr_Bitmap::setGeometry(egr_PixelType pixelType, int32_t width, int32_t height,
                             int32_t alignExp) {
  const int32_t bitsPerPixel = egr_bitsPerPixel(pixelType);
  // A negative side would give a negative row length or memory size: the rows would not fit the
  // memory that is sized from them. Past the limit an exponent pads every row to units of more
  // than 64 KiB, which no format asks for; from 31 on one unit is beyond an int32 row length.
  if (width < 0 || height < 0 || alignExp < 0 || alignExp > kMaxAlignExp) {
    throw ert_RangeError(
        "void egr_Bitmap::create( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
        "alignExpA ):\ninvalid geometry %i x %i with alignment exponent %i",
        width, height, alignExp);
  }
  const int64_t bytesPerRow = bytesPerRowOf(bitsPerPixel, width, alignExp);
  ert_sizeProduct(bytesPerRow, height);  // throws when the memory would not fit an array
  pixelTypeE = pixelType;
  widthE = width;
  heightE = height;
  alignExpE = alignExp;
  bitsPerPixelE = bitsPerPixel;
  bytesPerRowE = static_cast<int32_t>(bytesPerRow);
  clipE = {0, 0, width, height};
}

void egr_Bitmap::create(egr_PixelType pixelType, int32_t width, int32_t height, int32_t alignExp) {
  setGeometry(pixelType, width, height, alignExp);
  if (borrowedE) {
    pixelsE.release();
    borrowedE = false;
  }
  try {
    pixelsE.size(bytesPerRowE * heightE);
  } catch (...) {
    pixelsE.release();
    throw;
  }
}

void egr_Bitmap::assign(uint8_t* data, egr_PixelType pixelType, int32_t width, int32_t height,
                        int32_t alignExp) {
  setGeometry(pixelType, width, height, alignExp);
  pixelsE.attach(data, bytesPerRowE * heightE);
  borrowedE = true;
}

void egr_Bitmap::clear() {
  pixelsE.release();
  borrowedE = false;
}

egr_Bitmap& egr_Bitmap::operator=(const egr_Bitmap& other) {
  if (this == &other) return *this;
  create(other.pixelTypeE, other.widthE, other.heightE, other.alignExpE);
  if (size() > 0) std::memcpy(data(), other.data(), size());
  return *this;
}

bool egr_Bitmap::operator==(const egr_Bitmap& other) const {
  return widthE == other.widthE && heightE == other.heightE && pixelTypeE == other.pixelTypeE &&
         alignExpE == other.alignExpE && size() == other.size() &&
         (size() == 0 || std::memcmp(data(), other.data(), size()) == 0);
}

int32_t egr_Bitmap::getPixel(int32_t x, int32_t y) const {
  const uint8_t* line = row(y);
  switch (pixelTypeE) {
    case egr_BIT_MASK:
      return static_cast<int32_t>(egr_pixels::Mask::get(line, x));
    case egr_BYTE_GRAY:
      return static_cast<int32_t>(egr_pixels::Bytes::get(line, x));
    case egr_SHORT_555_RGB:
    case egr_SHORT_565_RGB:
      return static_cast<int16_t>(egr_pixels::Shorts::get(line, x));
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      return static_cast<int32_t>(egr_pixels::Longs::get(line, x));
  }
  return 0;
}

void egr_Bitmap::setPixel(int32_t x, int32_t y, uint32_t value) {
  if (pixelTypeE < egr_BIT_MASK || pixelTypeE > egr_LONG_ARGB) return;
  egr_pixels::withAccess(pixelTypeE, [&](auto access) { access.set(row(y), x, value); });
}

}  // namespace pictor
