#include "pictor/face_toolkit/eim/pre_image.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(eim_PreImage);

void eim_PreImage::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

void eim_PreImage::getByteImage(eim_ByteImage&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "void eim_PreImage::getByteImage( eim_ByteImage& imageA ) const", className());
}

void eim_PreImage::getUVByteImage(eim_UVByteImage&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "void eim_PreImage::getUVByteImage( eim_UVByteImage& imageA ) const",
                  className());
}

void eim_PreImage::getSegmLCByteImage(eim_SegmLCByteImage& image) const {
  if (!hasByteImage()) {
    throw ert_Error("%s:\npre image has no byte image",
                    "void eim_PreImage::getSegmLCByteImage( eim_SegmLCByteImage& imageA ) const");
  }
  if (!hasUVByteImage()) {
    eim_ByteImage grey;
    getByteImage(grey);
    image = grey;
    return;
  }
  const ebs_ObjectPtr luma(ebs_ObjectPtr::adopt(new eim_ByteImage));
  const ebs_ObjectPtr chroma(ebs_ObjectPtr::adopt(new eim_UVByteImage));
  image.imagePtr(luma, chroma);
  getByteImage(image.yImage());
  getUVByteImage(image.uvImage());
  // The planes were attached while empty, which gave the ratio 0. A chroma plane delivered at a
  // smaller size would then be read past its end by every conversion, so the ratio is taken again
  // from the planes as they are now.
  image.determineLog2SizeRatio();
}

void eim_PreImage::getRGBByteImage(eim_RGBByteImage& image) const {
  if (!hasByteImage()) {
    throw ert_Error("%s:\npre image has no byte image",
                    "virtual void eim_PreImage::getRGBByteImage( eim_RGBByteImage& imageA ) const");
  }
  if (hasUVByteImage()) {
    eim_SegmLCByteImage lc;
    getSegmLCByteImage(lc);
    image = lc;
  } else {
    eim_ByteImage grey;
    getByteImage(grey);
    image = grey;
  }
}

void eim_PreImage::getImage(eim_Image& image) const {
  if (auto* grey = ebs_cast<eim_ByteImage>(&image)) {
    getByteImage(*grey);
  } else if (auto* lc = ebs_cast<eim_SegmLCByteImage>(&image)) {
    getSegmLCByteImage(*lc);
  } else if (auto* chroma = ebs_cast<eim_UVByteImage>(&image)) {
    getUVByteImage(*chroma);
  } else if (auto* colour = ebs_cast<eim_RGBByteImage>(&image)) {
    getRGBByteImage(*colour);
  } else {
    throw ert_Error("%s:\ncannot convert to image %s",
                    "void eim_PreImage::getImage( eim_Image& imageA ) const", image.className());
  }
}

EBS_DEFINE_ABSTRACT_CLASS(eim_PreImageCreator);

void eim_PreImageCreator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

ebs_ObjectRef eim_PreImageCreator::createPreImage(const eim_Image& image) const {
  ebs_ObjectRef preImage(preImageClassId());
  createPreImage(image, ebs_checkedCast<eim_PreImage>(*preImage.get()));
  return preImage;
}

ebs_ObjectRef eim_PreImageCreator::createPreImage(const char* fileName) const {
  ebs_ObjectRef preImage(preImageClassId());
  createPreImage(fileName, ebs_checkedCast<eim_PreImage>(*preImage.get()));
  return preImage;
}

}  // namespace pictor
