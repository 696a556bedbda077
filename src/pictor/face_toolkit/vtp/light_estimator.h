// The lighting of a face: a 3D face mesh is warped onto the landmark graph, the photo becomes its
// texture, and the model's light fit gives a direction and an ambient term.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/estimators.h"
#include "pictor/face_toolkit/vde/graph_measures.h"

namespace pictor {

class vtp_LightEstimator : public vde_LightEstimator {
  EBS_CLASS(vtp_LightEstimator, vde_LightEstimator);

 public:
  vtp_LightEstimator() = default;

  // (lx, ly, lz, ambient). A graph without the reference nodes, or with a reference distance over
  // ten times the image width, gives the neutral (0, 0, 0, 1). Throws without a mesh, and for a
  // photo that is neither grey nor colour bytes.
  //
  // This is the estimation slot of vde_LightEstimator and keeps the base's name, through which the
  // landmarker module calls it; the error texts name the operation process, as stored logs and
  // callers that match on them know it.
  ets_FloatVec estimate(const eim_Image& image, const egp_SpatialGraph& graph) const override;

  ebs_ObjectRef meshE;     // vtp_Mesh
  bool relativeE = false;  // the direction in the mesh's own frame
  // The node distance that one texture pixel step stands for.
  vde_RefDistance refDistanceE{0, 1, 1};
};

}  // namespace pictor
