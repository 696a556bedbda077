// Gabor jets at single points, computed in the spatial domain by fixed-point dot products. Each
// wavelet is sampled as a small square kernel on the coarsest pyramid level that still holds its
// frequency (at most pi/2 per pixel there), and quantised to 16-bit real and imaginary parts.
// A jet at a point of a byte-image pyramid takes the image section under each kernel, scales the
// integer dot products back, corrects the phase for the point's place inside the pyramid cell and
// for its fractional part, and normalises the magnitudes.
#pragma once

#include <vector>

#include "pictor/face_toolkit/egc/jets.h"
#include "pictor/face_toolkit/eim/pyramidal_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class egc_SpcKernel : public ebs_Object {
  EBS_VALUE_CLASS(egc_SpcKernel, ebs_Object);

 public:
  egc_SpcKernel() = default;

  // Samples the wavelet of wave vector k (full-resolution pixels, y up) for images of width N,
  // on a level up to maxLevel. Does nothing when the arguments are those of the last call.
  // Throws ert_RangeError for a zero sigma or k and for N below 1.
  void create(const ets_Float2DVec& k, float sigma, float precision, int32_t imageWidth,
              int32_t maxLevel);

  // The arguments and the level; the samples are not compared.
  bool equals(const ebs_Object& other) const override;

  // Releases the samples and zeroes the numbers but k.
  void clear() override;

  int32_t level() const { return levelE; }
  int32_t kernelSize() const { return realE.width(); }
  float scale() const { return scaleE; }
  const eim_ShortImage& realKernel() const { return realE; }
  const eim_ShortImage& imagKernel() const { return imagE; }
  const ebs_ComplexArr& xPhaseArr() const { return xPhaseArrE; }
  const ebs_ComplexArr& yPhaseArr() const { return yPhaseArrE; }

 private:
  ets_Float2DVec kE;
  float sigmaE = 0;
  float precisionE = 0;
  int32_t imageWidthE = 0;
  int32_t levelE = 0;
  int32_t maxLevelE = 0;
  float scaleE = 0;  // the kernel value of one unit of the 16-bit kernels
  eim_ShortImage realE;
  eim_ShortImage imagE;
  ebs_ComplexArr xPhaseArrE;  // for the column inside a cell of the kernel's level
  ebs_ComplexArr yPhaseArrE;
};

class egc_SpcTrafo : public ebs_Object {
  EBS_CLASS(egc_SpcTrafo, ebs_Object);

 public:
  egc_SpcTrafo() = default;

  // One kernel per wavelet for images of width N, on levels up to maxLevel.
  void init(const egc_GaborParam& gaborParam, int32_t imageWidth, int32_t maxLevel);

  // The normalised jet at (x, y) of the pyramid, which must reach the kernels' levels. Positions
  // wrap around the image. A cache row of 0 or more reuses the responses of kernels whose
  // section has not moved since that row was last used; -1 uses none.
  const egc_APhCue& jet(float x, float y, const eim_PyramidalImage& pyramid, int32_t cacheRow);

  // Only the wavelets [first, first + count), not normalised; the others are 0. A range outside
  // the kernels throws ert_RangeError.
  const egc_APhCue& partialJet(float x, float y, const eim_PyramidalImage& pyramid, int32_t first,
                               int32_t count, int32_t cacheRow);

  // The w x h section of the level image at (x, y) into the section buffer, wrapping around.
  void copyImageSection(const eim_Image& levelImage, int32_t x, int32_t y, int32_t w, int32_t h);

  // Gives the transform `rows` cache rows, all empty.
  void cacheRows(int32_t rows);
  int32_t cacheRows() const { return static_cast<int32_t>(cachedPositionsE.size()); }
  // Forgets every cached response; clearCache also removes the rows and the width.
  void resetCache();
  void clearCache();

  // Releases the kernels and the caches.
  void clear() override;

  // Equal image widths.
  bool equals(const ebs_Object& other) const override;

  int32_t imageWidth() const { return imageWidthE; }
  const egc_GaborParam& gaborParam() const { return jetE.gaborParam(); }
  int32_t kernelCount() const { return static_cast<int32_t>(kernelsE.size()); }
  const egc_SpcKernel& kernel(int32_t index) const { return kernelsE[index]; }

 private:
  void compute(int32_t x, int32_t y, const eim_PyramidalImage& pyramid, int32_t first,
               int32_t count, int32_t cacheRow);
  ebs_Complex response(int32_t kernel, int32_t px, int32_t py, const eim_PyramidalImage& pyramid,
                       int32_t cacheRow);
  void shiftPhases(float dx, float dy, int32_t first, int32_t count);

  int32_t imageWidthE = 0;
  std::vector<egc_SpcKernel> kernelsE;
  egc_APhCue jetE;
  eim_ShortImage sectionE;
  // Which section the buffer holds, so that kernels of one level and size share it.
  struct Section {
    int32_t x = -1;
    int32_t y = -1;
    int32_t size = -1;
    int32_t level = -1;
    bool operator==(const Section& other) const {
      return x == other.x && y == other.y && size == other.size && level == other.level;
    }
  } heldE;
  std::vector<ets_Int2DVecArr> cachedPositionsE;
  std::vector<ebs_ComplexArr> cachedResponsesE;
};

}  // namespace pictor
