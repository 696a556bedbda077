// A window of a grey image, read through the image's integral images. Local features measure the
// window; scanning detectors move one patch over an image.
//
// Integral layout: (width + 1) x (height + 1) int32 entries, row 0 and column 0 zero; entry (x, y)
// holds the sum (of squares) of the pixels left of x and above y. Sums wrap modulo 2^32, which is
// harmless because features only read differences of them.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/vcf/cascade.h"

namespace pictor {

class eim_ByteImage;
class eim_IntImage;

class vlf_PatchSize : public ebs_Object {
  EBS_VALUE_CLASS(vlf_PatchSize, ebs_Object);

 public:
  vlf_PatchSize() = default;
  vlf_PatchSize(int32_t width, int32_t height) : widthE(width), heightE(height) {}

  int32_t widthE = 0;
  int32_t heightE = 0;

 private:
  void readSize(esm_InStream& in);
};

class vlf_Patch : public ebs_Object {
  EBS_VALUE_CLASS(vlf_Patch, ebs_Object);

 public:
  vlf_Patch() = default;
  vlf_Patch(int32_t width, int32_t height, int32_t imgWidth, int32_t imgHeight, int32_t intWidth)
      : widthE(width),
        heightE(height),
        imgWidthE(imgWidth),
        imgHeightE(imgHeight),
        intWidthE(intWidth) {}

  // Covers the whole image and fills the integral images of its pixels.
  void init(const eim_ByteImage& image, ebs_IntArr& sum, ebs_IntArr& squaredSum);

  // Moves the window when it stays inside the image; returns whether it moved.
  bool move(int32_t dx, int32_t dy);
  bool shiftRight();

  // The window size for an image and its integral images; position and read positions stay.
  void setSize(const vlf_PatchSize& size, const eim_ByteImage& image, const eim_IntImage& sum,
               const eim_IntImage& squaredSum);
  // Puts the window at (x, y) of the image; the caller keeps it inside.
  void place(int32_t x, int32_t y, const eim_ByteImage& image, const eim_IntImage& sum,
             const eim_IntImage& squaredSum);

  // Integral entries at (x, y) of the window, as unsigned sums.
  uint32_t corner(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(sumE[x + int64_t{y} * intWidthE]);
  }
  uint32_t squaredSumAt(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(squaredSumE[x + int64_t{y} * intWidthE]);
  }
  // The sum over the w x h pixels from (x, y) of the window.
  uint32_t boxSum(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return corner(x, y) + corner(x + w, y + h) - corner(x + w, y) - corner(x, y + h);
  }
  // The sum of squares over the same pixels. The wrapping entries give it in 32 bits, which hold
  // the squares of at most vcf_kMaxBoxPixels pixels: over a larger box of bright pixels the sum
  // would wrap, and the variance taken from it would reject every window. Such a box is added up
  // from boxes of at most that many pixels.
  uint64_t boxSquaredSum(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (vcf_boxFits(w, h)) return squaredBox(x, y, w, h);
    return squaredSumInPieces(x, y, w, h);
  }

  int32_t widthE = 0;
  int32_t heightE = 0;
  int32_t imgWidthE = 0;
  int32_t imgHeightE = 0;
  int32_t intWidthE = 0;  // row length of the integral images
  int32_t xE = 0;
  int32_t yE = 0;
  int32_t strideE = 1;  // scanning step

  // Read positions at the window's top left; cleared when read from a stream.
  const uint8_t* pixelE = nullptr;
  const int32_t* sumE = nullptr;
  const int32_t* squaredSumE = nullptr;

 private:
  uint32_t squaredBox(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return squaredSumAt(x, y) + squaredSumAt(x + w, y + h) - squaredSumAt(x + w, y) -
           squaredSumAt(x, y + h);
  }
  uint64_t squaredSumInPieces(int32_t x, int32_t y, int32_t w, int32_t h) const;
};

// The integral images of `height` rows of `width` pixels, `stride` bytes apart, into
// (width + 1) x (height + 1) entries each.
void vlf_integralImagesRaw(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                           int32_t* sum, int32_t* squaredSum);

// The same for a byte image; both results are sized (width + 1) x (height + 1).
void vlf_integralImages(const eim_ByteImage& image, eim_IntImage& sum, eim_IntImage& squaredSum);

}  // namespace pictor
