#include "pictor/face_toolkit/eim/uv_byte_image.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/eim/pixel_conversion.h"
#include "pictor/face_toolkit/eim/pixel_image_stream.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr const char* kPaste =
    "void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
    "sectionA )";

}  // namespace

EBS_DEFINE_VALUE_CLASS(eim_UVByteImage);

void eim_UVByteImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) {
    if (const auto* preImage = ebs_cast<eim_PreImage>(&other)) {
      preImage->getUVByteImage(self);
      return;
    }
    const auto* image = ebs_cast<eim_Image>(&other);
    if (!image) {
      throw ert_Error("%s:\ncannot convert %s into %s",
                      "ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA )",
                      other.className(), self.className());
    }
    self = *image;
  });
}

eim_ImageType eim_UVByteImage::imageType() const { return eim_UV_BYTE_IMAGE; }

eim_Image& eim_UVByteImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  const auto* chroma = other.imageType() == eim_UV_BYTE_IMAGE
                           ? dynamic_cast<const eim_UVByteImage*>(&other)
                           : nullptr;
  if (!chroma) {
    ebs_String name;
    name << other.imageType();
    throw ert_Error(
        "eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
        "unhandled type \"%s\"",
        name);
  }
  pixelsE.assignValues(chroma->data(), chroma->size());
  widthE = chroma->widthE;
  heightE = chroma->heightE;
  return *this;
}

bool eim_UVByteImage::operator==(const eim_Image& other) const {
  if (other.imageType() != eim_UV_BYTE_IMAGE) return false;
  const auto& chroma = static_cast<const eim_UVByteImage&>(other);
  return chroma.widthE == widthE && chroma.heightE == heightE &&
         std::equal(pixelsE.begin(), pixelsE.end(), chroma.data());
}

eim_Image& eim_UVByteImage::copy(const eim_Image& source, const ets_IntRect& section) {
  if (&source == this) {
    throw ert_Error(
        "%s:\n: destination and source is the same image",
        "void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )");
  }
  size(section.width(), section.height());
  return copy(0, 0, source, section);
}

eim_Image& eim_UVByteImage::copy(int32_t x, int32_t y, const eim_Image& source) {
  return copy(x, y, source, source.rect());
}

eim_Image& eim_UVByteImage::copy(int32_t x, int32_t y, const eim_Image& source,
                                 const ets_IntRect& section) {
  if (source.size() == 0) return *this;
  if (&source == this) throw ert_Error("%s:\ndestination and source is the same image", kPaste);
  if (eim_pixels::missesImage(x, y, section, *this)) {
    ert_printMessage("%s:\nno section shared by destination and source rectangle", kPaste);
    return *this;
  }
  const auto* chroma = ebs_cast<eim_UVByteImage>(&source);
  if (!chroma) throw ert_Error("%s:\n: source image (%s) not handled", kPaste, source.className());
  eim_pixels::pasteSection(*this, x, y, *chroma, section);
  return *this;
}

eim_Image& eim_UVByteImage::mirrorX() {
  mirrorPixelsX();
  return *this;
}

eim_Image& eim_UVByteImage::mirrorY() {
  mirrorPixelsY();
  return *this;
}

void eim_UVByteImage::writeImage(esm_OutStream& out) const {
  eim_streams::writePixelImage(*this, out, eim_streams::Binary::kRawBlock);
}

void eim_UVByteImage::readImage(esm_InStream& in) {
  eim_streams::readPixelImage(*this, in, eim_streams::Binary::kRawBlock, sizeof(ebs_UVByte));
}

}  // namespace pictor
