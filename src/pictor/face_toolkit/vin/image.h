// The images of the toolkit's own small convolutional networks: float images, 8-bit fixed-point
// images (value = q x 2^exp) and the arrays of them that hold a layer's weights.
//
// A network image is a plain row-major array. A layer whose pixels carry n channels stores them
// interleaved along x: the "bundle" of pixel column x lies in image columns x n ... x n + n - 1.
// The image does not record the bundle size; the layers carry it.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class ets_FloatVec;

// Offsets are in image columns and rows.
using vin_Offset = ets_Int2DVec;

class vin_ImageSize : public ebs_Object {
  EBS_VALUE_CLASS(vin_ImageSize, ebs_Object);

 public:
  vin_ImageSize() = default;
  vin_ImageSize(int32_t w, int32_t h) : w(w), h(h) {}

  // Whether a block of `size` at `offset` lies inside this size.
  bool contains(const vin_Offset& offset, const vin_ImageSize& size) const;
  int64_t count() const { return int64_t{w} * h; }

  int32_t w = 0;
  int32_t h = 0;
};

// Throws "offset (x,y) and area (w,h) does not fit into image (W,H)" under the signature unless the
// block lies inside an image of that size. Sizes and offsets are taken in 64 bits, so that values
// from a file cannot wrap.
void vin_requireInside(const char* signature, int64_t x, int64_t y, int64_t w, int64_t h,
                       int32_t imageWidth, int32_t imageHeight);

class vin_Image : public eim_FloatImage {
  EBS_VALUE_CLASS(vin_Image, eim_FloatImage);

 public:
  vin_Image() = default;
  vin_Image(int32_t w, int32_t h, float value) { init(w, h, value); }

  void init(int32_t w, int32_t h, float value);

  // Element-wise over all values; the value counts must agree, else nothing changes.
  using eim_FloatImage::operator+=;
  using eim_FloatImage::operator-=;
  vin_Image& operator+=(const vin_Image& image);
  vin_Image& operator-=(const vin_Image& image);

  // Over this image's values, in order; the other image must have at least as many.
  float dotProduct(const vin_Image& image) const;

  // The dot products of each kernel row with the kernel.w values of this image at (offset.x,
  // offset.y + row), summed in double. The caller keeps the block inside.
  float correlate(const vin_Offset& offset, const vin_Image& kernel) const;

  // The largest of area.w x area.h values at (offset.x + i step.x, offset.y + j step.y); -FLT_MAX
  // for an empty area. The caller keeps the values inside.
  float windowMax(const vin_Offset& offset, const ets_Int2DVec& step,
                  const vin_ImageSize& area) const;

  // The block at the offset; throws when it is not inside the image.
  void getSubImage(const vin_Offset& offset, const vin_ImageSize& size, vin_Image& image) const;
  // size.w samples of `bundle` adjacent values, step.x bundles apart, from size.h rows step.y
  // apart; throws when they are not inside the image.
  void getSubImage(const vin_Offset& offset, const ets_Int2DVec& step, const vin_ImageSize& size,
                   int32_t bundle, vin_Image& image) const;

  // Refers to the vector's values as a w x h image, without copying or owning them, for reading:
  // while it refers to them, a resize or an assignment within their count would write into the
  // vector. The vector must outlive that use.
  vin_Image& refFromVec(int32_t w, int32_t h, const ets_FloatVec& vec);
  void copyToVec(ets_FloatVec& vec) const;

  bool hasNaN() const;
};

class vin_Int8Image : public ebs_Object {
  EBS_VALUE_CLASS(vin_Int8Image, ebs_Object);

 public:
  vin_Int8Image() = default;

  int32_t width() const { return widthE; }
  int32_t height() const { return heightE; }
  int32_t valueCount() const { return valuesE.size(); }
  int32_t exp() const { return expE; }
  void exp(int32_t exp) { expE = exp; }

  int8_t* data() { return valuesE.data(); }
  const int8_t* data() const { return valuesE.data(); }
  int8_t& operator[](int32_t index) { return valuesE[index]; }
  const int8_t& operator[](int32_t index) const { return valuesE[index]; }
  int8_t* row(int32_t y) { return data() + int64_t{y} * widthE; }
  const int8_t* row(int32_t y) const { return data() + int64_t{y} * widthE; }

  void init(int32_t w, int32_t h, int8_t value, int32_t exp);
  // New dimensions; values and exponent are left as they are. The buffer is kept when it is large
  // enough.
  void size(const vin_ImageSize& size);
  void fill(int8_t value, int32_t exp);
  bool exactSize() const { return valuesE.exactFit(); }
  void exactSize(bool exact) { valuesE.exactFit(exact); }

  // As for vin_Image; the result takes this image's exponent.
  void getSubImage(const vin_Offset& offset, const vin_ImageSize& size, vin_Int8Image& image) const;
  void getSubImage(const vin_Offset& offset, const ets_Int2DVec& step, const vin_ImageSize& size,
                   int32_t bundle, vin_Int8Image& image) const;

  // The exact sum of products over this image's values; the other image must have as many.
  int32_t dotProduct(const vin_Int8Image& image) const;

  // q x 2^exp of every value.
  void toFloat(ets_FloatVec& vec) const;

  // Each value times 2^-exp, rounded to the nearest (ties to even) and saturated to [-128, 127].
  void fromFloat(const vin_Image& image, int32_t exp);
  // With the exponent that puts the largest magnitude into (63.5, 127]; 0 for an image without a
  // finite non-zero value.
  void fromFloat(const vin_Image& image);

  // The per-channel maximum over area.w bundles of `bundle` values in each of area.h rows, from
  // the pixel at the offset, into out[0 ... bundle - 1]. The caller keeps the window inside.
  void windowMax(const vin_Offset& offset, int32_t bundle, const vin_ImageSize& area,
                 int8_t* out) const;

  bool equals(const ebs_Object& other) const override;
  void clear() override;

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);

  ert_TmplArr<int8_t> valuesE;
  int32_t widthE = 0;
  int32_t heightE = 0;
  int32_t expE = 0;
};

// The automatic exponent of fromFloat for the largest magnitude of some values.
int32_t vin_int8Exponent(float largestMagnitude);

class vin_Int8ImageArr;

// The weights of a float layer: text has each image as a whole object on a line, binary an int64
// count and the images. Any object collection can be assigned: each element from the object at
// its position, an empty position giving an empty image.
class vin_ImageArr : public ebs_Object, public ert_TmplArr<vin_Image> {
  EBS_VALUE_CLASS(vin_ImageArr, ebs_Object);

 public:
  using Element = vin_Image;
  using ert_TmplArr::ert_TmplArr;
  vin_ImageArr() = default;

  // Over all values; 0 for an empty array (an array of empty images gives the starting value,
  // FLT_MAX for min and -FLT_MAX for max).
  float min() const;
  float max() const;
  bool hasNaN() const;

  // Every image converted with its own automatic exponent.
  void toInt8Arr(vin_Int8ImageArr& arr) const;

  void clear() override { release(); }
};

class vin_Int8ImageArr : public ebs_Object, public ert_TmplArr<vin_Int8Image> {
  EBS_VALUE_CLASS(vin_Int8ImageArr, ebs_Object);

 public:
  using Element = vin_Int8Image;
  using ert_TmplArr::ert_TmplArr;
  vin_Int8ImageArr() = default;

  void clear() override { release(); }
};

}  // namespace pictor
