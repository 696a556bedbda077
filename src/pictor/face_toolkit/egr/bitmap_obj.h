// A bitmap as a toolkit object, so that it can be created by class id, stored in collections and
// read from object streams. In the toolkit's text and binary forms it has a class header before
// the bitmap's own form; written to an image stream it is the plain image file.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/egr/bitmap.h"

namespace pictor {

class egr_BitmapObj : public ebs_Object, public egr_Bitmap {
  EBS_VALUE_CLASS(egr_BitmapObj, ebs_Object);

 public:
  egr_BitmapObj() = default;
  egr_BitmapObj(const egr_BitmapObj& other) = default;
  egr_BitmapObj& operator=(const egr_BitmapObj& other);

  using ebs_Object::operator==;
  bool operator==(const egr_BitmapObj& other) const { return egr_Bitmap::operator==(other); }

  // True for another bitmap object with the same geometry and bytes.
  bool equals(const ebs_Object& other) const override;
  void clear() override { egr_Bitmap::clear(); }

 private:
  void writeWithHeader(esm_OutStream& out) const;
  void readWithHeader(esm_InStream& in);
};

}  // namespace pictor
