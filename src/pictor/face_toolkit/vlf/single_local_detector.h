// The single local detector places a whole reference graph with one feature. It cuts a
// normalised patch out of the image with its image transform, scans the patch with the feature
// over a range of scales and every position, and puts the reference graph at the mean window
// centre and scale, each window weighted by its confidence and by the stage base for every
// active stage it missed. The graph goes back into the image and, with a graph merger, is merged
// with the input graph. The confidence is the mean weight per evaluated window, optionally mapped.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vlf/scan_pyramid.h"

namespace pictor {

class vlf_Feature;

class vlf_SingleLocalDetector : public vde_LocalDetector {
  EBS_CLASS(vlf_SingleLocalDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  vlf_SingleLocalDetector() = default;

  // Handles every image class; the image transform decides what it accepts. Throws for a missing
  // or foreign transform, feature, reference graph or confidence map, and for a range of scales
  // whose scan would not advance (a stride below 1, a scale step of 1 or less, a min scale of 0
  // or less). The output is unchanged on an error.
  using vde_LocalDetector::process;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  ebs_ObjectRef imageTrafoE;  // a vde_ImageTrafo
  ebs_ObjectRef featureE;     // a vlf_Feature
  float stageBaseE = 0;       // weight factor per missed stage
  float minScaleE = 0;
  float maxScaleE = 0;  // the scan stops before it
  float scaleStepE = 0;
  int32_t strideE = 0;           // pixels of the scaled image
  int32_t denseStageDropE = -1;  // windows missing at most this many stages try their neighbours
  ebs_ObjectRef refGraphE;       // an egp_SpatialGraph in the feature window's pixels
  ebs_ObjectRef graphMergerE;    // an egp_GraphMerger, or nothing
  ebs_ObjectRef confMapE;        // an ets_ScalarOperator, or nothing

 private:
  class Scan;

  mutable eim_ByteImage workE;
  mutable vlf_ScanPyramid pyramidE;
};

}  // namespace pictor
