// What the trackers share: the detector's search settings and the graph of the best detection.
#pragma once

#include "pictor/face_toolkit/ebs/schema.h"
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

  // The tracker's stream entry of the region.
  template <class Tracker>
  static ebs_Field& describeRegion(ebs_Schema<Tracker>& s, const char* label) {
    return s.field(
        label, [](Tracker & tracker) -> auto& { return tracker.searchE.regionE; });
  }

  // The labels of the stored settings from the scale range on, as a tracker pads them.
  struct Labels {
    const char* scaleRange;
    const char* rollRange;
    const char* panRange;
    const char* tiltRange;
    const char* sensitivity;
    const char* sensitivityOffset;
  };

  // The tracker's stream entries of these settings from the scale range on, in stored order.
  template <class Tracker>
  static void describe(ebs_Schema<Tracker>& s, const Labels& labels) {
    const auto member = [&s](const char* label, auto vtr_DetectorSettings::*field) {
      s.field(
          label, [field](Tracker & tracker) -> auto& { return tracker.searchE.*field; });
    };
    member(labels.scaleRange, &vtr_DetectorSettings::scaleRangeE);
    member(labels.rollRange, &vtr_DetectorSettings::rollRangeE);
    member(labels.panRange, &vtr_DetectorSettings::panRangeE);
    member(labels.tiltRange, &vtr_DetectorSettings::tiltRangeE);
    member(labels.sensitivity, &vtr_DetectorSettings::sensitivityE);
    member(labels.sensitivityOffset, &vtr_DetectorSettings::sensitivityOffsetE);
  }
};

// The graph that the detector places on its strongest detection (the first of equals), and the
// confidence that it gives, or `noFace` when it gives none. 0 without detections and `noFace` when
// the first detection is no face (a negative activity); the graph is untouched then.
float vtr_graphOfBestDetection(const vde_Detector& detector, const eim_Image& image,
                               const vde_DetInfoArr& detections, float noFace,
                               egp_SpatialGraph& graph);

}  // namespace pictor
