// The module that refines the face graph of a carrier with a local detector, then adds what its
// optional estimators find: pose, lighting, surface, the application's graph and box, and the
// confidence. The carrier goes on once, changed in place; the module has no commands.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class vde_LandmarkerModule : public epi_Module {
  EBS_CLASS(vde_LandmarkerModule, epi_Module);

 public:
  vde_LandmarkerModule() = default;

  void inProcess() const override;

  bool allowColorE = false;         // hand on luma and chroma as one image when there is chroma
  ebs_ObjectRef localDetectorE;     // a vde_LocalDetector; required
  ebs_ObjectRef graphOperatorE;     // an egp_GraphOperator applied afterwards
  ebs_ObjectRef poseEstimatorE;     // a vde_PoseEstimator
  ebs_ObjectRef lightEstimatorE;    // a vde_LightEstimator
  ebs_ObjectRef surfaceEstimatorE;  // a vde_SurfaceEstimator
  ebs_ObjectRef confMapE;           // an ets_ScalarOperator of the confidence
  ebs_ObjectRef sdkGraphE;          // an egp_SpatialGraph in the application's node layout
  ebs_ObjectRef boxParamE;          // a vde_BoxParam

 private:
  mutable ege_RBFMap3D sdkMapE;
};

}  // namespace pictor
