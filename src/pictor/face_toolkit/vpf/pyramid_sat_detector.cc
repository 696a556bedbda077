#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/ref_distance.h"
#include "pictor/face_toolkit/vpf/pose_feature.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void vpf_PyramidSatDetector::init() const";
constexpr const char* kProcess =
    "int32 vpf_PyramidSatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA "
    ") const";
constexpr const char* kPyramidProcess =
    "int32 vpf_PyramidSatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& "
    "infoArrA ) const";

}  // namespace

EBS_DEFINE_CLASS(vpf_PyramidSatDetector);

void vpf_PyramidSatDetector::describe(ebs_Schema<Self>& s) {
  describeFields(s, "esm_InStream& vpf_PyramidSatDetector::read( esm_InStream& inA )");
  s.afterRead([](Self& self) {
    self.channelsE.size(0);
    self.invalidateScan();
    self.init();
  });
  s.afterAssign([](Self& self, const Self& source) {
    self.initializedE = false;
    self.minScaleE = source.minScaleE;
    self.maxScaleE = source.maxScaleE;
    self.channelsE.size(0);
  });
  // A single-pose detector's model carries over whole.
  s.assignFrom<vpf_SatDetector>([](Self& self, const vpf_SatDetector& source) {
    self.patchWidthE = source.patchWidth();
    self.patchHeightE = source.patchHeight();
    self.minDefScaleE = source.minDefScaleE;
    self.maxDefScaleE = source.maxDefScaleE;
    self.scaleStepE = source.scaleStepE;
    self.overlapThrE = source.overlapThrE;
    self.borderWidthE = source.borderWidthE;
    self.borderHeightE = source.borderHeightE;
    self.refGraphE = source.refGraph();
    self.refId1E = source.refId1E;
    self.refId2E = source.refId2E;
    self.hitLimitE = source.hitLimitE;
    self.featureE = source.featureE;
    self.compactFeaturesE = source.compactFeaturesE;
    self.minContrastE = source.minContrastE;
    self.channelsE.size(0);
    self.invalidateScan();
  });
}

const egp_SpatialGraph& vpf_PyramidSatDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

const egp_SpatialGraph& vpf_PyramidSatDetector::refGraph(int32_t index) const {
  // Prepared first, as the single-pose detector is: an assigned detector holds no channels yet.
  init();
  return scanRefGraph(index,
                      "egp_SpatialGraph& vpf_PyramidSatDetector::refGraph( int32 indexA ) const");
}

// The channels are compacted, and the contrast limit checked, when they are set up.
void vpf_PyramidSatDetector::init() const {
  prepareScan(kInit, false);
  setupFeature();
}

void vpf_PyramidSatDetector::setupFeature() const {
  if (channelsE.size() > 0 || featureE.empty()) return;
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < collection->size(); ++i)
      channelsE.append().share(collection->objectPtr(i));
  } else {
    channelsE.append().share(featureE.ptr());
  }
  const int32_t stored = channelsE.size();
  for (int32_t i = 0; i < stored; ++i) {
    const auto* pose = channelsE.objectPtr(i).as<vpf_PoseFeature>();
    if (!pose || !pose->mirrorXFlagE) continue;
    ebs_ObjectRef mirrored(*pose);
    auto& copy = mirrored.object<vpf_PoseFeature>();
    if (compactFeaturesE && minContrastE >= 1.0f) copy.compactFeatures();
    copy.mirrorX();
    channelsE.append(std::move(mirrored));
  }
  if (!compactFeaturesE) return;
  // A refused model is set up again, and refused again, next time.
  if (minContrastE < 1.0f) channelsE.size(0);
  vpf_checkCompactContrast(minContrastE, "void vpf_PyramidSatDetector::setupFeature() const");
  for (int32_t i = 0; i < channelsE.size(); ++i) {
    if (auto* scanned = channelsE.objectPtr(i).as<vpf_SatFeature>()) scanned->compact();
    if (auto* pose = channelsE.objectPtr(i).as<vpf_PoseFeature>()) pose->compactFeatures();
  }
}

vpf_PoseFeature* vpf_PyramidSatDetector::poseChannel(int32_t channel) const {
  if (channel < 0 || channel >= channelsE.size()) return nullptr;
  return channelsE.objectPtr(channel).as<vpf_PoseFeature>();
}

void vpf_PyramidSatDetector::setGraphId(int32_t channel, ebs_ObjectList& graphs) {
  init();
  if (vpf_PoseFeature* pose = poseChannel(channel)) pose->setGraphId(graphs);
}

void vpf_PyramidSatDetector::setChannelParameter(int32_t channel, float minDistance,
                                                 float maxDistance) {
  init();
  const vpf_PoseFeature* pose = poseChannel(channel);
  if (!pose) return;
  const float distance = vbf_refDistance(pose->refGraphE, pose->refId1E, pose->refId2E);
  // A zero distance (both nodes on one spot) gives no finite scale either.
  if (!(distance > 0)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph",
                    "void vpf_PyramidSatDetector::setChannelParameter( int32 channelA, float "
                    "minDistA, float maxDistA )");
  }
  const bool bounded = maxDistance > 0;
  const float maxScale = bounded ? maxDistance / distance : -1;
  float minScale = pose->refDistScaleE * minDistance / distance;
  if (bounded && minScale > maxScale) minScale = maxScale;
  minScale = std::max(minScale, 1.0f);
  minScaleE = minScale;
  maxScaleE = maxScale == -1 ? maxDefScaleE : maxScale;
  scannerE.minScaleE = minScaleE;
  scannerE.maxScaleE = maxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;
  hitLimitE = pose->hitLimitE;
}

int32_t vpf_PyramidSatDetector::process(const eim_ByteImage& image, const ets_IntRect& region,
                                        vde_DetInfoArr& detections) const {
  init();
  const auto scanScale = [this](float contrastLimit, vde_DetInfoArr& hits, vde_DetInfo& best) {
    scanEveryFeature(contrastLimit, hits, best);
  };
  return scan(image, region, false, kProcess, scanScale, detections);
}

int32_t vpf_PyramidSatDetector::pyramidProcess(int32_t channel, const eim_ByteImage& image,
                                               const ets_IntRect& region,
                                               vde_DetInfoArr& detections) const {
  init();
  const vpf_PoseFeature* pose = poseChannel(channel);
  if (!pose) throw ert_Error("%s only support vpf_PoseFeature\n", kPyramidProcess);
  // The hits keep the graph index that the pose feature gave them.
  const auto scanScale = [this, pose](float contrastLimit, vde_DetInfoArr& hits,
                                      vde_DetInfo& best) {
    rawE.size(0);
    pose->scanScale(scannerE, rollMinDegE, rollRangeDegE, overlapThrE, contrastLimit, rawE, best);
    for (const vde_DetInfo& raw : rawE) hits.append(raw);
  };
  return scan(image, region, true, kPyramidProcess, scanScale, detections);
}

void vpf_PyramidSatDetector::setRange(float minDistance, float maxDistance) {
  setScanRange(refGraphE.as<egp_SpatialGraph>(), refId1E, refId2E, minDistance, maxDistance,
               "void vpf_PyramidSatDetector::setRange( float minDistA, float maxDistA )");
}

void vpf_PyramidSatDetector::releaseBuffers() { releaseScan(); }

}  // namespace pictor
