// A stereo pair: a left and a right image of one base type, treated as one image. Size queries
// answer for the left half; most other operations go to both halves.
#pragma once

#include "pictor/face_toolkit/eim/image_ptr.h"

namespace pictor {

class eim_StereoImage : public eim_Image {
  EBS_VALUE_CLASS(eim_StereoImage, eim_Image);

 public:
  // Halves of byte images.
  eim_StereoImage() = default;
  // Halves of the type that the stereo type code stands for, or of the code itself.
  explicit eim_StereoImage(eim_ImageType type);
  // Copies have halves of their own.
  eim_StereoImage(const eim_StereoImage& other) : eim_StereoImage(other.baseTypeE) {
    *this = other;
  }
  eim_StereoImage& operator=(const eim_StereoImage& other);

  // From another stereo image, half by half.
  eim_Image& operator=(const eim_Image& other) override;
  using eim_Image::operator==;
  // Stereo images are not compared: equal types throw ert_NotImplementedError.
  bool operator==(const eim_Image& other) const override;

  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;

  int32_t width() const override { return leftImage().width(); }
  int32_t height() const override { return leftImage().height(); }
  bool ownData() const override { return leftImage().ownData(); }
  bool exactSize() const override { return leftImage().exactSize(); }
  void exactSize(bool exact) override;
  int32_t allocatedSize() const override { return leftImage().allocatedSize(); }
  int32_t size() const override { return leftImage().size(); }
  eim_ImageType imageType() const override;
  int32_t containerType() const override { return eim_STEREO_IMAGE; }
  void size(int32_t width, int32_t height) override;
  // Releases both halves; the base type stays.
  void clear() override;

  using eim_Image::paint;
  // Side by side, 4 pixels apart.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The halves, made empty of the base type when first needed.
  eim_ImagePtr& leftImagePtr() const;
  eim_ImagePtr& rightImagePtr() const;
  eim_Image& leftImage() const { return *leftImagePtr(); }
  eim_Image& rightImage() const { return *rightImagePtr(); }

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
  template <class Apply>
  eim_Image& bothHalves(const eim_Image& other, Apply apply);

  mutable eim_ImagePtr leftE;
  mutable eim_ImagePtr rightE;
  eim_ImageType baseTypeE = eim_BYTE_IMAGE;
};

}  // namespace pictor
