#include "pictor/face_toolkit/vfv/cue_model_fvc.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {
namespace {

// The warps of this library: shrinking by more than this factor filters the source first.
constexpr float kWarpScaleThreshold = 3.0f;

}  // namespace

EBS_DEFINE_ABSTRACT_CLASS(vfv_CueModelFvc);

void vfv_CueModelFvc::describe(ebs_Schema<Self>&) {}

float vfv_eyeDistance(const egp_SpatialGraph& graph) {
  const egp_SpatialNode* left = graph.findNode(0);
  const egp_SpatialNode* right = graph.findNode(1);
  if (!left || !right) return -1;
  return static_cast<float>((right->posE - left->posE).norm());
}

egp_SpatialGraph vfv_cueGraph(const vfv_CueModel& model) {
  egp_SpatialGraph graph;
  vfv_CueInfo cue;
  for (int32_t i = 0; i < model.size(); ++i) {
    model.cueInfo(i, cue);
    graph.appendNode(-1, cue.posE);
  }
  return graph;
}

const vfv_CueModel& vfv_cueModelOf(const ebs_ObjectRef& model, const char* signature) {
  if (model.empty()) throw ert_Error("%s:\ncue model missing", signature);
  const auto* cues = model.as<vfv_CueModel>();
  if (!cues) throw ert_Error("%s:\ninvalid cue model", signature);
  return *cues;
}

egp_SpatialGraph vfv_referenceFrame(const ebs_ObjectRef& reference, float eyeDistance,
                                    const char* signature) {
  // Without a graph there is no frame to copy, and eyes at one place would scale it by 1 / 0 into
  // a frame of infinities and NaN, and every vector with it: both are refused.
  const auto* graph = reference.as<egp_SpatialGraph>();
  if (!graph) throw ert_Error("%s:\nreference graph missing or no egp_SpatialGraph", signature);
  egp_SpatialGraph frame(*graph);
  frame.translate3D(-frame.center());
  // A graph without eyes has the distance -1, which turns the frame about the origin.
  const float distance = vfv_eyeDistance(frame);
  if (distance == 0) throw ert_Error("%s:\nreference graph's eye nodes coincide", signature);
  frame.scale(eyeDistance / distance, ets_Float3DVec(), frame);
  return frame;
}

ets_Float2DMat vfv_inPlane(const ets_Float3DMat& mat) {
  return {mat.m[0][0], mat.m[0][1], mat.m[1][0], mat.m[1][1]};
}

eim_ByteImage vfv_samplePatch(const eim_ByteImage& image, const ets_Float2DVec& c,
                              const ets_Float2DMat& toPatch, int32_t size, bool mirror,
                              ebs_ByteArr& buffer) {
  const auto half = static_cast<float>(size - 1) / 2;
  const ets_Float2DVec middle(half, half);
  const ets_Float2DAlt transform(middle - toPatch * c, toPatch);
  eim_ByteImage patch;
  eim_filterWarp(patch, image, transform, size, size, buffer, kWarpScaleThreshold, true);
  if (mirror) {
    for (int32_t y = 0; y < size; ++y) {
      uint8_t* row = patch.data() + static_cast<int64_t>(y) * size;
      std::reverse(row, row + size);
    }
  }
  return patch;
}

void vfv_patchVector(const eim_ByteImage& patch, ets_FloatVec& vec) {
  vec.size(patch.size());
  double sum = 0;
  for (int32_t i = 0; i < patch.size(); ++i) {
    vec[i] = patch.data()[i];
    sum += vec[i];
  }
  const auto mean = patch.size() > 0 ? static_cast<float>(sum / patch.size()) : 0.0f;
  for (float& value : vec) value -= mean;
  if (vec.sqrNorm() > 0) vec.normalize();
}

void vfv_applyVectorMap(const ebs_ObjectRef& map, ets_FloatVec& vec, const char* signature) {
  // A map object of another class has no vector map to apply; it is refused rather than misread.
  const auto* vectorMap = map.as<ets_VectorMap>();
  if (!vectorMap) throw ert_Error("%s:\ninvalid vector map %s", signature, map->className());
  vec = vectorMap->apply(vec);
}

}  // namespace pictor
