#include "pictor/face_toolkit/vtr/tracker_parts.h"

#include "pictor/face_toolkit/vde/detector.h"

namespace pictor {

void vtr_DetectorSettings::applyTo(vde_Detector& detector) const {
  detector.adjustRange(scaleRangeE.minE, scaleRangeE.maxE);
  detector.setRollRange(rollRangeE.minE, rollRangeE.maxE - rollRangeE.minE);
  detector.setPanRange(panRangeE.minE, panRangeE.maxE - panRangeE.minE);
  detector.setTiltRange(tiltRangeE.minE, tiltRangeE.maxE - tiltRangeE.minE);
  detector.setSensitivity(sensitivityE + sensitivityOffsetE);
}

float vtr_graphOfBestDetection(const vde_Detector& detector, const eim_Image& image,
                               const vde_DetInfoArr& detections, float noFace,
                               egp_SpatialGraph& graph) {
  if (detections.size() == 0) return 0;
  if (detections[0].actE < 0) return noFace;
  int32_t best = 0;
  for (int32_t i = 1; i < detections.size(); ++i) {
    if (detections[i].actE > detections[best].actE) best = i;
  }
  float confidence = noFace;
  detector.createGraph(detections[best], image, graph, &confidence);
  return confidence;
}

}  // namespace pictor
