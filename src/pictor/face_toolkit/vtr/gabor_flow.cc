#include "pictor/face_toolkit/vtr/gabor_flow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

namespace {

// The warp reduces the image by box filtering first where it shrinks by more than this.
constexpr float kWarpScaleThreshold = 2.0f;

constexpr const char* kInit =
    "void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const";
constexpr const char* kProcess =
    "float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const";

}  // namespace

EBS_DEFINE_CLASS(vtr_GaborFlow);

void vtr_GaborFlow::describe(ebs_Schema<Self>& s) {
  s.version(101);
  vtr_skipRepeatedHeader(s);
  s.field("gabor param =     ", &Self::gaborParamE);
  s.field("ref graph =       ", &Self::refGraphE);
  // Version 1.00 stored the distance alone, between the first two ids.
  s.dropped<float>("ref distance =", [](Self& self, float value) {
     self.refDistanceE.set(0, 1, value);
   }).until(100);
  s.field("ref distance =    ", &Self::refDistanceE).since(101);
  s.field("work width =      ", &Self::workWidthE);
  s.field("y offs =          ", &Self::yOffsE);
  s.field("init cluster =    ", &Self::initClusterE);
  s.field("disp iterations = ", &Self::dispIterationsE);
  s.field("sim thr =         ", &Self::simThrE);
  s.field("conf offset =     ", &Self::confOffsetE);
  s.field("track type =      ", &Self::trackTypeE).since(101);
}

const eim_ByteImage& vtr_GaborFlow::grey(const eim_Image& image, const char* signature) const {
  if (const auto* grey = ebs_cast<eim_ByteImage>(&image)) return *grey;
  if (const auto* colour = ebs_cast<eim_SegmLCByteImage>(&image)) return colour->yImage();
  throw ert_Error("%s:\neim_ByteImage or eim_SegmLCByteImage required", signature);
}

void vtr_GaborFlow::look(const eim_ByteImage& image) {
  eim_filterWarp(workImageE, image, warpE, workWidthE, workWidthE, warpBufferE, kWarpScaleThreshold,
                 true);
  cueImageE.setImage(workImageE, gaborParamE);
}

void vtr_GaborFlow::init(const eim_Image& image, const egp_SpatialGraph& graph) {
  const eim_ByteImage& luma = grey(image, kInit);
  initGraphE = graph;

  // The model turned to the face's tilt and pan, at the model's size, centred in the work image.
  egp_SpatialGraph model = refGraphE.object<egp_SpatialGraph>();
  const ets_Float3DVec pose = vde_poseVec(graph.principalMatE, vde_CONVENTION_1);
  model.rotate(vde_poseMat({pose.x, pose.y, 0}, vde_CONVENTION_1), model.center());
  const ets_Float3DVec center = model.center();
  model.scale(refDistanceE.valueE / refDistanceE.distance(model), center, model);
  const float half = static_cast<float>(workWidthE >> 1);
  model.translate3D(ets_Float3DVec(half, yOffsE + half, 0) - center);

  warpE = egp_alt2D(graph, model, ets_RIGID_MIRROR);
  initWarpE = warpE;
  look(luma);

  pointsE = initClusterE;
  cueImageE.extractCues(pointsE, initJetsE);
  jetsE = initJetsE;
}

void vtr_GaborFlow::followPoints() {
  foundBeforeE.clear();
  foundAfterE.clear();
  ege_Cluster2D moved = pointsE;
  std::vector<bool> found(pointsE.size());
  for (int32_t i = 0; i < pointsE.size(); ++i) {
    ets_Float2DVec position = pointsE[i];
    float similarity = 0;
    for (int32_t step = 0; step < dispIterationsE; ++step) {
      ets_Float2DVec displacement;
      similarity = jetsE.jet(i).disp(cueImageE.cue(position), displacement);
      position = position + displacement;
    }
    if (similarity >= simThrE) {
      foundBeforeE.append(pointsE[i]);
      foundAfterE.append(position);
      moved[i] = position;
      found[i] = true;
    }
  }

  // The points that were lost follow the motion of those that were found.
  constexpr int32_t kFewestForMotion = 3;
  const ets_Float2DAlt motion = foundBeforeE.size() < kFewestForMotion
                                    ? ets_Float2DAlt::identity()
                                    : foundBeforeE.alt(foundAfterE, ets_RIGID);
  for (int32_t i = 0; i < pointsE.size(); ++i) {
    if (!found[i]) moved[i] = motion * pointsE[i];
  }
  pointsE = moved;
}

float vtr_GaborFlow::process(const eim_Image& image, egp_SpatialGraph& graph) {
  look(grey(image, kProcess));
  followPoints();

  cueImageE.extractCues(pointsE, jetsE);
  double similarities = 0;
  for (int32_t i = 0; i < pointsE.size(); ++i) {
    ets_Float2DVec displacement;
    similarities += initJetsE.jet(i).disp(cueImageE.cue(pointsE[i]), displacement);
  }
  // A flow without points answers the offset alone, where the mean of no similarities would be
  // 0 / 0 and every later confidence NaN.
  const float meanSimilarity =
      pointsE.size() > 0 ? static_cast<float>(similarities / pointsE.size()) : 0.0f;

  // Keep the points where they started, so that the work image shows the face as it did then.
  const ets_Float2DAlt correction = pointsE.alt(initClusterE, trackTypeE);
  warpE = correction * warpE;
  pointsE.map(correction);

  ets_Float2DAlt change = warpE;
  change.invert();
  change = change * initWarpE;
  // Depth scales with the plane's scale.
  ets_Float3DAlt spatial(change);
  spatial.mat.m[2][2] = std::sqrt(std::max(0.0f, change.mat.det()));
  graph.transform(spatial, initGraphE);
  return meanSimilarity + confOffsetE;
}

}  // namespace pictor
