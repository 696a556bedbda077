#include "pictor/face_toolkit/vpf/sat_scan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vbf/ref_distance.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/pose_feature.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"

namespace pictor {

void vpf_checkCompactContrast(float minContrast, const char* signature) {
  if (minContrast < 1.0f) {
    throw ert_Error(
        "%s:\nUse of compact features but minContrastE < 1.0When using compact features keep the "
        "contrast limit at or above 1.0 to avoid overflow",
        signature);
  }
}

float vpf_contrastLimit(float minContrast, int32_t width, int32_t height) {
  const float root = minContrast * static_cast<float>(width) * static_cast<float>(height);
  return root * root;
}

namespace {

// tanh(a / 2) of a = activity / 100, in (-1, 1).
float confidenceOf(float activity) { return static_cast<float>(ets_halfTanh(0.01 * activity)); }

}  // namespace

const vpf_Feature* vpf_SatScan::firstFeature() const {
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    return collection->size() > 0 ? ebs_cast<vpf_Feature>(collection->objectPtr(0).get()) : nullptr;
  }
  return featureE.as<vpf_Feature>();
}

int32_t vpf_SatScan::scanPatchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vpf_Feature* feature = firstFeature();
  return feature ? feature->patchWidth() : -1;
}

int32_t vpf_SatScan::scanPatchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vpf_Feature* feature = firstFeature();
  return feature ? feature->patchHeight() : -1;
}

const egp_SpatialGraph& vpf_SatScan::scanRefGraph(int32_t index, const char* signature) const {
  if (index < 0 || index >= featureArrE.size()) {
    throw ert_Error("%s:\nindexA is out of range", signature);
  }
  const auto* feature = featureArrE.objectPtr(index).as<vpf_Feature>();
  if (feature && feature->hasGraph()) return feature->graph();
  if (index == 0) return refGraphE.object<egp_SpatialGraph>();
  throw ert_Error("%s:\nindexed feature has no graph", signature);
}

// The flag is set only once every step has passed: a model refused here is refused again by the
// next init or scan, rather than scanned with a scanner and feature list that were half prepared
// (a patch size or compact features of an earlier model, features left plain).
bool vpf_SatScan::prepareScan(const char* signature, bool compact) const {
  if (initializedE) return false;
  if (minScaleE == -1) minScaleE = minDefScaleE;
  if (maxScaleE == -1) maxScaleE = maxDefScaleE;
  scannerE.minScaleE = minScaleE;
  scannerE.maxScaleE = maxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;

  const int32_t width = scanPatchWidth();
  const int32_t height = scanPatchHeight();
  if (width == -1) throw ert_Error("%s:\npatch width not specified", signature);
  if (height == -1) throw ert_Error("%s:\npatch height not specified", signature);
  // A stored size is held against the feature's: a feature larger than the window would read
  // beyond the integral image at the last positions of a scale.
  const vpf_Feature* first = firstFeature();
  if (first && patchWidthE != -1 && first->patchWidth() != width) {
    throw ert_Error("%s:\npatch width inconsistent", signature);
  }
  if (first && patchHeightE != -1 && first->patchHeight() != height) {
    throw ert_Error("%s:\npatch height inconsistent", signature);
  }
  scannerE.patchWidthE = width;
  scannerE.patchHeightE = height;

  // Every entry must be a feature: the scan evaluates each as one, and anything else in a model
  // file would be taken for one.
  featureArrE.size(0);
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < collection->size(); ++i) {
      if (!collection->objectPtr(i).as<vpf_Feature>()) {
        throw ert_Error("%s:\nelement %i of the feature collection is no vpf_Feature", signature,
                        i);
      }
      featureArrE.append().share(collection->objectPtr(i));
    }
  } else if (!featureE.empty()) {
    if (!featureE.as<vpf_Feature>()) {
      throw ert_Error("%s:\nthe feature is a %s, no vpf_Feature", signature, featureE->className());
    }
    featureArrE.append().share(featureE.ptr());
  }
  if (compact && compactFeaturesE) {
    vpf_checkCompactContrast(minContrastE, signature);
    // Compact features stay as they are, so that preparing again after a change of range works.
    for (int32_t i = 0; i < featureArrE.size(); ++i) {
      if (auto* scanned = featureArrE.objectPtr(i).as<vpf_SatFeature>()) scanned->compact();
      if (auto* pose = featureArrE.objectPtr(i).as<vpf_PoseFeature>()) pose->compactFeatures();
    }
  }
  initializedE = true;
  return true;
}

int32_t vpf_SatScan::scan(const eim_ByteImage& image, const ets_IntRect& region, bool mergePoses,
                          const char* signature, const ScanScale& scanScale,
                          vde_DetInfoArr& detections) const {
  ets_IntRect section;
  if (region.area() != 0) {
    section.set(
        std::clamp(region.x1(), 0, image.width()), std::clamp(region.y1(), 0, image.height()),
        std::clamp(region.x2(), 0, image.width()), std::clamp(region.y2(), 0, image.height()));
  }
  // A region that lies wholly outside the image leaves nothing to scan; handing the scanner its
  // empty remainder would scan the whole image instead.
  const bool nothingToScan = region.area() != 0 && section.area() == 0;
  detections.size(0);
  vde_DetInfo best;
  best.actE = -FLT_MAX;

  if (!nothingToScan) scannerE.assign(image, section);
  const int32_t width = scanPatchWidth();
  const int32_t height = scanPatchHeight();
  const float contrastLimit = vpf_contrastLimit(minContrastE, width, height);
  if (featureArrE.size() == 0) throw ert_Error("%s:\nfeature missing", signature);

  while (!nothingToScan && scannerE.windowCount() > 0) {
    scanScale(contrastLimit, detections, best);
    if (!scannerE.nextScale()) break;
  }

  mergeWindows(mergePoses, width, height, detections);
  if (detections.size() == 0) {
    if (best.actE >= 0) best.actE = -1;
    detections.append(best);
  }
  for (vde_DetInfo& detection : detections) {
    detection.actE = confidenceOf(detection.actE);
    detection.ulsE.x += static_cast<float>(section.x1());
    detection.ulsE.y += static_cast<float>(section.y1());
  }
  return detections.size();
}

void vpf_SatScan::mergeWindows(bool mergePoses, int32_t width, int32_t height,
                               vde_DetInfoArr& detections) const {
  // The strongest window takes those that overlap it, adding the hits of those of its own part and
  // roll; with poses only those of its own tilt and pan go.
  if (overlapThrE < 1.0f) {
    if (mergePoses) {
      detections.mergePoseOverlaps(overlapThrE, width, height);
    } else {
      detections.mergeOverlaps(overlapThrE, width, height);
    }
  }
  detections.pruneByHits(hitLimitE);
}

void vpf_SatScan::scanEveryFeature(float contrastLimit, vde_DetInfoArr& hits,
                                   vde_DetInfo& best) const {
  for (int32_t i = 0; i < featureArrE.size(); ++i) {
    const auto& feature = featureArrE.object<vpf_Feature>(i);
    rawE.size(0);
    if (const auto* scanned = ebs_cast<vpf_SatFeature>(&feature)) {
      scanned->scanScale(scannerE, rollMinDegE, rollRangeDegE, overlapThrE, contrastLimit, rawE,
                         best);
    } else {
      scannerE.reset();
      do {
        const float activity = scannerE.evaluate(feature, contrastLimit);
        if (activity >= 0) rawE.append(vde_DetInfo(scannerE.uls(), activity, 0, 0, 0, 0, 1));
        if (activity > best.actE) best = vde_DetInfo(scannerE.uls(), activity, 0, 0, 0, 0, 1);
      } while (scannerE.next());
    }
    for (vde_DetInfo& raw : rawE) {
      raw.gdxE = i;
      hits.append(raw);
    }
  }
}

void vpf_SatScan::setScanRange(const egp_SpatialGraph* graph, int32_t id1, int32_t id2,
                               float minDistance, float maxDistance, const char* signature) {
  const float distance = graph ? vbf_refDistance(*graph, id1, id2) : -1;
  // A zero distance (both nodes on one spot) gives no finite scale either.
  if (!(distance > 0)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph", signature);
  }
  maxScaleE = maxDistance / distance;
  minScaleE = std::max(1.0f, std::min(minDistance / distance, maxScaleE));
  initializedE = false;
}

bool vpf_SatScan::setScanRollRange(float minRoll, float rollRange) {
  initializedE = false;
  const vpf_Feature* feature = firstFeature();
  if (feature && feature->isRollCapable()) {
    rollMinDegE = minRoll;
    rollRangeDegE = rollRange;
    return true;
  }
  rollMinDegE = rollRangeDegE = 0;
  return false;
}

// The scan keeps no scratch arrays beside its raw hits: there is nothing else to empty.
void vpf_SatScan::releaseScan() {
  scannerE.releaseBuffers();
  rawE.size(0);
  initializedE = false;
}

}  // namespace pictor
