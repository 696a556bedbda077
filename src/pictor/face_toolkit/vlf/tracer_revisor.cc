#include "pictor/face_toolkit/vlf/tracer_revisor.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_TracerRevisor);

namespace {

constexpr float kWarpScaleThreshold = 2.0f;

// The reference graph turned by the input's tilt and pan (not its roll) about its centre.
egp_SpatialGraph posedReference(const vlf_Tracer& tracer, const egp_SpatialGraph& input) {
  ets_Float3DVec pose = vde_poseVec(input.principalMatE, vde_CONVENTION_1);
  pose.z = 0;
  egp_SpatialGraph reference;
  tracer.getRefGraph(reference);
  reference.rotate(vde_poseMat(pose, vde_CONVENTION_1), reference.center());
  return reference;
}

// The sample's plane back into the image, with depth scaled like the plane.
ets_Float3DAlt toImage(ets_Float2DAlt toSample) {
  const ets_Float2DAlt back = toSample.invert();
  const ets_Float2DMat& m = back.mat;
  const double det = double{m.m[0][0]} * m.m[1][1] - double{m.m[0][1]} * m.m[1][0];
  const ets_Float3DMat mat(m.m[0][0], m.m[0][1], 0, m.m[1][0], m.m[1][1], 0, 0, 0,
                           static_cast<float>(std::sqrt(det)));
  return ets_Float3DAlt(ets_Float3DVec(back.vec.x, back.vec.y, 0), mat);
}

}  // namespace

void vlf_TracerRevisor::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("main tracer ref = ", &Self::mainTracerRefE);
  s.field("post tracer ref = ", &Self::postTracerRefE);
  s.field("min stage =       ", &Self::minStageE);
}

float vlf_TracerRevisor::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                 egp_SpatialGraph& outGraph) const {
  const auto* bytes = ebs_cast<eim_ByteImage>(&image);
  if (!bytes) {
    throw ert_Error("%s:imageA (%s) must be eim_ByteImage\n",
                    "float vtr_Revisor::process( const eim_Image& imageA, const egp_SpatialGraph& "
                    "inGraphA, egp_SpatialGraph& outGraphA ) const",
                    image.className());
  }
  const auto& tracer = mainTracerRefE.object<vlf_Tracer>();

  // The transform from the image into the tracer's sample, the input graph on the reference.
  ets_Float2DAlt toSample = egp_alt2D(inGraph, posedReference(tracer, inGraph), ets_RIGID);
  const vlf_PatchSize size = tracer.sampleSize();
  const ets_Float2DVec centre(static_cast<float>(0.5 * size.widthE),
                              static_cast<float>(0.5 * size.heightE));
  toSample.vec += centre;
  eim_ByteImage sample;
  eim_filterWarp(sample, *bytes, toSample, size.widthE, size.heightE, kWarpScaleThreshold, true);

  vlf_WayPoint point;
  point.reset(centre);
  tracer.evaluate(sample, point);
  const bool accepted = (minStageE != -1 && point.stageE >= minStageE) || point.statusE == 0;
  if (!accepted) return -1.0f;
  const float quality = point.confidenceE - static_cast<float>(point.stageE);
  if (!postTracerRefE.empty()) postTracerRefE.object<vlf_Tracer>().evaluate(sample, point);

  // The reference layout scaled, posed and placed at the way point, then back into the image.
  const ets_Float3DMat pose =
      vde_poseMat(ets_Float3DVec(point.tiltE, point.panE, point.rollE), vde_CONVENTION_1);
  const auto scale = static_cast<float>(std::pow(10.0, double{point.lScaleE}));
  const ets_Float3DAlt placed(ets_Float3DVec(point.posE.x, point.posE.y, 0), scale * pose);
  tracer.getRefGraph(outGraph);
  outGraph.transform(placed, outGraph);
  outGraph.transform(toImage(toSample), outGraph);
  outGraph.principalMatE = pose;
  return static_cast<float>(double{quality} / (double{quality} + 1));
}

void vlf_TracerRevisor::attachSharedData(ebs_Object* data) {
  if (!data) return;
  if (!mainTracerRefE.empty()) mainTracerRefE.object<vlf_Tracer>().attachSharedData(*data);
  if (!postTracerRefE.empty()) postTracerRefE.object<vlf_Tracer>().attachSharedData(*data);
}

void vlf_TracerRevisor::detachSharedData(ebs_Object* data) {
  if (!data) return;
  if (!mainTracerRefE.empty()) mainTracerRefE.object<vlf_Tracer>().detachSharedData(*data);
  if (!postTracerRefE.empty()) postTracerRefE.object<vlf_Tracer>().detachSharedData(*data);
}

}  // namespace pictor
