// The whole-image face detector on integral images: a window slides over the image at a rising
// sequence of scales, its features answer at every position, and the windows of activity zero or
// more become detections, merged where they overlap, with confidences tanh(activity / 200).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vpf/sat_scan.h"

namespace pictor {

class vpf_SatDetector : public vde_Detector, public vpf_SatScan {
  EBS_CLASS(vpf_SatDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vpf_SatDetector() = default;

  // The stored size, or else the feature's (of its first element for a collection); -1 without
  // a feature.
  int32_t patchWidth() const override { return scanPatchWidth(); }
  int32_t patchHeight() const override { return scanPatchHeight(); }

  const egp_SpatialGraph& refGraph() const override;
  // The graph of feature `index`, or for index 0 the detector's own.
  const egp_SpatialGraph& refGraph(int32_t index) const override;

  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Face sizes as reference distances in pixels: a face of distance D is scanned at scale D / d,
  // d being that of the reference graph.
  void setRange(float minDistance, float maxDistance) override;
  bool setRollRange(float minRoll, float rollRange) override {
    return setScanRollRange(minRoll, rollRange);
  }

  // Prepares the scanner and the feature list, once until the next change.
  void init() const;
  void releaseBuffers() override;
};

}  // namespace pictor
