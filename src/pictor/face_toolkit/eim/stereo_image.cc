#include "pictor/face_toolkit/eim/stereo_image.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 100;
constexpr int32_t kPaintGap = 4;  // pixels between the halves

}  // namespace

EBS_DEFINE_VALUE_CLASS(eim_StereoImage);

void eim_StereoImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeImage);
  s.reader(&Self::readImage);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_StereoImage::eim_StereoImage(eim_ImageType type)
    : baseTypeE(type > eim_STEREO_IMAGE && type < eim_IMAGE_SEQUENCE
                    ? static_cast<eim_ImageType>(type - eim_STEREO_IMAGE)
                    : type) {}

eim_StereoImage& eim_StereoImage::operator=(const eim_StereoImage& other) {
  *this = static_cast<const eim_Image&>(other);
  return *this;
}

eim_ImagePtr& eim_StereoImage::leftImagePtr() const {
  // A stereo base type would need stereo halves without end: such halves are byte images.
  if (!leftE) leftE.create(baseTypeE == eim_STEREO_IMAGE ? eim_BYTE_IMAGE : baseTypeE);
  return leftE;
}

eim_ImagePtr& eim_StereoImage::rightImagePtr() const {
  if (!rightE) rightE.create(baseTypeE == eim_STEREO_IMAGE ? eim_BYTE_IMAGE : baseTypeE);
  return rightE;
}

eim_ImageType eim_StereoImage::imageType() const {
  return baseTypeE < eim_STEREO_IMAGE ? static_cast<eim_ImageType>(baseTypeE + eim_STEREO_IMAGE)
                                      : eim_STEREO_IMAGE;
}

eim_Image& eim_StereoImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  if (other.containerType() != containerType()) {
    ebs_String name;
    name << other.imageType();
    throw ert_Error("operator=( const eim_Image& ) cannot copy image of type '%s'into StereoImage",
                    name);
  }
  const auto& stereo = static_cast<const eim_StereoImage&>(other);
  leftImage() = stereo.leftImage();
  rightImage() = stereo.rightImage();
  return *this;
}

bool eim_StereoImage::operator==(const eim_Image& other) const {
  if (other.imageType() != imageType()) return false;
  throw ert_NotImplementedError(
      "bool eim_StereoImage::operator==( const eim_StereoImage& /* stereoImageA */ ) const: not "
      "impleneted");
}

template <class Apply>
eim_Image& eim_StereoImage::bothHalves(const eim_Image& other, Apply apply) {
  if (other.containerType() == containerType()) {
    const auto& stereo = static_cast<const eim_StereoImage&>(other);
    apply(leftImage(), stereo.leftImage());
    apply(rightImage(), stereo.rightImage());
  } else {
    apply(leftImage(), other);
    apply(rightImage(), other);
  }
  return *this;
}

eim_Image& eim_StereoImage::operator+=(const eim_Image& other) {
  return bothHalves(other, [](eim_Image& a, const eim_Image& b) { a += b; });
}

eim_Image& eim_StereoImage::operator-=(const eim_Image& other) {
  return bothHalves(other, [](eim_Image& a, const eim_Image& b) { a -= b; });
}

eim_Image& eim_StereoImage::operator*=(const eim_Image& other) {
  return bothHalves(other, [](eim_Image& a, const eim_Image& b) { a *= b; });
}

void eim_StereoImage::exactSize(bool exact) {
  leftImage().exactSize(exact);
  rightImage().exactSize(exact);
}

void eim_StereoImage::size(int32_t width, int32_t height) {
  leftImage().size(width, height);
  rightImage().size(width, height);
}

void eim_StereoImage::clear() {
  leftE.release();
  rightE.release();
}

void eim_StereoImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  leftImage().paint(graphics, x, y);
  rightImage().paint(graphics, x + leftImage().width() + kPaintGap, y);
}

void eim_StereoImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                            int32_t height) const {
  const int32_t half = width / 2 - kPaintGap / 2;
  leftImage().paint(graphics, x, y, half, height);
  rightImage().paint(graphics, x + half + kPaintGap, y, half, height);
}

void eim_StereoImage::writeImage(esm_OutStream& out) const {
  ebs_Object::write(out);
  out << ebs_Version(kVersion);
  leftImage().write(out);
  rightImage().write(out);
}

void eim_StereoImage::readImage(esm_InStream& in) {
  ebs_Object::read(in);
  ebs_Version(kVersion).readStored(in, classId());
  leftE.load(in);
  rightE.load(in);
  if (leftE->imageType() != rightE->imageType() || leftE->width() != rightE->width() ||
      leftE->height() != rightE->height()) {
    throw ert_Error(
        "esm_InStream& eim_StereoImage::read( esm_InStream& inA ): left and right image have "
        "different settings ");
  }
  baseTypeE = leftE->imageType();
}

}  // namespace pictor
