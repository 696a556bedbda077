#include "pictor/face_toolkit/vlf/channel_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vcf/specs.h"
#include "pictor/face_toolkit/vlf/maps.h"

namespace pictor {
namespace {

constexpr float kNoWindow = -std::numeric_limits<float>::max();
constexpr float kRefinementStep = 0.4f;   // of the channel's roll tolerance, per trial
constexpr int32_t kRefinementTrials = 2;  // on either side of the detected roll
constexpr float kRefinementScaleThreshold = 2.0f;
constexpr double kDegree = 3.14159265358979323846 / 180;

}  // namespace

float vlf_refDistance(const egp_SpatialGraph& graph, int32_t id1, int32_t id2) {
  const egp_SpatialNode* first = graph.findNode(id1);
  const egp_SpatialNode* second = graph.findNode(id2);
  if (!first || !second) return -1;
  const float dx = second->posE.x - first->posE.x, dy = second->posE.y - first->posE.y;
  return std::sqrt(dx * dx + dy * dy);
}

float vlf_rollOverlap(const vlf_Specs& specs, float rollStart, float rollRange) {
  return vcf_rollOverlap(specs.rollE, specs.rollDevE, rollStart, rollRange);
}

float vlf_windowVariance(const vlf_Patch& window, float invArea) {
  const auto sum = static_cast<float>(window.boxSum(0, 0, window.widthE, window.heightE));
  const auto squares =
      static_cast<float>(window.boxSquaredSum(0, 0, window.widthE, window.heightE));
  const float mean = sum * invArea;
  return squares * invArea - mean * mean;
}

void vlf_ChannelScan::begin(const eim_ByteImage& image, const ets_IntRect& region) {
  imageE = &image;
  const ets_IntRect whole(0, 0, image.width(), image.height());
  regionE = whole;
  if (region.area() != 0) {
    const auto clampX = [&](int32_t x) { return std::clamp(x, 0, image.width()); };
    const auto clampY = [&](int32_t y) { return std::clamp(y, 0, image.height()); };
    const ets_IntRect clamped(clampX(region.x1()), clampY(region.y1()), clampX(region.x2()),
                              clampY(region.y2()));
    // A region turned inside out has a positive area too, but no pixels.
    if (clamped.width() > 0 && clamped.height() > 0) regionE = clamped;
  }
  baseE.copy(image, regionE);
  hitsE.size(0);
  bestE = vde_DetInfo();
  bestE.actE = kNoWindow;
  evaluatedE = false;
}

void vlf_ChannelScan::record(const vlf_Patch& window, const vlf_Opinion& opinion,
                             const vlf_Specs& specs, int32_t channel) {
  evaluatedE = true;
  const bool hit = opinion.statusE == vlf_kPassed ||
                   (ruleE == vlf_HitRule::kPassedOrAccepted && opinion.statusE == vlf_kAccepted);
  if (!hit && !(opinion.confidenceE > bestE.actE)) return;
  const float scale = pyramidE.scale();
  const ets_Float3DVec corner(static_cast<float>(window.xE - borderWidthE) * scale,
                              static_cast<float>(window.yE - borderHeightE) * scale, scale);
  const vde_DetInfo info(corner, opinion.confidenceE, specs.tiltE, specs.panE, specs.rollE, channel,
                         opinion.hitE);
  if (hit) hitsE.append(info);
  if (info.actE > bestE.actE) bestE = info;
}

int32_t vlf_ChannelScan::finish(const vlf_HitGrouping& grouping,
                                const std::function<const vlf_Feature&(int32_t)>& channel,
                                const char* averageSignature, vde_DetInfoArr& detections) {
  const ets_Float3DVec origin(static_cast<float>(regionE.x1()), static_cast<float>(regionE.y1()),
                              0);
  detections.size(0);
  if (hitsE.size() > 0) {
    ebs_IntArr indices, groupSizes;
    const int32_t groups =
        hitsE.group(grouping.overlapThr, windowWidthE, windowHeightE, indices, groupSizes);
    for (int32_t g = 0, offset = 0; g < groups; offset += groupSizes[g], ++g) {
      if (groupSizes[g] < grouping.hitLimit) continue;
      vde_DetInfo face = vcf_averageHits(hitsE, indices, offset, groupSizes[g], windowWidthE,
                                         windowHeightE, grouping.outliers, averageSignature);
      face.ulsE = face.ulsE + origin;
      if (grouping.rollRefinement) refineRoll(face, channel(face.gdxE));
      face.actE = vcf_hitConfidence(face.actE);
      if (grouping.panMap) face.panE = grouping.panMap->map(face.panE);
      if (grouping.tiltMap) face.tiltE = grouping.tiltMap->map(face.tiltE);
      detections.append(face);
    }
  }
  if (detections.size() == 0) {
    // The best window seen, where it lies in the region; a default entry when nothing was
    // evaluated.
    vde_DetInfo best = evaluatedE ? bestE : vde_DetInfo();
    best.actE = -1;
    detections.append(best);
  }
  return detections.size();
}

// The window is sampled from the image turned by delta about its centre, for a few deltas around
// the detected roll; the delta whose window scores highest (the first on ties) is added to the
// roll.
void vlf_ChannelScan::refineRoll(vde_DetInfo& detection, const vlf_Feature& channel) {
  const float step = kRefinementStep * channel.specs().rollDevE;
  const float scale = detection.ulsE.z;
  const ets_Float2DVec corner(detection.ulsE.x, detection.ulsE.y);
  const ets_Float2DVec centre =
      corner + ets_Float2DVec(windowWidthE * scale * 0.5f, windowHeightE * scale * 0.5f);
  const ets_Float2DAlt windowToImage({corner}, ets_Float2DMat::scaling(scale));
  double bestScore = -std::numeric_limits<double>::infinity();
  float bestDelta = 0;
  for (int32_t i = -kRefinementTrials; i <= kRefinementTrials; ++i) {
    const float delta = step * static_cast<float>(i);
    ets_Float2DAlt turn;
    turn.setRotation(static_cast<float>(delta * kDegree), centre);
    ets_Float2DAlt imageToWindow = turn * windowToImage;
    imageToWindow.invert();
    eim_filterWarpInterpolation(turnedE, *imageE, imageToWindow, windowWidthE, windowHeightE,
                                warpBufferE, kRefinementScaleThreshold);
    vlf_Patch patch;
    patch.init(turnedE, turnedSumE, turnedSquaresE);
    vlf_Opinion opinion = vlf_Opinion::fresh();
    channel.process(patch, opinion);
    const double score = opinion.score();
    if (score > bestScore) {
      bestScore = score;
      bestDelta = delta;
    }
  }
  detection.rollE += bestDelta;
}

}  // namespace pictor
