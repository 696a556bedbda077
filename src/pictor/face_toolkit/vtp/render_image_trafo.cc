#include "pictor/face_toolkit/vtp/render_image_trafo.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtp/model.h"
#include "pictor/face_toolkit/vtp/renderer.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_RenderImageTrafo);

void vtp_RenderImageTrafo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("ref mesh =           ", &Self::refMeshE);
  s.field("target mesh =        ", &Self::targetMeshE);
  s.field("warp target mesh =   ", &Self::warpTargetMeshE);
  s.field("target distance =    ", &Self::targetDistanceE);
  s.field("target pose =        ", &Self::targetPoseE);
  s.field("target offset =      ", &Self::targetOffsetE);
  s.field("width =              ", &Self::widthE);
  s.field("height =             ", &Self::heightE);
  s.field("renderer =           ", &Self::rendererE);
  s.field("mirror light limit = ", &Self::mirrorLightLimitE);
  s.field("mirror pan limit =   ", &Self::mirrorPanLimitE);
}

int32_t vtp_textureDownscale(float targetValue, float photoDistance) {
  // A target value that is not positive would divide by zero or turn the step negative: it keeps
  // full resolution. A step beyond any image is held at 2^20 rather than converted out of range.
  if (!(targetValue > 0)) return 1;
  const double outputPerPhoto = double{targetValue} / (photoDistance > 0 ? photoDistance : 1.0);
  const double step = std::nearbyint(0.5 / outputPerPhoto);
  return static_cast<int32_t>(std::clamp<double>(step, 1, 1 << 20));
}

void vtp_RenderImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                   eim_Image& out) const {
  egp_SpatialGraph outGraph;
  process(in, inGraph, out, outGraph);
}

void vtp_RenderImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                   eim_Image& out, egp_SpatialGraph& outGraph) const {
  const auto* refMesh = refMeshE.as<vtp_Mesh>();
  if (!refMesh) throw ert_Error("refMeshE not defined");
  const float targetValue = targetDistanceE.valueE;

  const int32_t downscale = vtp_textureDownscale(targetValue, targetDistanceE.distance(inGraph));

  // Undoes the head pose, without its scale.
  ets_Float3DMat unturn = vtp_withoutScale(inGraph.principalMatE.inverse());

  vtp_Model model;
  const auto* targetMesh = targetMeshE.as<vtp_Mesh>();
  if (targetMesh) {
    vtp_Mesh source = *refMesh;
    vtp_Mesh target = *targetMesh;
    const ege_RBFMap3D warp = source.fitToGraph(inGraph);
    if (warpTargetMeshE) {
      target.map(warp);
    } else {
      unturn = ets_Float3DMat::identity();
    }
    model.create(source, in, true, downscale);
    static_cast<vtp_Mesh&>(model) = target;
  } else {
    vtp_Mesh source = *refMesh;
    source.fitToGraph(inGraph);
    model.create(source, in, true, downscale);
  }

  const float modelDistance = model.distance(targetDistanceE.id1E, targetDistanceE.id2E);
  const float scale = targetValue / (modelDistance > 0 ? modelDistance : 1.0f);
  const ets_Float3DMat turn = scale * vde_poseMat(targetPoseE, vde_CONVENTION_1) * unturn;
  const ets_Float3DVec centre(static_cast<float>(0.5 * widthE) + targetOffsetE.x,
                              static_cast<float>(0.5 * heightE) + targetOffsetE.y, 0);
  model.transform(ets_Float3DAlt::taking(model.center(), centre, turn));

  const auto* renderer = rendererE.as<vtp_Renderer>();
  if (!renderer) throw ert_Error("missing or invalid rendererE");
  const bool mirrorForLight = mirrorLightLimitE > 0 && model.light(true)[0] < -mirrorLightLimitE;
  const bool mirrorForPan =
      mirrorPanLimitE > 0 &&
      vde_poseVec(inGraph.principalMatE, vde_CONVENTION_1).y < -mirrorPanLimitE;
  if (mirrorForLight || mirrorForPan) {
    vtp_Renderer mirrored = *renderer;
    mirrored.mirrorTextureE = !mirrored.mirrorTextureE;
    mirrored.render(model, out, widthE, heightE);
  } else {
    renderer->render(model, out, widthE, heightE);
  }

  outGraph = model.toGraph(false);
  outGraph.principalMatE = vtp_withoutScale(outGraph.principalMatE);
}

}  // namespace pictor
