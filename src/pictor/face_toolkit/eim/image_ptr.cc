#include "pictor/face_toolkit/eim/image_ptr.h"

#include "pictor/face_toolkit/eim/pyramidal_image.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/stereo_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

eim_ImagePtr& eim_ImagePtr::operator=(const ebs_ObjectPtr& objectPtr) {
  if (!objectPtr) {
    release();
    return *this;
  }
  auto* image = objectPtr.as<eim_Image>();
  if (!image) {
    throw ert_Error(
        "eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer "
        "references wrong object '%s'",
        objectPtr->className());
  }
  assign(image);
  return *this;
}

esm_InStream& eim_ImagePtr::load(esm_InStream& in) {
  if (!ebs_ClassId::peek(in).isDerivedFrom(eim_Image::staticClassId())) {
    throw ert_Error(
        "esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format");
  }
  ebs_ObjectPtr object;
  object.read(in);
  *this = object;
  return in;
}

eim_ImagePtr& eim_ImagePtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(eim_Image::staticClassId())) {
    throw ert_Error(
        "eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that "
        "is not derived from eim_Image",
        classId.name());
  }
  ebs_ObjectPtr object;
  object.create(classId);
  return *this = object;
}

namespace {

template <class Image>
ert_TmplPtr<eim_Image> newImage() {
  return ert_TmplPtr<eim_Image>(ert_make<Image>());
}

}  // namespace

eim_ImagePtr& eim_ImagePtr::create(eim_ImageType type) {
  // The stereo pairs of byte, colour, chroma, luma/chroma and pyramid images.
  for (const int32_t stereo : {0x200, 0x201, 0x206, 0x208, 0x209, 0x301}) {
    if (type == stereo) {
      return *this = eim_ImagePtr(ert_TmplPtr<eim_Image>(ert_make<eim_StereoImage>(type)));
    }
  }
  switch (type) {
    case eim_BYTE_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_ByteImage>());
    case eim_FLOAT_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_FloatImage>());
    case eim_COMPLEX_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_ComplexImage>());
    case eim_ABS_PHASE_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_AbsPhaseImage>());
    case eim_RGB_BYTE_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_RGBByteImage>());
    case eim_SEGM_LC_BYTE_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_SegmLCByteImage>());
    case eim_INT_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_IntImage>());
    case eim_SHORT_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_ShortImage>());
    case eim_PYRAMIDAL_IMAGE:
    case eim_PYRAMIDAL_BYTE_IMAGE:
      return *this = eim_ImagePtr(newImage<eim_PyramidalImage>());
    default: {
      ebs_String name;
      name << type;  // throws for a code without a name
      throw ert_Error(
          "eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): unhandled type '%s'", name);
    }
  }
}

}  // namespace pictor
