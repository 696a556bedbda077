// The colour image as frames reach the face modules: a full-resolution luma plane and a chroma
// plane of (u, v) pairs that may be smaller by 2^log2SizeRatio in each direction and start
// before the luma origin by the uv offsets. Luma pixel (x, y) lies in chroma pixel
// ((x + uvOffsetX) >> r, (y + uvOffsetY) >> r), and the chroma plane has
// ceil((uvOffsetX + width) / 2^r) x ceil((uvOffsetY + height) / 2^r) pixels.
#pragma once

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"

namespace pictor {

// How chroma planes are halved and doubled.
enum eim_YuvSampleType : int32_t {
  eim_UV_SAMPLE_FAST = 1,    // means of 2 x 2 blocks; samples repeated into 2 x 2 blocks
  eim_UV_SAMPLE_SMOOTH = 2,  // a 1-2-1 filter; samples with means between them
};

class eim_SegmLCByteImage : public eim_Image {
  EBS_VALUE_CLASS(eim_SegmLCByteImage, eim_Image);

 public:
  eim_SegmLCByteImage() = default;
  // Copies have planes of their own.
  eim_SegmLCByteImage(const eim_SegmLCByteImage& other) { *this = other; }
  eim_SegmLCByteImage& operator=(const eim_SegmLCByteImage& other);
  explicit eim_SegmLCByteImage(const eim_Image& other) { *this = other; }

  // From another luma/chroma image, a grey image (neutral chroma) or a colour image.
  eim_Image& operator=(const eim_Image& other) override;
  using eim_Image::operator==;
  bool operator==(const eim_Image& other) const override;

  int32_t width() const override { return lumaE->width(); }
  int32_t height() const override { return lumaE->height(); }
  // The planes have buffers of their own; these two throw ert_NotImplementedError.
  bool ownData() const override;
  int32_t allocatedSize() const override;
  bool exactSize() const override { return lumaE->exactSize(); }
  void exactSize(bool exact) override;
  int32_t size() const override { return lumaE->size(); }
  eim_ImageType imageType() const override { return eim_SEGM_LC_BYTE_IMAGE; }

  // Sizes the luma plane, and the chroma plane to match the ratio and offsets.
  void size(int32_t width, int32_t height) override;
  // New empty planes with zero offsets; the ratio stays.
  void clear() override;

  using eim_Image::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // From luma/chroma images only, into an image whose chroma is at full resolution (else
  // ert_Error from the halving steps). A width or height of 0 gives a 0 x 0 image.
  using eim_Image::rescale;
  ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height) override;
  ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width,
                      int32_t height) override;

  // One halving step of rescaling: horizontal (vertical) pairs of luma and of each chroma
  // channel averaged, an odd last column (row) dropped. Both need ratio 0 and zero offsets of the
  // source; the target may be the source.
  static void sampleWidthDownBy2(const eim_SegmLCByteImage& source, eim_SegmLCByteImage& target);
  static void sampleHeightDownBy2(const eim_SegmLCByteImage& source, eim_SegmLCByteImage& target);
  // Halve the rescale scratch image while its width (height) is at least twice the given one;
  // return the source columns (rows) dropped, 2^k for a drop in the k-th halving. They need ratio
  // 0 and zero offsets of this image.
  int32_t sampleWidthDown(int32_t width);
  int32_t sampleHeightDown(int32_t height);

  // Becomes the section of the source, clipped to it; a sub-sampled chroma plane stays so.
  using eim_Image::copy;
  eim_Image& copy(const eim_Image& source, const ets_IntRect& section) override;
  // Pastes a section of a grey, colour or luma/chroma source at (x, y). This image needs a
  // chroma plane at full resolution.
  eim_Image& copy(int32_t x, int32_t y, const eim_Image& source, const ets_IntRect& section,
                  eim_YuvSampleType sampleType);

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

  // Shares the two planes, whose sizes must differ by a power of two; the offsets become 0.
  void imagePtr(const ebs_ObjectPtr& luma, const ebs_ObjectPtr& chroma);
  // The smallest ratio at which the chroma plane covers the luma plane with the offsets.
  void determineLog2SizeRatio();
  // Halves or doubles the chroma plane to the ratio.
  void log2SizeRatio(int32_t ratio, eim_YuvSampleType sampleType);
  // Becomes the source with both planes halved.
  void downsampleBy2(const eim_SegmLCByteImage& source, eim_YuvSampleType sampleType);

  // Halve or double one plane into another of ceil(w / 2) x ceil(h / 2), or 2w x 2h.
  static void downsampleBy2(const eim_ByteImage& source, eim_ByteImage& target,
                            eim_YuvSampleType sampleType);
  static void downsampleBy2(const eim_UVByteImage& source, eim_UVByteImage& target,
                            eim_YuvSampleType sampleType);
  static void upsampleBy2(const eim_UVByteImage& source, eim_UVByteImage& target,
                          eim_YuvSampleType sampleType);

  int32_t log2SizeRatio() const { return log2SizeRatioE; }
  int32_t uvOffsetX() const { return uvOffsetXE; }
  int32_t uvOffsetY() const { return uvOffsetYE; }
  const eim_ByteImage& yImage() const { return *lumaE; }
  eim_ByteImage& yImage() { return *lumaE; }
  const eim_UVByteImage& uvImage() const { return *chromaE; }
  eim_UVByteImage& uvImage() { return *chromaE; }

  // The chroma plane's size for the current ratio and offsets.
  int32_t uvWidth() const;
  int32_t uvHeight() const;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
  void takeRgb(const eim_RGBByteImage& colour);
  // Ratio 0 and zero offsets: the chroma grid is the luma grid.
  bool aligned() const;
  static void halve(const eim_SegmLCByteImage& source, eim_SegmLCByteImage& target, bool columns,
                    const char* signature);
  int32_t halveScratch(int32_t target, bool columns, const char* signature);

  eim_ByteImagePtr lumaE;
  eim_UVByteImagePtr chromaE;
  int32_t log2SizeRatioE = 0;
  int32_t uvOffsetXE = 0;
  int32_t uvOffsetYE = 0;
  ert_TmplPtr<eim_SegmLCByteImage> workE;
};

namespace eim_yuv {

// Colour to luma and chroma, and back, in 16-bit fixed point.
ebs_UVByte chromaOf(const ebs_RGBByte& colour);
ebs_RGBByte colourOf(uint8_t luma, const ebs_UVByte& chroma);

}  // namespace eim_yuv

}  // namespace pictor
