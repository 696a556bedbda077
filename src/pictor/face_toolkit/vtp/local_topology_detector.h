// A landmark detector that refines a face graph in three steps: it cuts a face patch of fixed model
// size out of the photo, placed by fitting the topology's mean shape to the input graph; it runs a
// sequence of topology detectors and fits on the patch, optionally also on its mirror image; and it
// maps the resulting graph back into the photo.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/local_detectors.h"

namespace pictor {

class vtp_LocalTopologyDetector : public vde_LocalDetector {
  EBS_CLASS(vtp_LocalTopologyDetector, vde_LocalDetector);

 public:
  EBS_ASSIGNS_THROUGH(vde_LocalDetector);

  // The command of a sequence that empties the detections.
  static constexpr const char* kResetDetection = "reset detection";

  vtp_LocalTopologyDetector();

  // Returns the sum of the detectors' scores. Throws for an image that is not grey bytes, without
  // a topology, and for an object or command in the sequence that it does not know. A fit that
  // fails leaves the graph as it was.
  using vde_LocalDetector::process;
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  ebs_ObjectRef topologyE;       // vtp_Topology: the ids of the detection, and the patch's shape
  ebs_ObjectRef poseEstimatorE;  // vde_PoseEstimator that sets the input's head pose first
  ebs_ObjectRef cropDistanceE;   // vde_RefDistance: two nodes and their distance in the patch
  ets_Float3DVec cropOffsetE;    // of the patch centre from the mean shape's, in model units
  int32_t cropWidthE = 200;      // model pixels
  int32_t cropHeightE = 200;
  ebs_ObjectRef symmetryMapE;  // ebs_ObjectISet of left/right ids; detectors may run mirrored
  ebs_ObjectRef sequenceE;     // collection of vtp_Detector, vtp_TopologyFit and command strings
  ebs_ObjectRef detectorOverridesE;  // kept for stored modules; not used
};

}  // namespace pictor
