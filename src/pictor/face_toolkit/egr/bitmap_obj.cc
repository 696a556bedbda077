#include "pictor/face_toolkit/egr/bitmap_obj.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// The io types that carry the toolkit's own forms, which begin with the class header.
bool hasClassHeader(esm_IOType type) {
  return type == esm_IO_ASCII || type == esm_IO_BINARY || type == esm_IO_BINARY_2;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(egr_BitmapObj);

void egr_BitmapObj::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeWithHeader);
  s.reader(&Self::readWithHeader);
}

egr_BitmapObj& egr_BitmapObj::operator=(const egr_BitmapObj& other) {
  egr_Bitmap::operator=(other);
  return *this;
}

bool egr_BitmapObj::equals(const ebs_Object& other) const {
  const auto* bitmap = ebs_cast<egr_BitmapObj>(&other);
  return bitmap && egr_Bitmap::operator==(*bitmap);
}

void egr_BitmapObj::writeWithHeader(esm_OutStream& out) const {
  if (hasClassHeader(out.ioType())) ebs_Object::write(out);
  egr_Bitmap::write(out);
}

void egr_BitmapObj::readWithHeader(esm_InStream& in) {
  if (hasClassHeader(in.ioType())) ebs_Object::read(in);
  egr_Bitmap::read(in);
}

}  // namespace pictor
