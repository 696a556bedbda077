// Finds a tracked face afresh by running a detector in a box around its graph, with the size and
// pose ranges narrowed to the graph's own.
#pragma once

#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

class vtr_ScanRevisor : public vtr_Revisor {
  EBS_CLASS(vtr_ScanRevisor, vtr_Revisor);

 public:
  vtr_ScanRevisor() = default;

  bool usesDetector() const override { return true; }
  vde_Detector* detector() const override { return detectorE; }
  // Not owned; it must outlive its use here.
  void setDetector(vde_Detector* detector) override { detectorE = detector; }

  // The detector's best face in the box as the detector's graph, with the detector's confidence
  // (-1 unless it gives one). 0 when it finds nothing, -1 when its first detection is no face.
  // Throws without a detector. The detector keeps the narrowed ranges.
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  bool setSensitivity(float sensitivity) override {
    sensitivityE = sensitivity;
    return true;
  }

  vde_BoxParam regionE;          // the box around the graph to search
  vde_RefDistance refDistanceE;  // measures the graph's size
  float sizeRatioE = 0;          // sizes from measured / sqrt(ratio) to measured * sqrt(ratio)
  float rollRangeE = 0;          // width of the roll range about the graph's roll, in degrees
  float panRangeE = 0;           // the same for the pan
  float sensitivityE = 0;        // kept for the detector; not passed on

 private:
  vde_Detector* detectorE = nullptr;
  mutable vde_DetInfoArr detectionsE;
};

}  // namespace pictor
