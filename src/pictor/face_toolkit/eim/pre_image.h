// Images held in forms of their own, for instance compressed, that deliver themselves as the
// library's grey, chroma, luma/chroma and colour images; and the creators that make them. The
// concrete forms live in other libraries.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"

namespace pictor {

class eim_PreImage : public ebs_Object {
  EBS_INTERFACE_CLASS(eim_PreImage, ebs_Object);

 public:
  eim_PreImage() = default;

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;

  // The forms a pre-image holds; the base has neither, and its getters throw ert_Error.
  virtual bool hasByteImage() const { return false; }
  virtual void getByteImage(eim_ByteImage& image) const;
  virtual bool hasUVByteImage() const { return false; }
  virtual void getUVByteImage(eim_UVByteImage& image) const;

  // Built on the two above: luma/chroma and colour need the grey form.
  virtual void getSegmLCByteImage(eim_SegmLCByteImage& image) const;
  virtual void getRGBByteImage(eim_RGBByteImage& image) const;
  // Any of the four by the image's class.
  virtual void getImage(eim_Image& image) const;
};

class eim_PreImageCreator : public ebs_Object {
  EBS_CLASS(eim_PreImageCreator, ebs_Object);

 public:
  eim_PreImageCreator() = default;

  virtual const ebs_ClassId& preImageClassId() const = 0;
  virtual void createPreImage(const eim_Image& image, eim_PreImage& preImage) const = 0;
  virtual void createPreImage(const char* fileName, eim_PreImage& preImage) const = 0;
  // A new pre-image of preImageClassId(), filled from the image or the file.
  ebs_ObjectRef createPreImage(const eim_Image& image) const;
  ebs_ObjectRef createPreImage(const char* fileName) const;
};

}  // namespace pictor
