// The landmarkers that follow a face finder in a face chain: they move the finder's rough
// landmark graph onto the face with a local detector, give the face the detector's confidence
// and, when they hold one, place the application's graph ("sdk graph") onto the landmarks found.
// Every carrier leaves them approved, whatever the confidence. Neither has commands.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

// Runs a vde_LocalDetector, optionally on the colour picture, and a pose estimator that sets
// the graph's principal matrix and the pose item (tilt, pan, roll in degrees). The confidence
// is the detector's raised to `confExpE`, and is also filed as the attribute "lm-conf".
//
// Streams of versions 100 and 101 may hold a collection of detector collections; reading turns
// it into a vde_LocalDetectorSequence of one detector per element.
class vfr_VdeLandmarker : public epi_Module {
  EBS_CLASS(vfr_VdeLandmarker, epi_Module);

 public:
  vfr_VdeLandmarker() = default;

  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_ObjectRef detectorE;       // a vde_LocalDetector
  ebs_ObjectRef poseEstimatorE;  // a vde_PoseEstimator, or none
  ebs_ObjectRef sdkGraphE;       // an egp_SpatialGraph in the application's layout, or none
  bool depthSdkGraphE = false;   // turn the sdk graph by the head pose before placing it
  float confExpE = 1;
  bool allowColorE = false;

 private:
  void convertOldDetector();

  mutable ege_RBFMap2D sdkMapE;
};

// Runs a vbf_LocalDetector, or each of a collection of them in turn on the graph that the one
// before left; the confidence is their mean (0 for an empty collection).
class vfr_VbfLandmarker : public epi_Module {
  EBS_CLASS(vfr_VbfLandmarker, epi_Module);

 public:
  vfr_VbfLandmarker() = default;

  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_ObjectRef detectorE;  // a vbf_LocalDetector or an ebs_ObjectCollection of them
  ebs_ObjectRef sdkGraphE;  // an egp_SpatialGraph in the application's layout, or none

 private:
  mutable ege_RBFMap2D sdkMapE;
};

}  // namespace pictor
