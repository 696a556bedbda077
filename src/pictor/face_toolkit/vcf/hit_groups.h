// What the channel detectors of the colour and the grey libraries share once their windows are
// scanned: a group of overlapping hits averaged into one detection, the confidence of a
// detection's summed activity, and the reference graph placed on a detection.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {

class egp_SpatialGraph;

// How far a group member may lie from the group's strongest hit and still count.
struct vcf_OutlierLimits {
  float rollDev = 0;      // degrees
  float logScaleDev = 0;  // natural logarithm of the scale
  float centerDev = 0;    // window widths at the member's scale
};

// The detection of the `count` hits listed at `offset` of `indices`, for windows of width x
// height: the inliers' pose, log scale and centre weighted by their activities, the sum of those
// activities and of their hits, and the detector part that most inliers come from. Rolls are
// taken relative to the strongest hit, so that a group around 180 degrees averages across the
// wrap. A run beyond `indices` throws under `signature`.
vde_DetInfo vcf_averageHits(const vde_DetInfoArr& hits, const ebs_IntArr& indices, int32_t offset,
                            int32_t count, int32_t width, int32_t height,
                            const vcf_OutlierLimits& limits, const char* signature);

// tanh(1e-4 activity / 2), in (-1, 1).
float vcf_hitConfidence(double activity);

// The reference graph (window coordinates) turned by the detection's pose about the window
// centre, scaled and moved onto the detection's window; the pose becomes its principal matrix.
void vcf_placeGraph(const egp_SpatialGraph& refGraph, const vde_DetInfo& info, int32_t width,
                    int32_t height, egp_SpatialGraph& graph);

}  // namespace pictor
