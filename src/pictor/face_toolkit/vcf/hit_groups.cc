#include "pictor/face_toolkit/vcf/hit_groups.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vcf/specs.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {
namespace {

constexpr double kActivityScale = 1e-4;  // from summed activities to the confidence's argument

}  // namespace

vde_DetInfo vcf_averageHits(const vde_DetInfoArr& hits, const ebs_IntArr& indices, int32_t offset,
                            int32_t count, int32_t width, int32_t height,
                            const vcf_OutlierLimits& limits, const char* signature) {
  // A negative offset or count would read before the index list; it is refused with the same text.
  if (offset < 0 || count < 0 || int64_t{offset} + count > indices.size()) {
    throw ert_Error("%s:\noffset + size out of range", signature);
  }
  const float pw = width, ph = height;
  const auto member = [&](int32_t i) -> const vde_DetInfo& { return hits[indices[offset + i]]; };
  const auto centre = [&](const vde_DetInfo& info) {
    return ets_Float2DVec(info.ulsE.x + pw * info.ulsE.z * 0.5f,
                          info.ulsE.y + ph * info.ulsE.z * 0.5f);
  };
  int32_t reference = 0;
  int32_t largestPart = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (member(i).actE > member(reference).actE) reference = i;
    largestPart = std::max(largestPart, member(i).gdxE);
  }
  const vde_DetInfo& leader = member(reference);
  const ets_Float2DVec leaderCentre = centre(leader);
  const float leaderLogScale = std::log(leader.ulsE.z);
  std::vector<int32_t> partHits(size_t(largestPart) + 1, 0);

  const auto inlier = [&](const vde_DetInfo& info) {
    const ets_Float2DVec c = centre(info);
    return !(std::fabs(vcf_wrapDegrees(info.rollE - leader.rollE)) > limits.rollDev ||
             std::fabs(std::log(info.ulsE.z) - leaderLogScale) > limits.logScaleDev ||
             std::hypot(c.x - leaderCentre.x, c.y - leaderCentre.y) >
                 pw * limits.centerDev * info.ulsE.z);
  };
  // Inliers weigh by their confidence. When every one of them has 0 (windows that passed no stage
  // with a margin, as with every stage dropped by the sensitivity), they weigh alike, so that the
  // detection stays where its windows are.
  double acts = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (inlier(member(i))) acts += member(i).actE;
  }
  const bool alike = !(acts > 0);

  double weights = 0, logScales = 0, tilts = 0, pans = 0, rolls = 0;
  ets_Float2DVec centres(0, 0);
  int32_t hitSum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const vde_DetInfo& info = member(i);
    if (!inlier(info)) continue;
    const float roll = vcf_wrapDegrees(info.rollE - leader.rollE);
    const ets_Float2DVec c = centre(info);
    const double w = alike ? 1.0 : info.actE;
    weights += w;
    centres.x += static_cast<float>(w * c.x);
    centres.y += static_cast<float>(w * c.y);
    logScales += w * std::log(info.ulsE.z);
    tilts += w * info.tiltE;
    pans += w * info.panE;
    rolls += w * roll;
    hitSum += info.hitE;
    // Candidates carry the index of their feature, never negative; a hand-made one with a negative
    // index is not counted rather than written before the counters.
    if (info.gdxE >= 0) ++partHits[info.gdxE];
  }
  const double inv = weights > 0 ? 1 / weights : 0;
  vde_DetInfo result;
  result.rollE = vcf_wrapDegrees(static_cast<float>(leader.rollE + inv * rolls));
  result.tiltE = static_cast<float>(inv * tilts);
  result.panE = static_cast<float>(inv * pans);
  const auto scale = static_cast<float>(std::exp(inv * logScales));
  const auto cx = static_cast<float>(inv * centres.x), cy = static_cast<float>(inv * centres.y);
  result.ulsE = ets_Float3DVec(cx - pw * 0.5f * scale, cy - ph * 0.5f * scale, scale);
  result.actE = static_cast<float>(acts);
  result.hitE = hitSum;
  result.gdxE =
      static_cast<int32_t>(std::max_element(partHits.begin(), partHits.end()) - partHits.begin());
  return result;
}

float vcf_hitConfidence(double activity) {
  const double x = kActivityScale * activity;
  if (x > 0) return static_cast<float>((1 - std::exp(-x)) / (1 + std::exp(-x)));
  return static_cast<float>((std::exp(x) - 1) / (std::exp(x) + 1));
}

void vcf_placeGraph(const egp_SpatialGraph& refGraph, const vde_DetInfo& info, int32_t width,
                    int32_t height, egp_SpatialGraph& graph) {
  const ets_Float3DMat pose =
      vde_poseMat(ets_Float3DVec(info.tiltE, info.panE, info.rollE), vde_CONVENTION_0);
  graph = refGraph;
  graph.rotate(pose, ets_Float3DVec(width * 0.5f, height * 0.5f, 0));
  graph.scale(info.ulsE.z, ets_Float3DVec(0, 0, 0), graph);
  graph.translate3D(ets_Float3DVec(info.ulsE.x, info.ulsE.y, 0));
  graph.principalMatE = pose;
}

}  // namespace pictor
