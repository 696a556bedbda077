#include "pictor/face_toolkit/eim/rgb_byte_image.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/egr/bitmap_obj.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/eim/pixel_conversion.h"
#include "pictor/face_toolkit/eim/pixel_image_stream.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/eim/rescale_sampling.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

using egr_pixels::Longs;
using egr_pixels::Mask;
using egr_pixels::Shorts;
using eim_rescale::Fraction;
using eim_rescale::stepFor;
using eim_rescale::Tap;
using eim_rescale::tapAt;

uint8_t clampByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
uint8_t clampByte(float value) { return clampByte(base::SaturatingCast<int32_t>(value)); }

// Applies op to each channel pair.
template <class Op>
ebs_RGBByte channels(const ebs_RGBByte& a, const ebs_RGBByte& b, Op op) {
  return {op(a.r, b.r), op(a.g, b.g), op(a.b, b.b)};
}

// Each pixel from the luma pixel at its position and the chroma pixel whose block holds it.
void convertLumaAndChroma(const eim_SegmLCByteImage& image, int32_t ratio,
                          eim_RGBByteImage& colour) {
  colour.size(image.width(), image.height());
  for (int32_t y = 0; y < colour.height(); ++y) {
    for (int32_t x = 0; x < colour.width(); ++x) {
      colour.at(x, y) =
          eim_yuv::colourOf(image.yImage().at(x, y), image.uvImage().at(x >> ratio, y >> ratio));
    }
  }
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(eim_RGBByteImage);

void eim_RGBByteImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) {
    if (const auto* image = ebs_cast<eim_Image>(&other)) {
      self = *image;
    } else if (const auto* bitmap = ebs_cast<egr_BitmapObj>(&other)) {
      self = static_cast<const egr_Bitmap&>(*bitmap);
    } else if (const auto* preImage = ebs_cast<eim_PreImage>(&other)) {
      preImage->getRGBByteImage(self);
    } else {
      throw ert_Error("%s:\ncannot convert %s into %s",
                      "ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA )",
                      other.className(), "eim_RGBByteImage");
    }
  });
}

eim_ImageType eim_RGBByteImage::imageType() const { return eim_RGB_BYTE_IMAGE; }

eim_Image& eim_RGBByteImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  if (const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&other)) {
    const int32_t ratio = lc->log2SizeRatio();
    const bool aligned = lc->uvOffsetX() == 0 && lc->uvOffsetY() == 0 &&
                         (int64_t{lc->uvImage().width()} << ratio) == lc->width() &&
                         (int64_t{lc->uvImage().height()} << ratio) == lc->height();
    if (aligned) {
      convertLumaAndChroma(*lc, ratio, *this);
      return *this;
    }
    // The copy is converted here, not assigned: an image without luma or chroma pixels leaves the
    // copy's planes as they were, so assigning it would start over without end.
    eim_SegmLCByteImage full(*lc);
    full.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
    const bool covered =
        full.uvImage().width() >= full.width() && full.uvImage().height() >= full.height();
    if (full.size() > 0 && !covered) {
      // A chroma plane emptied by hand gives nothing to read at the luma's positions.
      throw ert_Error(
          "eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): uvImage has "
          "different size than yImage: %dx%d versus %dx%d",
          full.uvImage().width(), full.uvImage().height(), full.width(), full.height());
    }
    convertLumaAndChroma(full, 0, *this);
    return *this;
  }
  const bool done = eim_pixels::visitTyped(other, [this](const auto& typed) {
    using From = typename std::decay_t<decltype(typed)>::PixelType;
    if constexpr (eim_pixels::isConvertible<ebs_RGBByte, From>) {
      size(typed.width(), typed.height());
      for (int32_t i = 0; i < size(); ++i) {
        pixelsE[i] = eim_pixels::Convert<ebs_RGBByte>::from(typed.data()[i]);
      }
      return true;
    } else {
      return false;
    }
  });
  if (!done) {
    throw ert_Error(
        "eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unhandled type");
  }
  return *this;
}

bool eim_RGBByteImage::operator==(const eim_Image& other) const {
  if (other.imageType() != eim_RGB_BYTE_IMAGE) return false;
  const auto& typed = static_cast<const eim_RGBByteImage&>(other);
  return typed.width() == widthE && typed.height() == heightE &&
         std::equal(pixelsE.begin(), pixelsE.end(), typed.data());
}

eim_Image& eim_RGBByteImage::operator+=(const eim_Image& other) {
  if (other.width() != widthE || other.height() != heightE) {
    throw ert_RangeError(
        "eim_Image& eim_RGBByteImage::operator+=( const eim_Image& imageA ): sizes do not fit");
  }
  const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&other);
  if (!colour) {
    throw ert_Error(
        "eim_Image& eim_RGBByteImage::operator+=( const eim_Image& imageA ): attempt to add an "
        "unhandled type");
  }
  for (int32_t i = 0; i < size(); ++i) {
    pixelsE[i] = channels(pixelsE[i], colour->data()[i],
                          [](uint8_t a, uint8_t b) { return clampByte(a + b); });
  }
  return *this;
}

eim_Image& eim_RGBByteImage::operator-=(const eim_Image& other) {
  if (other.width() != widthE || other.height() != heightE) {
    throw ert_RangeError(
        "eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA ): sizes do not fit");
  }
  const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&other);
  if (!colour) {
    throw ert_Error(
        "eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA ): attempt to subtract "
        "an unhandled type");
  }
  for (int32_t i = 0; i < size(); ++i) {
    pixelsE[i] = channels(pixelsE[i], colour->data()[i],
                          [](uint8_t a, uint8_t b) { return clampByte(a - b); });
  }
  return *this;
}

eim_RGBByteImage& eim_RGBByteImage::operator=(const egr_Bitmap& bitmap) {
  size(bitmap.width(), bitmap.height());
  const auto rows = [&](auto pixel) {
    for (int32_t y = 0; y < heightE; ++y) {
      const uint8_t* in = bitmap.row(y);
      ebs_RGBByte* out = row(y);
      for (int32_t x = 0; x < widthE; ++x) out[x] = pixel(in, x);
    }
  };
  const auto byte = [](uint32_t v) { return static_cast<uint8_t>(v); };
  switch (bitmap.pixelType()) {
    case egr_BIT_MASK:
      rows([&](const uint8_t* in, int32_t x) {
        const uint8_t level = Mask::get(in, x) != 0 ? 255 : 0;
        return ebs_RGBByte{level, level, level};
      });
      break;
    case egr_BYTE_GRAY:
      rows([](const uint8_t* in, int32_t x) { return ebs_RGBByte{in[x], in[x], in[x]}; });
      break;
    case egr_SHORT_555_RGB:
      rows([&](const uint8_t* in, int32_t x) {
        const uint32_t v = Shorts::get(in, x);
        return ebs_RGBByte{byte(((v >> 10) & 31) << 3), byte(((v >> 5) & 31) << 3),
                           byte((v & 31) << 3)};
      });
      break;
    case egr_SHORT_565_RGB:
      rows([&](const uint8_t* in, int32_t x) {
        const uint32_t v = Shorts::get(in, x);
        return ebs_RGBByte{byte((v >> 11) << 3), byte(((v >> 5) & 63) << 2), byte((v & 31) << 3)};
      });
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      rows([&](const uint8_t* in, int32_t x) {
        const uint32_t v = Longs::get(in, x);
        return ebs_RGBByte{byte(v >> 16), byte(v >> 8), byte(v)};
      });
      break;
    default:
      throw ert_NotImplementedError(
          "eim_RGBByteImage& eim_RGBByteImage::operator=( const egr_Bitmap& bitmapA ): assignment "
          "of bitmap of pixel type '%i' is not implemented",
          static_cast<int32_t>(bitmap.pixelType()));
  }
  return *this;
}

egr_Bitmap& eim_RGBByteImage::convertTo(egr_Bitmap& bitmap) const {
  // A cleared bitmap keeps its sides but has no memory: it is re-created too, or the rows would
  // be written to nowhere.
  if (bitmap.width() != widthE || bitmap.height() != heightE || bitmap.size() == 0) {
    bitmap.create(bitmap.pixelType(), widthE, heightE, bitmap.alignExp());
  }
  const auto rows = [&](auto store) {
    for (int32_t y = 0; y < heightE; ++y) {
      const ebs_RGBByte* in = row(y);
      uint8_t* out = bitmap.row(y);
      for (int32_t x = 0; x < widthE; ++x) store(out, x, in[x]);
    }
  };
  switch (bitmap.pixelType()) {
    case egr_BYTE_GRAY:
      rows([](uint8_t* out, int32_t x, const ebs_RGBByte& p) { out[x] = eim_pixels::lumaOf(p); });
      break;
    case egr_SHORT_555_RGB:
      rows([](uint8_t* out, int32_t x, const ebs_RGBByte& p) {
        Shorts::set(out, x, ((p.r & 0xF8u) << 7) | ((p.g & 0xF8u) << 2) | (p.b >> 3));
      });
      break;
    case egr_SHORT_565_RGB:
      rows([](uint8_t* out, int32_t x, const ebs_RGBByte& p) {
        Shorts::set(out, x, ((p.r & 0xF8u) << 8) | ((p.g & 0xFCu) << 3) | (p.b >> 3));
      });
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      rows([](uint8_t* out, int32_t x, const ebs_RGBByte& p) {
        Longs::set(out, x, (uint32_t{p.r} << 16) | (uint32_t{p.g} << 8) | p.b);
      });
      break;
    default:
      throw ert_NotImplementedError(
          "egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of image "
          "to "
          "pixeltype '%s' is not implemented",
          egr_string(bitmap.pixelType()));
  }
  return bitmap;
}

void eim_RGBByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  if (size() == 0) return;
  egr_Bitmap bitmap;
  convertTo(bitmap);
  graphics.drawBitmap(bitmap, x, y, widthE, heightE, 0, 0, widthE, heightE);
}

void eim_RGBByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                             int32_t height) const {
  eim_RGBByteImage scaled;
  scaled.rescale(*this, width, height);
  scaled.paint(graphics, x, y);
}

eim_Image& eim_RGBByteImage::copy(const eim_Image& source, const ets_IntRect& section) {
  if (&source == this) {
    throw ert_Error(
        "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): destination and source "
        "is the same image");
  }
  size(section.width(), section.height());
  return copy(0, 0, source, section);
}

eim_Image& eim_RGBByteImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_RGBByteImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                  const ets_IntRect& section) {
  if (source.size() == 0) return *this;
  if (&source == this) {
    throw ert_Error(
        "eim_RGBByteImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): "
        "destination and source is the same image");
  }
  if (eim_pixels::missesImage(x, y, section, *this)) {
    ert_printMessage(
        "eim_RGBByteImage::copy( int32, int32, const eim_Image& ): no section shared by "
        "destination and source rectangle");
    return *this;
  }
  const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&source);
  if (!colour) {
    throw ert_Error(
        "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type "
        "unknown");
  }
  eim_pixels::pasteSection(*this, x, y, *colour, section);
  return *this;
}

ets_IntRect eim_RGBByteImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

ets_IntRect eim_RGBByteImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                      int32_t width, int32_t height) {
  if (source.imageType() != eim_RGB_BYTE_IMAGE && source.imageType() != eim_RGB_FLOAT_IMAGE) {
    throw ert_Error(
        "eim_RGBByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only "
        "color image types are supported");
  }
  // No size at all would halve for ever.
  if (section.isEmpty() || width <= 0 || height <= 0) {
    size(0, 0);
    return section;
  }
  if (!workE) workE = ert_make<eim_RGBByteImage>();
  eim_RGBByteImage& work = *workE;
  work.copy(source, section);
  ets_IntRect used = section;
  const auto mean = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); };
  // The halvings work in place in the scratch image, each pixel written after the pair it comes
  // from was read: the values of halving back and forth between two images, ending in the scratch.

  for (int32_t step = 1, dropped = 0; work.width() >= 2 * width; step *= 2) {
    const int32_t w = work.width();
    const int32_t half = w / 2;
    for (int32_t y = 0; y < work.height(); ++y) {
      const ebs_RGBByte* in = work.data() + int64_t{y} * w;
      ebs_RGBByte* out = work.data() + int64_t{y} * half;
      for (int32_t x = 0; x < half; ++x) out[x] = channels(in[2 * x], in[2 * x + 1], mean);
    }
    if (w % 2 != 0) dropped += step;
    work.widthE = half;
    work.pixelsE.size(half * work.heightE);
    used.vecMax.x = section.x2() - dropped;
  }
  for (int32_t step = 1, dropped = 0; work.height() >= 2 * height; step *= 2) {
    const int32_t h = work.height();
    for (int32_t y = 0; y < h / 2; ++y) {
      for (int32_t x = 0; x < work.width(); ++x) {
        work.at(x, y) = channels(work.at(x, 2 * y), work.at(x, 2 * y + 1), mean);
      }
    }
    if (h % 2 != 0) dropped += step;
    work.heightE = h / 2;
    work.pixelsE.size(work.widthE * work.heightE);
    used.vecMax.y = section.y2() - dropped;
  }
  if (work.width() == width && work.height() == height) {
    *this = work;
    return used;
  }
  const int32_t sw = work.width();
  const int32_t sh = work.height();
  const float stepX = stepFor(width, sw);
  const float stepY = stepFor(height, sh);
  size(width, height);
  float fy = 0;
  for (int32_t y = 0; y < height; ++y, fy += stepY) {
    const Tap ty = tapAt(fy, sh, Fraction::kOfNext);
    float fx = 0;
    for (int32_t x = 0; x < width; ++x, fx += stepX) {
      const Tap tx = tapAt(fx, sw, Fraction::kOfNext);
      const auto blend = [&](uint8_t ebs_RGBByte::*channel) {
        const auto across = [&](int32_t r) {
          return static_cast<float>(clampByte(work.at(tx.first, r).*channel * (1 - tx.weight)) +
                                    clampByte(work.at(tx.second, r).*channel * tx.weight));
        };
        const float top = static_cast<float>(clampByte(across(ty.first)));
        const float bottom = static_cast<float>(clampByte(across(ty.second)));
        return clampByte(ty.weight * bottom + (1 - ty.weight) * top);
      };
      at(x, y) = {blend(&ebs_RGBByte::r), blend(&ebs_RGBByte::g), blend(&ebs_RGBByte::b)};
    }
  }
  return used;
}

eim_Image& eim_RGBByteImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_RGBByteImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

void eim_RGBByteImage::writeImage(esm_OutStream& out) const {
  if (out.ioType() >= esm_IO_TIFF && out.ioType() <= esm_IO_PPM) {
    egr_Bitmap bitmap;
    convertTo(bitmap).write(out);
    return;
  }
  eim_streams::writePixelImage(*this, out, eim_streams::Binary::kRawBlock);
}

void eim_RGBByteImage::readImage(esm_InStream& in) {
  if (in.ioType() >= esm_IO_TIFF && in.ioType() <= esm_IO_PPM) {
    egr_Bitmap bitmap;
    bitmap.read(in);
    *this = bitmap;
    return;
  }
  eim_streams::readPixelImage(*this, in, eim_streams::Binary::kRawBlock, sizeof(ebs_RGBByte));
}

}  // namespace pictor
