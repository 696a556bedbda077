// The whole-image face detector on integral images: a window slides over the image at a rising
// sequence of scales, its features answer at every position, and the windows of activity zero or
// more become detections, merged where they overlap, with confidences tanh(activity / 200).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {

class vpf_Feature;

class vpf_SatDetector : public vde_Detector {
  EBS_CLASS(vpf_SatDetector, vde_Detector);

 public:
  vpf_SatDetector() = default;

  // The stored size, or else the feature's (of its first element for a collection); -1 without
  // a feature.
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;

  const egp_SpatialGraph& refGraph() const override;
  // The graph of feature `index`, or for index 0 the detector's own.
  const egp_SpatialGraph& refGraph(int32_t index) const override;

  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Face sizes as reference distances in pixels: a face of distance D is scanned at scale D / d,
  // d being that of the reference graph.
  void setRange(float minDistance, float maxDistance) override;
  bool setRollRange(float minRoll, float rollRange) override;

  // Prepares the scanner and the feature list, once until the next change.
  void init() const;
  void releaseBuffers() override;

  int32_t patchWidthE = -1;  // -1: the feature's
  int32_t patchHeightE = -1;
  float minDefScaleE = 1;
  float maxDefScaleE = -1;  // negative: as large as the image allows
  float scaleStepE = 1.07176995f;
  float overlapThrE = 0.25f;  // 1 or more: no final merge
  int32_t borderWidthE = 6;
  int32_t borderHeightE = 8;
  ebs_ObjectRef refGraphE;  // egp_SpatialGraph in window coordinates
  int32_t refId1E = 0;
  int32_t refId2E = 1;
  int32_t hitLimitE = 1;
  ebs_ObjectRef featureE;  // a vpf_Feature, or an ebs_ObjectCollection of them
  bool compactFeaturesE = false;
  float minContrastE = 0;  // windows of no larger standard deviation are not evaluated

 private:
  void invalidate() {
    initializedE = false;
    minScaleE = maxScaleE = -1;
  }
  const vpf_Feature* firstFeature() const;

  mutable bool initializedE = false;
  mutable float minScaleE = -1;  // the scan range; -1 until set or prepared
  mutable float maxScaleE = -1;
  float rollMinDegE = 0;
  float rollRangeDegE = 0;
  mutable vpf_SatScanner scannerE;
  mutable ebs_ObjectArr featureArrE;
  mutable vde_DetInfoArr rawE;
};

}  // namespace pictor
