#include "pictor/face_toolkit/vfr/face_alignment.h"

#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/eim/tone_down.h"

namespace pictor {

vfr_AlignedFace vfr_alignFace(const eim_ByteImage& picture, const egp_SpatialGraph& landmarks,
                              const egp_SpatialGraph& reference, int32_t width, int32_t height) {
  constexpr ets_AltType kAlignment = ets_RIGID_MIRROR;
  vfr_AlignedFace face{eim_ByteImage(), reference};
  const ets_Float2DAlt fit = egp_alt2D(landmarks, reference, kAlignment);
  face.picture.warp(picture, fit, width, height);
  egp_SpatialGraph fitted(landmarks);
  fitted.mapXY(fit);
  const ege_RBFMap2D bend = egp_rbfMap2D(reference, fitted, kAlignment, ege_RBF_LINEAR);
  face.graph.mapXY(bend);
  return face;
}

void vfr_equalizeFace(eim_ByteImage& picture, const egp_SpatialGraph& graph) {
  eim_HistEqualization::equalize(picture, ets_IntRect(graph.boundingBox()), picture);
}

void vfr_suppressBackground(eim_ByteImage& picture, const egp_SpatialGraph& graph) {
  eim_ToneDownBckSpp().suppress(picture, ets_IntPolygon(graph.convexHull()));
}

ebs_BitField vfr_nodeMask(int32_t bit) {
  if (bit == -1) return ebs_BitField::all();
  return bit < 0 ? ebs_BitField() : ebs_BitField::bit(static_cast<uint32_t>(bit));
}

void vfr_extractJets(const eim_ByteImage& picture, const egc_GaborParam& bank,
                     const egp_SpatialGraph& graph, ebs_BitField mask, egc_APhHomCueArr& jets) {
  egc_APhSpcCueImg transform;
  transform.setImage(picture, bank);
  transform.extractCues(graph.cluster2D(mask), jets);
}

}  // namespace pictor
