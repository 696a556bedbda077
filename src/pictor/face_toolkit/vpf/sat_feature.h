// The unit that the integral-image detector scans with at one scale: a main feature, or features
// trained for a quarter of roll angles, with an optional cheap pre feature for a coarse pass, the
// face graph in window coordinates and an optional roll estimator that refines each hit's angle.
//
// Roll features: element k of a collection of n is trained for k * 90 / n degrees; the other
// quadrants are its copies turned by 90, 180 or 270 degrees.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {

// Visits the windows of the scanner's current scale: all of them, or with a coarse pass (a grid
// step above 1 and a pre feature) the stride x stride block around each grid position whose pre
// feature activity exceeds `preActivity`. `visit()` finds the scanner at the window.
template <class Visit>
void vpf_visitWindows(const vpf_SatScanner& scanner, const vpf_Feature* pre, int32_t stride,
                      float preActivity, float contrastLimit, int32_t width, int32_t height,
                      Visit visit) {
  scanner.reset();
  if (stride <= 1 || pre == nullptr) {
    if (scanner.windowCount() == 0) return;
    do visit();
    while (scanner.next());
    return;
  }
  const int32_t h = stride / 2;
  for (int32_t y = h; y <= scanner.workHeight() - height - h; y += stride) {
    for (int32_t x = h; x <= scanner.workWidth() - width - h; x += stride) {
      if (!scanner.goTo(x, y) || !(scanner.evaluate(*pre, contrastLimit) > preActivity)) continue;
      for (int32_t dy = 0; dy < stride; ++dy) {
        for (int32_t dx = 0; dx < stride; ++dx) {
          if (scanner.goTo(x + dx - h, y + dy - h)) visit();
        }
      }
    }
  }
}

class vpf_RollEstimator;

// Refines each detection's roll with the estimator, within half a step of `rollFeatures` per
// quarter turn on either side of the coarse angle.
void vpf_refineRolls(const vpf_SatScanner& scanner, const vpf_RollEstimator& estimator,
                     int32_t rollFeatures, vde_DetInfoArr& detections);

// Turns the feature right by quarter turns, left for negative ones.
void vpf_turn(vpf_Feature& feature, int32_t quarters);

// Replaces a rectangle feature, or those of a collection (which becomes an ebs_ObjectArr), by its
// fixed-point form; a compact feature and the collection's other elements stay as they are, and
// any other single feature fails with the list conversion error. An empty reference stays empty.
void vpf_compactReference(ebs_ObjectRef& reference);

// The graph of a window `width` wide, mirrored left to right: the eyes (ids 0 and 1) and the ears
// (240 and 241) change their ids.
egp_SpatialGraph vpf_mirroredGraph(const egp_SpatialGraph& graph, int32_t width);

// Finds the roll angle that fits a window best among its features and their quarter turns.
class vpf_RollEstimator : public ebs_Object {
  EBS_CLASS(vpf_RollEstimator, ebs_Object);

 public:
  vpf_RollEstimator() = default;

  // The best angle in degrees, in [-180, 180), of those less than half the range from `mid`;
  // `bestActivity` gets its activity.
  float estimate(const uint32_t* integral, int32_t stride, float invDev, float mid, float range,
                 float* bestActivity = nullptr) const;

  ebs_ObjectArr featureArrE;

 private:
  float angleActivity(int32_t i, const uint32_t* integral, int32_t stride, float invDev) const;

  mutable ebs_ObjectRef workE;  // a turned copy of one feature
};

class vpf_SatFeature : public vpf_Feature {
  EBS_CLASS(vpf_SatFeature, vpf_Feature);

 public:
  vpf_SatFeature() = default;

  int32_t patchWidth() const override;
  int32_t patchHeight() const override;
  bool hasGraph() const override;
  const egp_SpatialGraph& graph() const override;
  bool isRollCapable() const override;
  // Not implemented: the feature is scanned, not asked.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  // The number of roll features; 0 for a single main feature.
  int32_t rollFeatures() const;

  // Prepares the features for each roll angle of the range.
  void init() const;
  // The roll angles that are scanned, in degrees.
  const ebs_FloatArr& rollAngles() const {
    init();
    return anglesE;
  }

  // Scans the scanner's current scale: hits of activity zero or more go to `detections`, merged
  // where they overlap, and the strongest window to `best`.
  void scanScale(const vpf_SatScanner& scanner, float rollMin, float rollRange, float overlap,
                 float contrastLimit, vde_DetInfoArr& detections, vde_DetInfo& best) const;

  // Replaces rectangle features by their fixed-point form; compact ones stay as they are.
  void compact();

  // Mirrors the features and the graph, whose left and right node ids change places.
  void mirrorX() override;

  int32_t preScanStrideE = 1;  // grid step of the coarse pass; 1: none
  float preScanActivityE = 0;  // the coarse pass must exceed this
  ebs_ObjectRef graphRefE;
  ebs_ObjectRef preFeatureRefE;
  ebs_ObjectRef mainFeatureRefE;
  ebs_ObjectRef rollEstimatorRefE;

 private:
  const vpf_Feature& firstMain(const char* signature) const;
  // One entry per kept angle, shared or turned copies of the collection's features.
  void buildList(const ebs_ObjectRef& features, ebs_ObjectArr& list, ebs_FloatArr* angles) const;
  void convertReferences();

  mutable float rollMinDegE = 0;  // the roll range that the lists were prepared for
  mutable float rollRangeDegE = 0;
  mutable bool initializedE = false;
  mutable ebs_ObjectArr preListE;
  mutable ebs_ObjectArr mainListE;
  mutable ebs_FloatArr anglesE;
};

}  // namespace pictor
