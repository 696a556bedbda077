// Template converters that end a face chain: each normalises the face onto its reference graph
// (face_normalisation.h) and stores its template as the carrier's visual cue.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

// A vfh_BitImgCue of the face between two corner nodes of the reference graph.
class vfh_BitImgConverter : public epi_Module {
  EBS_CLASS(vfh_BitImgConverter, epi_Module);

 public:
  vfh_BitImgConverter() = default;

  // Faces below the gates lose their visual cue and get none.
  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_ObjectRef lmRefE;     // an epi_Module run first, or empty
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph with eye nodes 0 and 1
  float eyeDistanceE = 0;   // in the template's pixels
  bool warpImageE = false;  // radial-basis warp instead of a rigid one
  bool warpGraphE = true;   // before a rigid warp, bend the reference onto the landmarks
  int32_t ulcIdE = 0;       // node id of the upper-left corner
  int32_t llcIdE = 0;       // node id of the lower-right corner
  int32_t filterRadiusE = 0;
  bool storeGraphE = true;  // keep the normalised graph in the cue
  float minEyeDistanceE = -1;
  float minConfidenceE = -1;
};

// An evc_FloatCue of the patches around the patch nodes, each as pixels less their mean at unit
// length, mapped if a local map is set, joined, mapped if a global map is set, at unit length.
class vfh_AdvancedConverter : public epi_Module {
  EBS_CLASS(vfh_AdvancedConverter, epi_Module);

 public:
  vfh_AdvancedConverter() = default;

  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 0;
  int32_t patchWidthE = 0;
  int32_t patchBitE = -1;  // the flag of the patch nodes; -1 for all nodes
  bool warpImageE = false;
  ebs_ObjectRef localVecMapE;   // an ets_VectorMap, or empty
  ebs_ObjectRef globalVecMapE;  // an ets_VectorMap, or empty
};

}  // namespace pictor
