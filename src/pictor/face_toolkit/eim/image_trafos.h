// The image library's processing objects: transforms of one image into another (histogram
// equalisation of byte images, separable filtering of float images), the abstract background
// suppressor, the boundary extractor's parameters and the abstract image-to-vector map.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/eim/image_ptr.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/polygons.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class eim_ImageTrafo : public ebs_Object {
  EBS_CLASS(eim_ImageTrafo, ebs_Object);

 public:
  eim_ImageTrafo() = default;

  // Whether the transform takes this pair of images.
  virtual bool isSupported(const eim_Image& in, const eim_Image& out) const;
  virtual void process(const eim_Image& in, eim_Image& out) const = 0;
  // A new image of the input's class holding the result.
  ebs_ObjectRef process(const eim_Image& in) const;
};

// Spreads the grey values of byte images over 0 ... 255 by their cumulative histogram, counted
// over the whole image, a section or the pixels inside a polygon; the mapping covers every pixel.
// Input and output may be one image.
class eim_HistEqualization : public eim_ImageTrafo {
  EBS_CLASS(eim_HistEqualization, eim_ImageTrafo);

 public:
  eim_HistEqualization() = default;

  bool isSupported(const eim_Image& in, const eim_Image& out) const override;
  void process(const eim_Image& in, eim_Image& out) const override { equalize(in, out); }

  static void equalize(const eim_Image& in, eim_Image& out);
  static void equalize(const eim_Image& in, const ets_IntRect& section, eim_Image& out);
  static void equalize(const eim_Image& in, const ets_FloatPolygon& polygon, eim_Image& out);
};

// Correlates float images with a row kernel and then a column kernel of odd length, the border
// counting as zero.
class eim_Sep2DConvolution : public eim_ImageTrafo {
  EBS_CLASS(eim_Sep2DConvolution, eim_ImageTrafo);

 public:
  eim_Sep2DConvolution() = default;

  // Kernels need an odd number of taps, else ert_Error.
  void xKernel(const ets_FloatVec& kernel);
  void yKernel(const ets_FloatVec& kernel);
  const ets_FloatVec& xKernel() const { return xKernelE; }
  const ets_FloatVec& yKernel() const { return yKernelE; }

  // Not comparable: throws ert_NotImplementedError.
  bool equals(const ebs_Object& other) const override;
  void clear() override;
  bool isSupported(const eim_Image& in, const eim_Image& out) const override;
  void process(const eim_Image& in, eim_Image& out) const override;

 private:
  ets_FloatVec xKernelE;
  ets_FloatVec yKernelE;
  mutable eim_FloatImage scratchE;  // the row pass
};

// Fades the background of an image outside a border band, a rectangle or a polygon.
class eim_BackgrSuppr : public ebs_Object {
  EBS_CLASS(eim_BackgrSuppr, ebs_Object);

 public:
  eim_BackgrSuppr() = default;

  virtual bool isFlagged() const = 0;
  // The base throws ert_NotImplementedError.
  virtual double toneDecFactor() const;
  virtual void toneDecFactor(double factor);

  virtual void suppress(eim_Image& image, const ets_IntPolygon& polygon) = 0;
  virtual void suppress(const eim_Image& source, const ets_IntPolygon& polygon,
                        eim_Image& target) = 0;
  virtual void suppress(eim_Image& image, int32_t width) = 0;
  virtual void suppress(const eim_Image& source, int32_t width, eim_Image& target) = 0;
  virtual void suppress(eim_Image& image, const ets_IntRect& rect, int32_t width) = 0;
  virtual void suppress(const eim_Image& source, const ets_IntRect& rect, int32_t width,
                        eim_Image& target) = 0;
};

// The boundary extractor's parameter: only the largest arc error is stored and copied.
class eim_BoundaryExtractor : public ebs_Object {
  EBS_CLASS(eim_BoundaryExtractor, ebs_Object);

 public:
  // A 3 x 3 kernel image of 1 at the centre and -0.125 around it.
  eim_BoundaryExtractor();

  float maxArcError = 2.0f;

 private:
  eim_ImagePtr imageE;
  ets_IntRect rectE;
  eim_FloatImage kernelImageE;
  eim_FloatImage workImageE;
};

class eim_ImageVecMap : public ebs_Object {
  EBS_CLASS(eim_ImageVecMap, ebs_Object);

 public:
  eim_ImageVecMap() = default;

  // A new vector filled by map(); the by-value map() is the same.
  virtual ets_FloatVec apply(const eim_Image& image) const;
  virtual void map(const eim_Image& image, ets_FloatVec& vector) const = 0;
  virtual ets_FloatVec map(const eim_Image& image) const { return apply(image); }
};

}  // namespace pictor
