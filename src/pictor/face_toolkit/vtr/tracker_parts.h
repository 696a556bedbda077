// What the trackers share: the detector's search settings and the graph of the best detection.
#pragma once

#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

class vde_Detector;

// The search settings that a tracker keeps for its detector.
struct vtr_DetectorSettings {
  ets_IntRect regionE;  // all zero for the whole image
  vtr_Range scaleRangeE;
  vtr_Range rollRangeE;  // degrees, as are the pan and tilt ranges
  vtr_Range panRangeE;
  vtr_Range tiltRangeE;
  float sensitivityE = 0;
  float sensitivityOffsetE = 0;  // added when the sensitivity is handed on

  // Sets the detector's size and pose ranges and its sensitivity.
  void applyTo(vde_Detector& detector) const;
};

// The graph that the detector places on its strongest detection (the first of equals), and the
// confidence that it gives, or `noFace` when it gives none. 0 without detections and `noFace` when
// the first detection is no face (a negative activity); the graph is untouched then.
float vtr_graphOfBestDetection(const vde_Detector& detector, const eim_Image& image,
                               const vde_DetInfoArr& detections, float noFace,
                               egp_SpatialGraph& graph);

}  // namespace pictor
