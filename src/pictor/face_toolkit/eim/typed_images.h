// The byte, float, complex and magnitude-phase images. Each converts from the others by its image
// type, does pixel arithmetic with them, compares and pastes; byte and float images also resample
// (image_warp.h), and the byte image exchanges pixels with bitmaps and image files.
#pragma once

#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/ebs/values/complex.h"
#include "pictor/face_toolkit/eim/typed_image.h"
#include "pictor/face_toolkit/ert/ptr.h"

namespace pictor {

class esm_InStream;
class esm_OutStream;
class eim_ShortImage;

// The binary pixel forms of a byte image.
enum eim_CompressionType : int32_t { eim_UNCOMPRESSED = 1, eim_4x4_PATCH = 2 };

// The name, "eim_UNCOMPRESSED" or "eim_4x4_PATCH"; ert_Error for another value.
ebs_String& operator<<(ebs_String& text, eim_CompressionType type);
// Parses one of the two names; ert_Error for another word.
const ebs_String& operator>>(const ebs_String& text, eim_CompressionType& type);

// Operations that all four classes have, each over its own element type.
#define EIM_TYPED_IMAGE_MEMBERS(Class)                                                       \
 public:                                                                                     \
  Class() = default;                                                                         \
  Class(const Class& other) = default;                                                       \
  Class& operator=(const Class& other) = default;                                            \
  eim_Image& operator=(const eim_Image& other) override;                                     \
  using eim_Image::operator==;                                                               \
  bool operator==(const eim_Image& other) const override;                                    \
  eim_ImageType imageType() const override;                                                  \
  using eim_Image::copy;                                                                     \
  EIM_VECTOR_COPY_MEMBERS                                                                    \
  eim_Image& copy(const eim_Image& source, const ets_IntRect& section) override;             \
  eim_Image& copy(int32_t x, int32_t y, const eim_Image& source) override;                   \
  eim_Image& copy(int32_t x, int32_t y, const eim_Image& source, const ets_IntRect& section) \
      override

// The resampling of byte and float images (image_warp.cc).
#define EIM_RESAMPLED_IMAGE_MEMBERS                                                       \
  using eim_Image::paint;                                                                 \
  using eim_Image::rescale;                                                               \
  ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height) override;   \
  ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width, \
                      int32_t height) override;                                           \
  using eim_Image::rotate;                                                                \
  eim_Image& rotate(const eim_Image& source, float angle, int32_t x, int32_t y) override; \
  EIM_VECTOR_ROTATE_MEMBER                                                                \
  void warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,      \
            int32_t height) override

class eim_ByteImage : public eim_TmplImage<uint8_t> {
  EBS_VALUE_CLASS(eim_ByteImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_ByteImage);

 public:
  explicit eim_ByteImage(const eim_Image& other) { *this = other; }
  eim_ByteImage(int32_t width, int32_t height, bool exact = false) {
    size(width, height);
    exactSize(exact);
  }

  // Grey bytes from any bitmap type. Assignment from an object also takes an egr_BitmapObj.
  eim_ByteImage& operator=(const egr_Bitmap& bitmap);

  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;

  egr_Bitmap& convertTo(egr_Bitmap& bitmap) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  EIM_RESAMPLED_IMAGE_MEMBERS;
  // Destination pixel (x, y) shows the source at map(x, y).
  void warpInverse(const eim_Image& source, const ets_VectorMap2D& map, int32_t width,
                   int32_t height);

  // A fingerprint of the picture from about that many pixels on a grid: never 0, and 1 for a
  // count below 1.
  uint32_t signature(int32_t samples) const;

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

  // A grey picture of a complex or magnitude-phase image: 255 / (max - min) x (value - min),
  // stored modulo 256.
  eim_ByteImage& import(const eim_Image& image, ebs_CmplConvType type, float min, float max);
  // 255 / (max - min) x (value - min) of each value, stored modulo 256.
  eim_ByteImage& import(const eim_ShortImage& image, float min, float max);

  eim_CompressionType compressionType() const { return compressionTypeE; }
  void compressionType(eim_CompressionType type) { compressionTypeE = type; }

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
  void writeCompressed(esm_OutStream& out) const;
  void readCompressed(esm_InStream& in);

  eim_CompressionType compressionTypeE = eim_4x4_PATCH;
  eim_WorkImagePtr<eim_ByteImage> workE;  // for rescaling, made on first use
};

// The distance of (x, y) from (cx, cy): the squares summed in float, the root taken in double.
inline float eim_centreDistance(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  const auto squares = static_cast<float>((cx - x) * (cx - x) + (cy - y) * (cy - y));
  return static_cast<float>(std::sqrt(double{squares}));
}

class eim_FloatImage : public eim_TmplImage<float> {
  EBS_VALUE_CLASS(eim_FloatImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_FloatImage);

 public:
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;
  eim_FloatImage& operator*=(float factor);

  // Painted as bytes spread over min ... max.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  EIM_RESAMPLED_IMAGE_MEMBERS;

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

  // Blends each pixel towards the image's mean with a logistic weight of its distance d from the
  // centre (width / 2, height / 2): 1 / (1 + exp((d - r0) x 8 / s)) with s = width / 2 and
  // r0 = s - width / 8, so that the weight is 0.5 at r0 and the edge takes the mean. The mean is
  // summed in float, the weight computed in double.
  eim_FloatImage& fadeToMean();
  // Subtracts the mean and divides by the population deviation; a deviation of 0 gives zeros.
  eim_FloatImage& standardize();

  // The smallest and largest pixel; 0 and a warning for an image without pixels.
  float min() const;
  float max() const;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);

  eim_WorkImagePtr<eim_FloatImage> workE;
};

class eim_ComplexImage : public eim_TmplImage<ebs_Complex> {
  EBS_VALUE_CLASS(eim_ComplexImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_ComplexImage);

 public:
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;
  eim_ComplexImage& operator+=(const ebs_Complex& constant);

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
};

class eim_AbsPhaseImage : public eim_TmplImage<ebs_AbsPhase> {
  EBS_VALUE_CLASS(eim_AbsPhaseImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_AbsPhaseImage);

 public:
  // Multiplies magnitudes and adds phases.
  eim_Image& operator*=(const eim_Image& other) override;

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);
};

class eim_IntImage : public eim_TmplImage<int32_t> {
  EBS_VALUE_CLASS(eim_IntImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_IntImage);

 public:
  // Wrap around at 32 bits; float operands are truncated first.
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;

  using eim_Image::rescale;
  ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height) override;
  ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width,
                      int32_t height) override;
  // The centre must lie within 0 ... width and 0 ... height of the source.
  using eim_Image::rotate;
  eim_Image& rotate(const eim_Image& source, float angle, int32_t x, int32_t y) override;
  EIM_VECTOR_ROTATE_MEMBER

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);

  eim_WorkImagePtr<eim_IntImage> workE;
};

class eim_ShortImage : public eim_TmplImage<int16_t> {
  EBS_VALUE_CLASS(eim_ShortImage, eim_Image);
  EIM_TYPED_IMAGE_MEMBERS(eim_ShortImage);

 public:
  // Wrap around at 16 bits; float operands are truncated first.
  eim_Image& operator+=(const eim_Image& other) override;
  eim_Image& operator-=(const eim_Image& other) override;
  eim_Image& operator*=(const eim_Image& other) override;

  // Painted as bytes of its values between 0 and 255.
  using eim_Image::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  using eim_Image::rescale;
  ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height) override;
  ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width,
                      int32_t height) override;
  // The centre must lie within 0 ... width and 0 ... height of the source.
  using eim_Image::rotate;
  eim_Image& rotate(const eim_Image& source, float angle, int32_t x, int32_t y) override;
  EIM_VECTOR_ROTATE_MEMBER

  eim_Image& mirrorX() override;
  eim_Image& mirrorY() override;

  // 65534 / (max - min) x (value - (max + min) / 2), stored modulo 2^16.
  eim_ShortImage& import(const eim_Image& image, ebs_CmplConvType type, float min, float max);

 private:
  void writeImage(esm_OutStream& out) const;
  void readImage(esm_InStream& in);

  eim_WorkImagePtr<eim_ShortImage> workE;
};

// An image pointer whose default is a new empty byte image.
class eim_ByteImagePtr : public ert_TmplPtr<eim_ByteImage> {
 public:
  eim_ByteImagePtr() : ert_TmplPtr(ert_make<eim_ByteImage>()) {}
  using ert_TmplPtr::ert_TmplPtr;
};

}  // namespace pictor
