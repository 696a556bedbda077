// Turns a grey image into the inputs of the integral-image detectors: at each scan scale the image
// (or a section of it) resampled down by that scale inside a grey frame, the integral images of its
// values and of their squares, and a fixed-size window walking over it.
//
// Integral image layout: (workW + 1) x (workH + 1) unsigned entries, row 0 and column 0 zero; entry
// (x + 1, y + 1) sums the work pixels of column <= x and row <= y. Sums wrap in 32 bits, which is
// exact for any window whose own sum fits.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {

class vpf_Feature;
class vpf_RollEstimator;

// The halving and the fixed-point resampling are those of the bit scanner (vbf/bit_image.h).

// The integral images of a width x height grey image and of its squared values, each
// (width + 1) x (height + 1) with a zero first row and column.
void vpf_integralImages(const uint8_t* image, int32_t width, int32_t height, uint32_t* sums,
                        uint32_t* squareSums);

class vpf_SatScanner : public ebs_Object {
  EBS_CLASS(vpf_SatScanner, ebs_Object);

 public:
  vpf_SatScanner() = default;

  // Prepares the first scale for the image, or its section (none: all of it). Throws for a
  // patch, border or scale step out of reason, which a model file could hold: they would make
  // windows that read outside the work image or scales without end.
  void assign(const eim_ByteImage& image, const ets_IntRect& region) const;

  // Window positions at the current scale: those short of the work image's last column and row.
  int32_t windowCount() const;
  // The window goes to the upper left corner.
  void reset() const { xE = yE = 0; }
  // Steps along the row, then to the next row; false at the end of the scale.
  bool next(int32_t step = 1) const;
  // False, keeping the position, for a window outside the walk's columns plus the one flush with
  // the last column, or outside its rows. The walk always covers the whole work image, so there is
  // no sub-region for which goTo could be refused.
  bool goTo(int32_t x, int32_t y) const;

  // The window's activity by the feature, or -1 without asking it when the window's variance
  // (times the squared pixel count) is not above `contrastLimit`.
  float evaluate(const vpf_Feature& feature, float contrastLimit) const;
  // The same in two steps, for several features on one window: the window's normalisation, or -1
  // when its variance is not above the limit, and a feature's activity with it.
  float windowInvDev(float contrastLimit) const;
  float activityAt(const vpf_Feature& feature, float invDev) const;

  // The window's upper left corner in section coordinates, and the scale.
  ets_Float3DVec uls() const;
  // The work position of such a vector at the current scale.
  void workPosition(const ets_Float3DVec& uls, int32_t& x, int32_t& y) const;
  // Goes to the scale and position of the vector; false when the scale or window is out of reach.
  bool goTo(const ets_Float3DVec& uls) const;

  // The next scale up; false, changing nothing, past the scale limit. Throws for a step that
  // does not make the scale larger, where a scan would never end.
  bool nextScale() const;
  // Jumps forward to a larger scale; false past the scale limit.
  bool goToScale(float scale) const;

  // The roll angle of the face in the window at the work position, by the estimator, within
  // `rollRange` around `rollMid`; `bestActivity` gets its activity.
  float angDeg(const vpf_RollEstimator& estimator, int32_t x, int32_t y, float rollMid,
               float rollRange, float* bestActivity = nullptr) const;

  void releaseBuffers() override;

  float scale() const { return scaleE; }
  int32_t x() const { return xE; }
  int32_t y() const { return yE; }
  int32_t workWidth() const { return workWidthE; }
  int32_t workHeight() const { return workHeightE; }
  int32_t stride() const { return workWidthE + 1; }
  const uint32_t* integral() const { return satE.data(); }
  const uint32_t* squareIntegral() const { return squareSatE.data(); }
  const uint8_t* workImage() const { return workE.data(); }
  // The window sum and square sum at a work position.
  void windowSums(int32_t x, int32_t y, uint32_t& sum, uint32_t& squares) const;
  int32_t patchWidthE = 24;
  int32_t patchHeightE = 24;
  float minScaleE = 1;
  float maxScaleE = 6;  // negative: as large as the image allows
  float scaleStepE = 1.1f;
  int32_t borderWidthE = 0;
  int32_t borderHeightE = 0;  // at most 31

 private:
  void prepareScale() const;
  void createWorkImage() const;

  mutable eim_ByteImage sourceE;
  // Toolkit arrays, so that a buffer that cannot be had raises the toolkit's allocation error.
  mutable ert_TmplArr<uint8_t> workE;
  mutable ert_TmplArr<uint32_t> satE;
  mutable ert_TmplArr<uint32_t> squareSatE;
  mutable ert_TmplArr<uint16_t> rowBufferE;
  mutable int32_t halvingsE = 0;
  mutable float scaleE = 1;
  mutable float scaleLimitE = 0;
  mutable int32_t xE = 0;
  mutable int32_t yE = 0;
  mutable int32_t workWidthE = 0;
  mutable int32_t workHeightE = 0;
};

}  // namespace pictor
