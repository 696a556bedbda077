// The classifiers that the patch detectors evaluate on a window. A feature answers with an
// activity: zero or more for a face. Integral-image features read the window's rectangle sums from
// a detector's summed-area table; patch features read the grey bytes of the window.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class egp_SpatialGraph;

// A stored training patch, rows as wide as the feature that evaluates it, with its normalisation.
class vpf_Sample : public ebs_Object {
  EBS_CLASS(vpf_Sample, ebs_Object);

 public:
  vpf_Sample() = default;

  ebs_ByteArr dataE;
  float avgE = 0;
  float invDevE = 0;
};

class vpf_Feature : public ebs_Object {
  EBS_CLASS(vpf_Feature, ebs_Object);

 public:
  vpf_Feature() = default;

  // The window, in pixels.
  virtual int32_t patchWidth() const = 0;
  virtual int32_t patchHeight() const = 0;

  // The face graph in window coordinates; graph() throws unless the feature has one.
  virtual bool hasGraph() const { return false; }
  virtual const egp_SpatialGraph& graph() const;

  // Whether the feature can be prepared for a range of roll angles.
  virtual bool isRollCapable() const { return false; }

  // On an integral image: `integral` points at the window's upper left entry, rows `stride`
  // entries apart; `invDev` is the inverse standard deviation of the window. Throws unless the
  // feature evaluates integral images.
  virtual float activity(const uint32_t* integral, int32_t stride, float invDev) const;

  // On a byte patch whose rows are `imageWidth` apart, normalised by the given mean and inverse
  // standard deviation.
  virtual float activity(const uint8_t* patch, int32_t imageWidth, float average,
                         float invDev) const = 0;

  // The same, normalised by the patch's own mean and deviation.
  float activity(const uint8_t* patch, int32_t imageWidth) const;

  // The byte-patch activity of the sample's data with its own normalisation. Throws when the
  // sample holds fewer bytes than the window, which would be read beyond its data.
  float activity(const vpf_Sample& sample) const;

  // Rotations by 90 degrees and mirrors of the window, in place. Throw unless implemented.
  virtual void rotateRight90();
  virtual void rotateLeft90();
  virtual void mirrorX();
  virtual void mirrorY();
};

// The mean and inverse standard deviation of a w x h patch whose rows are `imageWidth` apart; the
// inverse is 0 for a flat patch.
void vpf_patchStatistics(const uint8_t* patch, int32_t imageWidth, int32_t width, int32_t height,
                         float& average, float& invDev);

}  // namespace pictor
