// Turns a photo and its landmark graph into a synthetic view of the face: a reference mesh is
// warped onto the graph and textured from the photo, turned into a target pose, scaled to a target
// node distance and centred in an output image of fixed size, then rendered. The output graph holds
// the rendered vertices that carry node ids.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/image_trafos.h"

namespace pictor {

class vtp_RenderImageTrafo : public vde_ImageTrafo {
  EBS_CLASS(vtp_RenderImageTrafo, vde_ImageTrafo);

 public:
  vtp_RenderImageTrafo() = default;

  // The input graph's positions are photo pixels and its principal matrix the head pose. Throws
  // without a reference mesh or a renderer, and passes on the errors of the mesh, the model and the
  // renderer (such as reference nodes that the mesh lacks).
  using vde_ImageTrafo::process;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out,
               egp_SpatialGraph& outGraph) const override;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out) const override;

  ebs_ObjectRef refMeshE;       // vtp_Mesh, warped onto the input graph
  ebs_ObjectRef targetMeshE;    // vtp_Mesh with the reference mesh's vertices, the shape to render
  bool warpTargetMeshE = true;  // warp the target mesh with the reference mesh's map
  vde_RefDistance targetDistanceE{0, 1, 1};  // two nodes and the distance they get in the output
  ets_Float3DVec targetPoseE;                // tilt, pan and roll of the output view, in degrees
  ets_Float2DVec targetOffsetE;              // of the face centre from the image centre
  int32_t widthE = 0;
  int32_t heightE = 0;
  ebs_ObjectRef rendererE;  // vtp_Renderer
  // Mirror the texture when the light's x is below minus this, or the pan below minus this;
  // either is off when not positive.
  float mirrorLightLimitE = -1;
  float mirrorPanLimitE = -1;
};

// The step, in photo pixels, at which the texture samples the photo so that it keeps about twice
// the output's resolution: 0.5 over the output's pixels per photo pixel, rounded to the nearest
// integer (ties to even). A photo distance that is not positive counts as 1. A target value that is
// not positive gives 1 (full resolution), and the step is held between 1 and 2^20.
int32_t vtp_textureDownscale(float targetValue, float photoDistance);

}  // namespace pictor
