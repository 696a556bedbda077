// The images that the colour detector scans. For each tile at each scale the detector builds a
// three-channel byte image (Y, U, V) in which one pixel is one window pixel, with a border that
// fades to grey where the tile reaches beyond the picture, and turns it into integral images of
// linear sums and of squares. A patch is one window of those integral images.
//
// Integral layout: (width + 1) x (height + 1) groups of four uint32 entries, one per channel and a
// fourth that stays 0; entry group (x, y) holds the sums over the pixels left of x and above y.
// Sums of squares wrap modulo 2^32, so variances are exact for tiles below 66 051 pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class eim_Image;
class eim_RGBByteImage;
class eim_SegmLCByteImage;

constexpr int32_t vcf_kChannelEntries = 4;  // Y, U, V and a zero channel per integral entry group

// The integral images of one tile.
struct vcf_Integrals {
  std::vector<uint32_t> lin;
  std::vector<uint32_t> sqr;
  int32_t intWidth = 0;  // entries per row: (image width + 1) * 4
};

class vcf_Image3C : public ebs_Object {
  EBS_VALUE_CLASS(vcf_Image3C, ebs_Object);

 public:
  vcf_Image3C() = default;

  // Assignment also takes an RGB image (its bytes as the channels) and a luma/chroma image whose
  // chroma plane has the luma plane's size; it throws for anything else.

  void clear() override;

  // Becomes the image of one tile (input-image coordinates) at `scale` input pixels per pixel,
  // from `source`, a luma/chroma image that is the input halved `halvings` times and whose pixel
  // (0, 0) lies at `offset` in the input. Chroma is read at its own resolution. Pads where the
  // tile leaves the source fade to grey by `softening` per pixel. Returns where pixel (u, v) lies
  // in the input: (X + u s, Y + v s) for the result (X, Y, s). Throws for another colour format
  // or image class, and for a tile too large to hold.
  ets_Float3DVec create(const eim_Image& source, int32_t halvings, ets_Int2DVec offset,
                        const ets_IntRect& tile, float scale, int32_t colorFormat, float softening);

  // Fills both integral images.
  void integrate(vcf_Integrals& integrals) const;

  // Fills pads of the given widths around the inner image (see create).
  void softenBorder(int32_t left, int32_t right, int32_t top, int32_t bottom, float softening);

  uint8_t* pixel(int32_t x, int32_t y) { return dataE.data() + (int64_t{y} * widthE + x) * 3; }
  const uint8_t* pixel(int32_t x, int32_t y) const {
    return dataE.data() + (int64_t{y} * widthE + x) * 3;
  }

  int32_t widthE = 0;
  int32_t heightE = 0;
  ebs_ByteArr dataE;  // three bytes per pixel, rows top to bottom
  int32_t colorFormatE = 1000;

 private:
  void resize(int32_t width, int32_t height, const char* signature, int64_t maxPixels);
  void takeRgb(const eim_RGBByteImage& image);
  void takeLumaChroma(const eim_SegmLCByteImage& image);
};

// One window of a tile's integral images.
class vcf_Patch : public ebs_Object {
  EBS_VALUE_CLASS(vcf_Patch, ebs_Object);

 public:
  vcf_Patch() = default;

  // The window of that size at (x, y) of a tile image of the integrals' size.
  void place(const vcf_Integrals& integrals, int32_t imgWidth, int32_t imgHeight, int32_t width,
             int32_t height, int32_t x, int32_t y);

  // Sums of one channel over the rectangle (window coordinates), modulo 2^32.
  uint32_t linSum(int32_t channel, int32_t x, int32_t y, int32_t w, int32_t h) const {
    return boxSum(linE, channel, x, y, w, h);
  }
  uint32_t sqrSum(int32_t channel, int32_t x, int32_t y, int32_t w, int32_t h) const {
    return boxSum(sqrE, channel, x, y, w, h);
  }

  // The linear integral entry of a channel at window position (x, y).
  uint32_t lin(int32_t channel, int32_t x, int32_t y) const {
    return linE[int64_t{y} * intWidthE + x * vcf_kChannelEntries + channel];
  }

  int32_t widthE = 0;
  int32_t heightE = 0;
  int32_t imgWidthE = 0;
  int32_t imgHeightE = 0;
  int32_t intWidthE = 0;
  int32_t xE = 0;
  int32_t yE = 0;
  // The entry groups of (x, y); not stored.
  const uint32_t* linE = nullptr;
  const uint32_t* sqrE = nullptr;

 private:
  uint32_t boxSum(const uint32_t* base, int32_t channel, int32_t x, int32_t y, int32_t w,
                  int32_t h) const {
    const uint32_t* top = base + int64_t{y} * intWidthE + x * vcf_kChannelEntries + channel;
    const uint32_t* bottom = top + int64_t{h} * intWidthE;
    const int32_t across = w * vcf_kChannelEntries;
    return bottom[across] - bottom[0] - top[across] + top[0];
  }
};

// A stored pair of integral buffers; nothing fills it.
class vcf_PatchBuf : public ebs_Object {
  EBS_VALUE_CLASS(vcf_PatchBuf, ebs_Object);

 public:
  vcf_PatchBuf() = default;
  ebs_IntArr linE;
  ebs_IntArr sqrE;
};

// A window size. Text also accepts "( 24, 24 )" in place of the whole object.
class vcf_PatchSize : public ebs_Object {
  EBS_VALUE_CLASS(vcf_PatchSize, ebs_Object);

 public:
  vcf_PatchSize() = default;
  vcf_PatchSize(int32_t width, int32_t height) : widthE(width), heightE(height) {}

  int32_t widthE = 0;
  int32_t heightE = 0;
};

// The luma/chroma image halved: each byte the rounded mean of its 2 x 2 block, over the section of
// the source; chroma is read at its own resolution and comes out at the luma's.
void vcf_halve(const eim_SegmLCByteImage& source, const ets_IntRect& section,
               eim_SegmLCByteImage& halved);

}  // namespace pictor
