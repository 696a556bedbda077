#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"

#include <algorithm>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/eim/pixel_conversion.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/eim/rescale_sampling.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 101;
constexpr ebs_UVByte kNeutralChroma{128, 128};

uint8_t clampByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// ceil(value / 2^ratio) for non-negative values.
int32_t coarse(int64_t value, int32_t ratio) {
  return static_cast<int32_t>((value + (int64_t{1} << ratio) - 1) >> ratio);
}

constexpr const char* kPaste =
    "copy( int32, int32, const eim_Image&, const ets_IntRect&, const eim_YuvSampleType& ): ";

}  // namespace

namespace eim_yuv {

ebs_UVByte chromaOf(const ebs_RGBByte& c) {
  const int32_t r = c.r, g = c.g, b = c.b;
  return {clampByte(((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128),
          clampByte(((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128)};
}

ebs_RGBByte colourOf(uint8_t luma, const ebs_UVByte& chroma) {
  const int32_t y = luma * 65536 + 32768;
  const int32_t u = chroma.u - 128;
  const int32_t v = chroma.v - 128;
  return {clampByte((y + 74442 * v) >> 16), clampByte((y - 25947 * u - 37899 * v) >> 16),
          clampByte((y + 133770 * u) >> 16)};
}

}  // namespace eim_yuv

EBS_DEFINE_VALUE_CLASS(eim_SegmLCByteImage);

void eim_SegmLCByteImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) {
    if (const auto* preImage = ebs_cast<eim_PreImage>(&other)) {
      preImage->getSegmLCByteImage(self);
      return;
    }
    const auto* image = ebs_cast<eim_Image>(&other);
    if (!image) {
      throw ert_Error("%s:\ncannot convert %s into %s",
                      "ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA )",
                      other.className(), "eim_SegmLCByteImage");
    }
    self = *image;
  });
}

eim_SegmLCByteImage& eim_SegmLCByteImage::operator=(const eim_SegmLCByteImage& other) {
  *this = static_cast<const eim_Image&>(other);
  return *this;
}

int32_t eim_SegmLCByteImage::uvWidth() const {
  return coarse(int64_t{uvOffsetXE} + width(), log2SizeRatioE);
}

int32_t eim_SegmLCByteImage::uvHeight() const {
  return coarse(int64_t{uvOffsetYE} + height(), log2SizeRatioE);
}

void eim_SegmLCByteImage::takeRgb(const eim_RGBByteImage& colour) {
  log2SizeRatioE = uvOffsetXE = uvOffsetYE = 0;
  size(colour.width(), colour.height());
  for (int32_t i = 0; i < colour.size(); ++i) {
    lumaE->data()[i] = eim_pixels::lumaOf(colour.data()[i]);
    chromaE->data()[i] = eim_yuv::chromaOf(colour.data()[i]);
  }
}

eim_Image& eim_SegmLCByteImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  if (const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&other)) {
    *lumaE = *lc->lumaE;
    *chromaE = *lc->chromaE;
    log2SizeRatioE = lc->log2SizeRatioE;
    uvOffsetXE = lc->uvOffsetXE;
    uvOffsetYE = lc->uvOffsetYE;
  } else if (const auto* grey = dynamic_cast<const eim_ByteImage*>(&other)) {
    log2SizeRatioE = uvOffsetXE = uvOffsetYE = 0;
    *lumaE = *grey;
    chromaE->size(grey->width(), grey->height());
    chromaE->fill(kNeutralChroma);
  } else if (const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&other)) {
    takeRgb(*colour);
  } else {
    throw ert_Error(
        "eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unhandled type '%s'",
        other.className());
  }
  return *this;
}

bool eim_SegmLCByteImage::operator==(const eim_Image& other) const {
  if (other.imageType() != eim_SEGM_LC_BYTE_IMAGE) return false;
  const auto& lc = static_cast<const eim_SegmLCByteImage&>(other);
  return log2SizeRatioE == lc.log2SizeRatioE && uvOffsetXE == lc.uvOffsetXE &&
         uvOffsetYE == lc.uvOffsetYE && *lumaE == static_cast<const eim_Image&>(*lc.lumaE) &&
         *chromaE == static_cast<const eim_Image&>(*lc.chromaE);
}

bool eim_SegmLCByteImage::ownData() const {
  throw ert_NotImplementedError(
      "bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
      "uvOwnData() instead");
}

int32_t eim_SegmLCByteImage::allocatedSize() const {
  throw ert_NotImplementedError(
      "int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make much "
      "sense here");
}

void eim_SegmLCByteImage::exactSize(bool exact) {
  lumaE->exactSize(exact);
  chromaE->exactSize(exact);
}

void eim_SegmLCByteImage::size(int32_t width, int32_t height) {
  lumaE->size(width, height);
  chromaE->size(uvWidth(), uvHeight());
}

void eim_SegmLCByteImage::clear() {
  lumaE = eim_ByteImagePtr();
  chromaE = eim_UVByteImagePtr();
  uvOffsetXE = uvOffsetYE = 0;
}

void eim_SegmLCByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  eim_RGBByteImage(*this).paint(graphics, x, y);
}

void eim_SegmLCByteImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                                int32_t height) const {
  eim_RGBByteImage(*this).paint(graphics, x, y, width, height);
}

void eim_SegmLCByteImage::imagePtr(const ebs_ObjectPtr& luma, const ebs_ObjectPtr& chroma) {
  constexpr const char* kSignature =
      "eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): ";
  auto* grey = luma.as<eim_ByteImage>();
  if (!grey) throw ert_Error("%syImagePtrA is 0 or invalid", kSignature);
  auto* uv = chroma.as<eim_UVByteImage>();
  if (!uv) throw ert_Error("%suvImagePtrA is 0 or invalid", kSignature);
  int32_t ratio = 0;
  while (uv->width() > 0 && (int64_t{uv->width()} << ratio) < grey->width()) ++ratio;
  if ((int64_t{uv->width()} << ratio) != grey->width() ||
      (int64_t{uv->height()} << ratio) != grey->height()) {
    throw ert_Error("%sfailed to determine a consistent log2SizeRatio", kSignature);
  }
  log2SizeRatioE = ratio;
  uvOffsetXE = uvOffsetYE = 0;
  lumaE.assign(grey);
  chromaE.assign(uv);
}

eim_Image& eim_SegmLCByteImage::copy(const eim_Image& source, const ets_IntRect& section) {
  if (&source == this) {
    throw ert_Error(
        "eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): destination and "
        "source is the same image");
  }
  const ets_IntRect clipped = section.intersection(source.rect());
  const int32_t w = std::max(clipped.width(), 0);
  const int32_t h = std::max(clipped.height(), 0);
  const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&source);
  if (!lc || lc->log2SizeRatioE == 0) {
    log2SizeRatioE = uvOffsetXE = uvOffsetYE = 0;
    size(w, h);
    // A section that misses the source leaves nothing to copy, which the paste refuses.
    copy(0, 0, source, clipped, eim_UV_SAMPLE_FAST);
    return *this;
  }
  // Sub-sampled chroma stays so: the new grid keeps the chroma pixels that the section meets.
  const int32_t ratio = lc->log2SizeRatioE;
  const int32_t unit = 1 << ratio;
  log2SizeRatioE = ratio;
  uvOffsetXE = (lc->uvOffsetXE + clipped.x1()) % unit;
  uvOffsetYE = (lc->uvOffsetYE + clipped.y1()) % unit;
  size(w, h);
  lumaE->copy(0, 0, *lc->lumaE, clipped);
  // Refused with this image already sized to the new grid and holding the new luma pixels: its
  // chroma plane was sized with the ratio and offsets it now has, so the planes fit each other.
  if (lc->chromaE->width() != lc->uvWidth() || lc->chromaE->height() != lc->uvHeight()) {
    throw ert_Error(
        "eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): size of uvImage is "
        "not consistent with size of yImage: %dx%d versus %dx%d",
        lc->chromaE->width(), lc->chromaE->height(), lc->width(), lc->height());
  }
  const int32_t startX = (lc->uvOffsetXE + clipped.x1()) >> ratio;
  const int32_t startY = (lc->uvOffsetYE + clipped.y1()) >> ratio;
  chromaE->copy(0, 0, *lc->chromaE,
                ets_IntRect(startX, startY, startX + chromaE->width(), startY + chromaE->height()));
  return *this;
}

eim_Image& eim_SegmLCByteImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                     const ets_IntRect& section, eim_YuvSampleType) {
  if (source.size() == 0) return *this;
  if (&source == this) {
    throw ert_Error("eim_SegmLCByteImage::%s destination and source is the same image", kPaste);
  }
  if (log2SizeRatioE != 0) {
    throw ert_Error("eim_SegmLCByteImage::%s log2SizeRatioE != 0, do 'log2SizeRatio( 0 )' first!",
                    kPaste);
  }
  const auto checkPlanes = [](const eim_SegmLCByteImage& image) {
    if (image.chromaE->width() != image.width() || image.chromaE->height() != image.height()) {
      throw ert_Error(
          "eim_SegmLCByteImage::%s uvImage has different size than yImage: %dx%d versus %dx%d",
          kPaste, image.chromaE->width(), image.chromaE->height(), image.width(), image.height());
    }
  };
  checkPlanes(*this);
  // The part of the section that lies in the source and, placed at (x, y), in this image.
  const ets_IntRect inSource = section.intersection(source.rect());
  const int32_t dx = x - section.x1();
  const int32_t dy = y - section.y1();
  const ets_IntRect placed(inSource.x1() + dx, inSource.y1() + dy, inSource.x2() + dx,
                           inSource.y2() + dy);
  const ets_IntRect target = placed.intersection(rect());
  if (target.width() <= 0 || target.height() <= 0) {
    throw ert_Error("eim_SegmLCByteImage::%s no section shared by destination and source rectangle",
                    kPaste);
  }
  const ets_IntRect from(target.x1() - dx, target.y1() - dy, target.x2() - dx, target.y2() - dy);
  if (const auto* grey = dynamic_cast<const eim_ByteImage*>(&source)) {
    lumaE->copy(target.x1(), target.y1(), *grey, from);
    for (int32_t ty = target.y1(); ty < target.y2(); ++ty) {
      std::fill_n(chromaE->row(ty) + target.x1(), target.width(), kNeutralChroma);
    }
  } else if (const auto* colour = dynamic_cast<const eim_RGBByteImage*>(&source)) {
    for (int32_t ty = target.y1(); ty < target.y2(); ++ty) {
      for (int32_t tx = target.x1(); tx < target.x2(); ++tx) {
        const ebs_RGBByte& pixel = colour->at(tx - dx, ty - dy);
        lumaE->at(tx, ty) = eim_pixels::lumaOf(pixel);
        chromaE->at(tx, ty) = eim_yuv::chromaOf(pixel);
      }
    }
  } else if (const auto* lc = dynamic_cast<const eim_SegmLCByteImage*>(&source)) {
    checkPlanes(*lc);
    lumaE->copy(target.x1(), target.y1(), *lc->lumaE, from);
    chromaE->copy(target.x1(), target.y1(), *lc->chromaE, from);
  } else {
    throw ert_Error("eim_SegmLCByteImage::%s instance of imageA '%s' is not handled", kPaste,
                    source.className());
  }
  return *this;
}

eim_Image& eim_SegmLCByteImage::mirrorX() {
  lumaE->mirrorX();
  chromaE->mirrorX();
  return *this;
}

eim_Image& eim_SegmLCByteImage::mirrorY() {
  lumaE->mirrorY();
  chromaE->mirrorY();
  return *this;
}

ets_IntRect eim_SegmLCByteImage::rescale(const eim_Image& source, int32_t width, int32_t height) {
  return rescale(source, source.rect(), width, height);
}

namespace {

uint8_t mean(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
ebs_UVByte mean(const ebs_UVByte& a, const ebs_UVByte& b) {
  return {mean(a.u, b.u), mean(a.v, b.v)};
}

// A plane with pairs of columns (or rows) averaged and an odd last one dropped.
template <class Image>
void halvePlane(const Image& from, Image& to, bool columns) {
  Image halved;
  const int32_t w = columns ? from.width() / 2 : from.width();
  const int32_t h = columns ? from.height() : from.height() / 2;
  halved.size(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      halved.at(x, y) = columns ? mean(from.at(2 * x, y), from.at(2 * x + 1, y))
                                : mean(from.at(x, 2 * y), from.at(x, 2 * y + 1));
    }
  }
  to = halved;
}

constexpr const char* kAlignedOnly = "%s: uvOffsets and logSizeRatio must be zero\n";

}  // namespace

bool eim_SegmLCByteImage::aligned() const {
  return log2SizeRatioE == 0 && uvOffsetXE == 0 && uvOffsetYE == 0;
}

void eim_SegmLCByteImage::halve(const eim_SegmLCByteImage& source, eim_SegmLCByteImage& target,
                                bool columns, const char* signature) {
  if (!source.aligned()) throw ert_Error(kAlignedOnly, signature);
  target.log2SizeRatioE = target.uvOffsetXE = target.uvOffsetYE = 0;
  halvePlane(*source.lumaE, *target.lumaE, columns);
  halvePlane(*source.chromaE, *target.chromaE, columns);
}

void eim_SegmLCByteImage::sampleWidthDownBy2(const eim_SegmLCByteImage& source,
                                             eim_SegmLCByteImage& target) {
  halve(source, target, true,
        "eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage&, "
        "eim_SegmLCByteImage& )");
}

void eim_SegmLCByteImage::sampleHeightDownBy2(const eim_SegmLCByteImage& source,
                                              eim_SegmLCByteImage& target) {
  halve(source, target, false,
        "eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage&, "
        "eim_SegmLCByteImage& )");
}

// The halvings work in place on the scratch image instead of passing each step through this
// image and back. The result, the scratch image and the dropped count, is the same either way; a
// pass through this image would only leave an intermediate step in it, and rescale, which is what
// halves, overwrites this image right after. A direct call leaves this image as it was.
int32_t eim_SegmLCByteImage::halveScratch(int32_t target, bool columns, const char* signature) {
  if (!aligned()) throw ert_Error(kAlignedOnly, signature);
  if (!workE) workE = ert_make<eim_SegmLCByteImage>();
  eim_SegmLCByteImage& work = *workE;
  const auto side = [&] { return columns ? work.width() : work.height(); };
  int32_t dropped = 0;
  // An empty scratch image stops the halving, even for a target of 0.
  for (int32_t step = 1; side() > 0 && side() >= int64_t{2} * target; step *= 2) {
    if (side() % 2 != 0) dropped += step;
    halve(work, work, columns, signature);
  }
  return dropped;
}

int32_t eim_SegmLCByteImage::sampleWidthDown(int32_t width) {
  return halveScratch(width, true, "eim_SegmLCByteImage::sampleWidthDown( int32 )");
}

int32_t eim_SegmLCByteImage::sampleHeightDown(int32_t height) {
  return halveScratch(height, false, "eim_SegmLCByteImage::sampleHeightDown( int32 )");
}

ets_IntRect eim_SegmLCByteImage::rescale(const eim_Image& source, const ets_IntRect& section,
                                         int32_t width, int32_t height) {
  if (source.imageType() != eim_SEGM_LC_BYTE_IMAGE) {
    throw ert_Error(
        "eim_SegmLCByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only "
        "color image types are supported");
  }
  // No size at all would halve for ever.
  if (section.isEmpty() || width <= 0 || height <= 0) {
    size(0, 0);
    return section;
  }
  if (!workE) workE = ert_make<eim_SegmLCByteImage>();
  eim_SegmLCByteImage& work = *workE;
  work.copy(source, section);
  // An empty source, or a sub-sampled one that the section misses (its copy is cut, not refused),
  // leaves nothing to sample from.
  if (work.size() == 0) {
    size(0, 0);
    return section;
  }
  // Resampling works on chroma at the luma's resolution.
  work.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  ets_IntRect used = section;
  used.vecMax.x -= sampleWidthDown(width);
  used.vecMax.y -= sampleHeightDown(height);
  if (work.width() == width && work.height() == height) {
    *this = static_cast<const eim_Image&>(work);
    return used;
  }
  using eim_rescale::Fraction;
  const int32_t sw = work.width();
  const int32_t sh = work.height();
  const float stepX = eim_rescale::stepFor(width, sw);
  const float stepY = eim_rescale::stepFor(height, sh);
  size(width, height);
  // Single precision without rounding between the steps, truncated and clamped at the end.
  const auto blend = [](float fx, float fy, float p00, float p10, float p01, float p11) {
    const float value = fy * (p01 * (1 - fx) + p11 * fx) + (1 - fy) * (p00 * (1 - fx) + p10 * fx);
    return static_cast<uint8_t>(std::clamp(base::SaturatingCast<int32_t>(value), 0, 255));
  };
  float py = 0;
  for (int32_t y = 0; y < height; ++y, py += stepY) {
    const eim_rescale::Tap ty = eim_rescale::tapAt(py, sh, Fraction::kOfNext);
    float px = 0;
    for (int32_t x = 0; x < width; ++x, px += stepX) {
      const eim_rescale::Tap tx = eim_rescale::tapAt(px, sw, Fraction::kOfNext);
      const auto sample = [&](const auto& plane, auto channel) {
        return blend(tx.weight, ty.weight, channel(plane.at(tx.first, ty.first)),
                     channel(plane.at(tx.second, ty.first)), channel(plane.at(tx.first, ty.second)),
                     channel(plane.at(tx.second, ty.second)));
      };
      lumaE->at(x, y) = sample(*work.lumaE, [](uint8_t p) { return static_cast<float>(p); });
      chromaE->at(x, y) = {
          sample(*work.chromaE, [](const ebs_UVByte& p) { return static_cast<float>(p.u); }),
          sample(*work.chromaE, [](const ebs_UVByte& p) { return static_cast<float>(p.v); })};
    }
  }
  return used;
}

void eim_SegmLCByteImage::writeImage(esm_OutStream& out) const {
  if (out.ioType() >= esm_IO_TIFF && out.ioType() <= esm_IO_PNG) {
    eim_RGBByteImage(*this).write(out);
    return;
  }
  ebs_Object::write(out);
  out << ebs_Version(kVersion);
  out.label("luminance image (y):\n") << *lumaE;
  out.field("log2SizeRatio = ", log2SizeRatioE);
  out.field("uvOffsetX = ", uvOffsetXE);
  out.field("uvOffsetY = ", uvOffsetYE);
  out.label("chrominance image (uv):\n") << *chromaE;
}

void eim_SegmLCByteImage::readImage(esm_InStream& in) {
  if (in.ioType() >= esm_IO_TIFF && in.ioType() <= esm_IO_PNG) {
    eim_RGBByteImage colour;
    colour.read(in);
    *this = colour;
    return;
  }
  ebs_Object::read(in);
  const int32_t version = ebs_Version(kVersion).readStored(in, classId());
  in.label("luminance image (y):") >> *lumaE;
  if (version > 100) {
    in.field("log2SizeRatio =", log2SizeRatioE);
    in.field("uvOffsetX =", uvOffsetXE);
    in.field("uvOffsetY =", uvOffsetYE);
  } else {
    uvOffsetXE = uvOffsetYE = 0;
  }
  in.label("chrominance image (uv):") >> *chromaE;
  // A stored ratio, offset or chroma size that breaks the planes' rule would have the conversions
  // and copies index past the chroma plane, so such a stream is refused.
  const bool offsetsValid = log2SizeRatioE >= 0 && log2SizeRatioE < 31 && uvOffsetXE >= 0 &&
                            uvOffsetYE >= 0 && uvOffsetXE < (1 << log2SizeRatioE) &&
                            uvOffsetYE < (1 << log2SizeRatioE);
  if (version <= 100) {
    determineLog2SizeRatio();
  } else if (!offsetsValid || chromaE->width() != uvWidth() || chromaE->height() != uvHeight()) {
    in.parseError("a %ix%i chroma plane does not fit a %ix%i luma plane at ratio %i",
                  chromaE->width(), chromaE->height(), width(), height(), log2SizeRatioE);
  }
}

}  // namespace pictor
