#include "pictor/face_toolkit/epi/image_input.h"

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

// Shares the image itself, not a copy.
ebs_ObjectPtr shared(const eim_Image& image) {
  return ebs_ObjectPtr(const_cast<eim_Image*>(&image));
}

void putPlanes(const eim_SegmLCByteImage& image, epi_CommonDCR& carrier) {
  carrier.set(epi_MAIN_BYTE_IMAGE).share(shared(image.yImage()));
  carrier.set(epi_MAIN_UV_IMAGE).share(shared(image.uvImage()));
}

}  // namespace

epi_CommonDCR& operator>>(const eim_ImagePtr& imagePtr, epi_CommonDCR& carrier) {
  const eim_Image* image = imagePtr.get();
  if (const auto* grey = ebs_cast<eim_ByteImage>(image)) {
    carrier.set(epi_MAIN_BYTE_IMAGE).share(shared(*grey));
    carrier.remove(epi_MAIN_UV_IMAGE);
  } else if (const auto* planes = ebs_cast<eim_SegmLCByteImage>(image)) {
    putPlanes(*planes, carrier);
  } else if (const auto* colour = ebs_cast<eim_RGBByteImage>(image)) {
    putPlanes(eim_SegmLCByteImage(*colour), carrier);
  } else {
    // An empty pointer has no class to name; it is refused as "NULL" rather than read through.
    throw ert_Error(
        "epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA ): "
        "cannot assign '%s' to data carrier",
        image ? image->className() : "NULL");
  }
  carrier.set<ebs_StringObj>(epi_IMAGE_TAG);
  carrier.set<ebs_IntObj>(epi_IMAGE_ID);
  carrier.approved(true);
  return carrier;
}

epi_CommonDCR& operator>>(const eim_Image& image, epi_CommonDCR& carrier) {
  eim_ImagePtr copy;
  if (ebs_isKindOf(image, eim_ByteImage::staticClassId()) ||
      ebs_isKindOf(image, eim_SegmLCByteImage::staticClassId())) {
    copy.create(image.classId());
  } else if (ebs_isKindOf(image, eim_RGBByteImage::staticClassId())) {
    copy.create(eim_SegmLCByteImage::staticClassId());
  } else {
    throw ert_Error(
        "epi_CommonDCR& operator>>( const eim_Image& imageA, epi_CommonDCR& commonDCRA ): "
        "unhandled image type '%s'",
        image.className());
  }
  *copy = image;
  return copy >> carrier;
}

}  // namespace pictor
