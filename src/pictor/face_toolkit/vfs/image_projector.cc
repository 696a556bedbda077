#include "pictor/face_toolkit/vfs/image_projector.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

EBS_DEFINE_CLASS(vfs_ImageProjector);

void vfs_ImageProjector::describe(ebs_Schema<Self>& s) {
  s.version(102);
  // Before 1.01 the vector map was always an affine one, stored in front.
  s.dropped<ets_FloatAlt>("alt = ", [](Self& self, const ets_FloatAlt& alt) {
     self.vectorMapE = alt;
   }).until(100);
  s.field("width =  ", &Self::widthE);
  s.field("height = ", &Self::heightE);
  s.field("graph =  ", &Self::graphE);
  s.field("vector map = ", &Self::vectorMapE).since(101);
  s.field("normalize landmarks = ", &Self::normalizeLandmarksE).since(102);
}

void vfs_ImageProjector::project(const eim_ByteImage& image, const egp_SpatialGraph& graph,
                                 ets_FloatVec& outVec) const {
  const auto& vectorMap = vectorMapE.object<ets_VectorMap>();
  outVec = vectorMap.apply(
      vfs_imageVec(vfs_warpFace(image, graph, graphE, normalizeLandmarksE, widthE, heightE)));
}

eim_ByteImage vfs_warpFace(const eim_ByteImage& image, const egp_SpatialGraph& graph,
                           const egp_SpatialGraph& reference, bool normalizeLandmarks,
                           int32_t width, int32_t height) {
  constexpr ets_AltType kAlignment = ets_RIGID_MIRROR;
  eim_ByteImage warped;
  if (normalizeLandmarks) {
    const ege_RBFMap2D toImage = egp_rbfMap2D(reference, graph, kAlignment, ege_RBF_LINEAR);
    warped.warpInverse(image, toImage, width, height);
  } else {
    warped.warp(image, egp_alt2D(graph, reference, kAlignment), width, height);
  }
  return warped;
}

ets_FloatVec vfs_imageVec(const eim_ByteImage& image) {
  ets_FloatVec vec(image.size());
  for (int32_t i = 0; i < vec.size(); ++i) vec[i] = image.data()[i];
  const float mean = vec.mean();
  for (float& value : vec) value -= mean;
  return vec.normalize();
}

}  // namespace pictor
