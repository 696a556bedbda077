// A stack of images of one class: level 0 is the base image, and each further level halves width
// and height by averaging 2 x 2 blocks of the level before. The pyramid answers the image queries
// for its base image. It has no stream form: writing and reading throw.
#pragma once

#include "pictor/face_toolkit/eim/image_ptr.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class eim_PyramidalImage : public eim_Image {
  EBS_VALUE_CLASS(eim_PyramidalImage, eim_Image);

 public:
  // Depth 1, with an empty byte image as the base.
  eim_PyramidalImage();
  // Copies have images of their own.
  eim_PyramidalImage(const eim_PyramidalImage& other);
  eim_PyramidalImage& operator=(const eim_PyramidalImage& other);

  // Another pyramid gives its depth and base image; a plain image becomes the base, switching the
  // levels to its class; the levels are then recomputed.
  eim_Image& operator=(const eim_Image& other) override;
  using eim_Image::operator==;
  // Pyramids are not compared: equal types throw ert_NotImplementedError.
  bool operator==(const eim_Image& other) const override;

  // Apply to the base image, or to the other pyramid's base image, and recompute the levels.
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;

  int32_t width() const override { return baseImage().width(); }
  int32_t height() const override { return baseImage().height(); }
  bool ownData() const override { return baseImage().ownData(); }
  bool exactSize() const override { return levelsE.exactFit(); }
  void exactSize(bool exact) override { levelsE.exactFit(exact); }
  int32_t allocatedSize() const override { return baseImage().allocatedSize(); }
  int32_t size() const override { return baseImage().size(); }
  eim_ImageType imageType() const override { return eim_PYRAMIDAL_BYTE_IMAGE; }
  int32_t containerType() const override { return eim_PYRAMIDAL_IMAGE; }

  // Sizes level k to (width >> k) x (height >> k); both must be divisible by 2^(depth - 1), else
  // ert_RangeError before anything changes.
  void size(int32_t width, int32_t height) override;
  // Depth 1 with an empty base image of the base class.
  void clear() override;

  using eim_Image::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  int32_t depth() const { return levelsE.size(); }
  // At least 1, else ert_RangeError. Levels within the old capacity keep their images.
  void depth(int32_t depth);

  // The level, made empty of the base class when it has no image yet; ert_RangeError outside
  // 0 ... depth - 1.
  eim_Image& image(int32_t index);
  const eim_Image& image(int32_t index) const;
  eim_Image& baseImage() { return image(0); }
  const eim_Image& baseImage() const { return image(0); }

  // Recomputes levels 1 ... depth - 1 from level 0. Levels of byte images only: others throw
  // ert_Error and leave the levels as they were.
  void create();

 private:
  void writePyramid(esm_OutStream& out) const;
  void readPyramid(esm_InStream& in);
  void renewLevels();
  template <class Apply>
  eim_Image& combine(const eim_Image& other, const char* symbol, Apply apply);

  mutable ert_TmplArr<eim_ImagePtr> levelsE;
  const ebs_ClassId* baseClassE;
};

}  // namespace pictor
