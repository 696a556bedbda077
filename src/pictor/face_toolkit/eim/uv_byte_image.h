// The chroma plane of a luma/chroma image: a (u, v) byte pair per pixel. It converts from no other
// type and does no arithmetic; it pastes, mirrors and stores itself.
#pragma once

#include "pictor/face_toolkit/ebs/values/colour.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class eim_UVByteImage : public eim_TmplImage<ebs_UVByte> {
  EBS_VALUE_CLASS(eim_UVByteImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_UVByteImage);

 public:
  eim_UVByteImage(int32_t width, int32_t height, bool exact = false) {
    size(width, height);
    exactSize(exact);
  }

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
};

// A chroma image pointer whose default is a new empty chroma image.
class eim_UVByteImagePtr : public ert_TmplPtr<eim_UVByteImage> {
 public:
  eim_UVByteImagePtr() : ert_TmplPtr(ert_make<eim_UVByteImage>()) {}
  using ert_TmplPtr::ert_TmplPtr;
};

}  // namespace pictor
