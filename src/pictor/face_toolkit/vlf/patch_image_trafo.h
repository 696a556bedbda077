// Cuts a normalised face patch out of an image by the face's landmark graph. A reference graph
// (centred, scaled to a reference distance, optionally posed) is aligned to the face's graph and
// the image is warped into a patch of fixed size: affinely, or through a radial-basis map of all
// landmark pairs. The face's graph comes along in patch coordinates. Faces turned the wrong way
// can be mirrored first, and the patch's histogram equalised.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/image_trafos.h"

namespace pictor {

class egp_SpatialGraph;

class vlf_PatchImageTrafo : public vde_ImageTrafo {
  EBS_CLASS(vlf_PatchImageTrafo, vde_ImageTrafo);

 public:
  vlf_PatchImageTrafo() = default;

  // Grey byte images (or derived) in and out.
  bool canProcess(const ebs_ClassId& inClass, const ebs_ClassId& outClass) const override;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out) const override;
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out,
               egp_SpatialGraph& outGraph) const override;
  // Byte images or chroma images (affine warp only); the graph in patch coordinates when asked.
  void process(const eim_Image& in, const egp_SpatialGraph& inGraph, eim_Image& out,
               egp_SpatialGraph* outGraph) const;

  // Gives every landmark of the node id map its partner's id and mirrors the principal matrix's
  // pan; positions stay. Throws without a node id map.
  void flipGraph(egp_SpatialGraph& graph) const;

  // The face reduced to twice the patch size by the last full warp that needed it; empty before.
  const eim_ByteImage& reducedFace() const { return intermediateE; }

  ebs_ObjectRef refGraphE;   // egp_SpatialGraph: the landmark layout of the normalised face
  ets_Float3DVec poseVecE;   // given to the reference graph (convention 1); zero: none
  ebs_ObjectRef nodeIdMapE;  // ebs_IntArr of (left id, right id) pairs
  bool enforcePositivePanE = false;
  bool depthFitE = true;   // tilt and pan of the normalisation from a rigid 3D fit
  bool fullWarpE = false;  // radial-basis warp through all landmark pairs
  int32_t widthE = -1;     // -1: the output image's present size
  int32_t heightE = -1;
  vde_RefDistance refDistanceE;
  ets_Float2DVec offsetE;  // of the patch centre
  bool histEqualizationE = false;

 private:
  mutable ebs_ByteArr warpBufferE;
  mutable eim_ByteImage intermediateE;  // twice the patch, for large faces
};

}  // namespace pictor
