// Byte images to and from bitmaps, and the painting of byte and float images through them.
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/eim/pixel_conversion.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

using egr_pixels::Longs;
using egr_pixels::Mask;
using egr_pixels::Shorts;

// Luma weights in 16-bit fixed point: 0.299, 0.587 and 0.114 of 65536, scaled up for the 5- and
// 6-bit components so that their full range maps to 255.
uint8_t grayOf555(uint32_t v) {
  return static_cast<uint8_t>(
      (((v >> 5) & 31) * 307752 + ((v >> 10) & 31) * 156768 + (v & 31) * 59768 + 32768) >> 16);
}
uint8_t grayOf565(uint32_t v) {
  return static_cast<uint8_t>(
      (((v >> 5) & 63) * 153876 + ((v >> 11) & 31) * 156768 + (v & 31) * 59768 + 32768) >> 16);
}
uint8_t grayOfRgb(uint32_t v) {
  return static_cast<uint8_t>(
      (((v >> 8) & 255) * 38469 + ((v >> 16) & 255) * 19596 + (v & 255) * 7471 + 32768) >> 16);
}

// Fills each row of the image from the same bitmap row by gray(row, x).
template <class Gray>
void importRows(eim_ByteImage& image, const egr_Bitmap& bitmap, Gray gray) {
  for (int32_t y = 0; y < image.height(); ++y) {
    uint8_t* out = image.row(y);
    const uint8_t* in = bitmap.row(y);
    for (int32_t x = 0; x < image.width(); ++x) out[x] = gray(in, x);
  }
}

template <class Access, class Pixel>
void exportRows(const eim_ByteImage& image, egr_Bitmap& bitmap, Pixel pixel) {
  for (int32_t y = 0; y < image.height(); ++y) {
    const uint8_t* in = image.row(y);
    uint8_t* out = bitmap.row(y);
    for (int32_t x = 0; x < image.width(); ++x) Access::set(out, x, pixel(in[x]));
  }
}

}  // namespace

eim_ByteImage& eim_ByteImage::operator=(const egr_Bitmap& bitmap) {
  size(bitmap.width(), bitmap.height());
  switch (bitmap.pixelType()) {
    case egr_BIT_MASK:
      importRows(*this, bitmap, [](const uint8_t* row, int32_t x) {
        return static_cast<uint8_t>(Mask::get(row, x) != 0 ? 255 : 0);
      });
      break;
    case egr_BYTE_GRAY:
      importRows(*this, bitmap, [](const uint8_t* row, int32_t x) { return row[x]; });
      break;
    case egr_SHORT_555_RGB:
      importRows(*this, bitmap,
                 [](const uint8_t* row, int32_t x) { return grayOf555(Shorts::get(row, x)); });
      break;
    case egr_SHORT_565_RGB:
      importRows(*this, bitmap,
                 [](const uint8_t* row, int32_t x) { return grayOf565(Shorts::get(row, x)); });
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      importRows(*this, bitmap,
                 [](const uint8_t* row, int32_t x) { return grayOfRgb(Longs::get(row, x)); });
      break;
    default:
      throw ert_NotImplementedError(
          "eim_ByteImage& eim_ByteImage::operator=( const egr_Bitmap& bitmapA ): import of "
          "pixeltype '%i' is not implemented",
          static_cast<int32_t>(bitmap.pixelType()));
  }
  return *this;
}

egr_Bitmap& eim_ByteImage::convertTo(egr_Bitmap& bitmap) const {
  // A cleared bitmap keeps its sides but has no memory: it is re-created too, or the rows would
  // be written to nowhere.
  if (bitmap.width() != widthE || bitmap.height() != heightE || bitmap.size() == 0) {
    bitmap.create(bitmap.pixelType(), widthE, heightE, bitmap.alignExp());
  }
  switch (bitmap.pixelType()) {
    case egr_BIT_MASK:
      exportRows<Mask>(*this, bitmap, [](uint32_t v) { return v != 0 ? 1u : 0u; });
      break;
    case egr_BYTE_GRAY:
      exportRows<egr_pixels::Bytes>(*this, bitmap, [](uint32_t v) { return v; });
      break;
    case egr_SHORT_555_RGB:
      exportRows<Shorts>(*this, bitmap, [](uint32_t v) { return (v >> 3) * 1057; });
      break;
    case egr_SHORT_565_RGB:
      exportRows<Shorts>(*this, bitmap,
                         [](uint32_t v) { return ((v >> 2) << 5) + (v >> 3) * 2049; });
      break;
    case egr_LONG_RGB:
      exportRows<Longs>(*this, bitmap, [](uint32_t v) { return v * 65793; });
      break;
    case egr_LONG_ARGB:
      exportRows<Longs>(*this, bitmap, [](uint32_t v) { return 0xFF000000 | v * 65793; });
      break;
  }
  return bitmap;
}

void eim_ByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  if (size() == 0) return;
  // A view of the pixels, which are rows of bytes without padding.
  egr_Bitmap view;
  view.assign(const_cast<uint8_t*>(data()), egr_BYTE_GRAY, widthE, heightE, 0);
  graphics.drawBitmap(view, x, y, widthE, heightE, 0, 0, widthE, heightE);
}

void eim_ByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                          int32_t height) const {
  eim_ByteImage scaled;
  scaled.rescale(*this, width, height);
  scaled.paint(graphics, x, y);
}

void eim_FloatImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  const float low = min();
  const float high = max();
  const float range = high == low ? 1 : high - low;
  eim_ByteImage bytes;
  bytes.size(widthE, heightE);
  for (int32_t i = 0; i < size(); ++i) {
    bytes.data()[i] = eim_pixels::byteOf((pixelsE[i] - low) * 255 / range);
  }
  bytes.paint(graphics, x, y);
}

void eim_FloatImage::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_NotImplementedError(
      "eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
      "implemented");
}

void eim_ShortImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  if (size() == 0) return;
  eim_ByteImage bytes;
  bytes.import(*this, 0, 255);
  bytes.paint(graphics, x, y);
}

void eim_ShortImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                           int32_t height) const {
  if (size() == 0) return;
  eim_ShortImage scaled;
  scaled.rescale(*this, width, height);
  scaled.paint(graphics, x, y);
}

}  // namespace pictor
