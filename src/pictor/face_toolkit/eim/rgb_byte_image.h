// The colour image: width x height pixels of red, green and blue bytes. It converts from grey
// images and bitmaps, exports to bitmaps of every common pixel type, and rescales and warps itself
// from colour or grey images.
#pragma once

#include "pictor/face_toolkit/ebs/values/colour.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class eim_RGBByteImage : public eim_TmplImage<ebs_RGBByte> {
  EBS_VALUE_CLASS(eim_RGBByteImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_RGBByteImage);

 public:
  explicit eim_RGBByteImage(const eim_Image& other) { *this = other; }

  // Pixels from any bitmap type. Assignment from an object also takes an egr_BitmapObj.
  eim_RGBByteImage& operator=(const egr_Bitmap& bitmap);

  // Channel by channel, clamped to 0 ... 255; the other image must be a colour image.
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;

  egr_Bitmap& convertTo(egr_Bitmap& bitmap) const override;
  using eim_Image::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // From colour images only. A width or height of 0 gives a 0 x 0 image.
  using eim_Image::rescale;
  ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height) override;
  ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width,
                      int32_t height) override;
  // From colour or grey images.
  void warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,
            int32_t height) override;

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);

  eim_WorkImagePtr<eim_RGBByteImage> workE;
};

}  // namespace pictor
