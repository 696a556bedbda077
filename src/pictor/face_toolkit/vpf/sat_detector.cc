#include "pictor/face_toolkit/vpf/sat_detector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/ref_distance.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vpf_SatDetector::read( esm_InStream& inA )";
constexpr const char* kInit = "void vpf_SatDetector::init() const";
constexpr const char* kProcess =
    "int32 vpf_SatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
    "const";

// tanh(a / 2) of a = activity / 100, in (-1, 1).
float confidenceOf(float activity) {
  const double a = 0.01 * activity;
  if (a <= 0) {
    const double e = std::exp(a);
    return static_cast<float>((e - 1) / (e + 1));
  }
  const double e = std::exp(-a);
  return static_cast<float>((1 - e) / (1 + e));
}

}  // namespace

EBS_DEFINE_CLASS(vpf_SatDetector);

void vpf_SatDetector::describe(ebs_Schema<Self>& s) {
  s.version(106);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min def scale = ", &Self::minDefScaleE);
  s.field("max def scale = ", &Self::maxDefScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("overlap thr =   ", &Self::overlapThrE);
  s.field("border width =  ", &Self::borderWidthE);
  s.field("border height = ", &Self::borderHeightE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("ref id 1 =  ", &Self::refId1E);
  s.field("ref id 2 =  ", &Self::refId2E);
  s.dropped<bool>("pre filter =", [](Self&, bool preFilter) {
     if (preFilter) throw ert_Error("%s:\npre filter: deprecated functionality", kRead);
   }).until(105);
  s.dropped<int32_t>("pre scan stride =").until(101);
  s.dropped<float>("pre scan activity =").until(101);
  s.field("hit limit = ", &Self::hitLimitE).since(101);
  s.dropped<ebs_ObjectRef>("pre feature =", [](Self&, const ebs_ObjectRef& preFeature) {
     if (preFeature) {
       throw ert_Error(
           "%s:\npre-feature definition was moved to class "
           "vpf_SatFeature",
           kRead);
     }
   }).until(101);
  s.field("feature = ", &Self::featureE);
  s.dropped<ebs_ObjectRef>("feature r45 =").since(103).until(103);
  s.field("compact features = ", &Self::compactFeaturesE).since(105);
  s.field("min contrast = ", &Self::minContrastE).since(105);
  s.afterRead([](Self& self) {
    self.invalidate();
    self.init();
  });
  s.afterAssign([](Self& self, const Self& source) {
    self.initializedE = false;
    self.minScaleE = source.minScaleE;
    self.maxScaleE = source.maxScaleE;
  });
}

const vpf_Feature* vpf_SatDetector::firstFeature() const {
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    return collection->size() > 0 ? ebs_cast<vpf_Feature>(collection->objectPtr(0).get()) : nullptr;
  }
  return featureE.as<vpf_Feature>();
}

int32_t vpf_SatDetector::patchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vpf_Feature* feature = firstFeature();
  return feature ? feature->patchWidth() : -1;
}

int32_t vpf_SatDetector::patchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vpf_Feature* feature = firstFeature();
  return feature ? feature->patchHeight() : -1;
}

const egp_SpatialGraph& vpf_SatDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

const egp_SpatialGraph& vpf_SatDetector::refGraph(int32_t index) const {
  constexpr const char* kSignature =
      "egp_SpatialGraph& vpf_SatDetector::refGraph( int32 indexA ) const";
  init();
  if (index < 0 || index >= featureArrE.size()) {
    throw ert_Error("%s:\nindexA is out of range", kSignature);
  }
  const auto* feature = featureArrE.objectPtr(index).as<vpf_Feature>();
  if (feature && feature->hasGraph()) return feature->graph();
  if (index == 0) return refGraph();
  throw ert_Error("%s:\nindexed feature has no graph", kSignature);
}

void vpf_SatDetector::init() const {
  if (initializedE) return;
  if (minScaleE == -1) minScaleE = minDefScaleE;
  if (maxScaleE == -1) maxScaleE = maxDefScaleE;
  scannerE.minScaleE = minScaleE;
  scannerE.maxScaleE = maxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;

  const int32_t width = patchWidth();
  const int32_t height = patchHeight();
  if (width == -1) throw ert_Error("%s:\npatch width not specified", kInit);
  if (height == -1) throw ert_Error("%s:\npatch height not specified", kInit);
  const vpf_Feature* first = firstFeature();
  if (first && patchWidthE != -1 && first->patchWidth() != width) {
    throw ert_Error("%s:\npatch width inconsistent", kInit);
  }
  if (first && patchHeightE != -1 && first->patchHeight() != height) {
    throw ert_Error("%s:\npatch height inconsistent", kInit);
  }
  scannerE.patchWidthE = width;
  scannerE.patchHeightE = height;

  featureArrE.size(0);
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < collection->size(); ++i) {
      if (!collection->objectPtr(i).as<vpf_Feature>()) {
        throw ert_Error("%s:\nelement %i of the feature collection is no vpf_Feature", kInit, i);
      }
      featureArrE.append().share(collection->objectPtr(i));
    }
  } else if (!featureE.empty()) {
    if (!featureE.as<vpf_Feature>()) {
      throw ert_Error("%s:\nthe feature is a %s, no vpf_Feature", kInit, featureE->className());
    }
    featureArrE.append().share(featureE.ptr());
  }
  if (compactFeaturesE && minContrastE < 1.0f) {
    throw ert_Error(
        "%s:\nUse of compact features but minContrastE < 1.0When using compact features keep the "
        "contrast limit at or above 1.0 to avoid overflow",
        kInit);
  }
  if (compactFeaturesE) {
    // Compact features stay as they are, so that preparing again after a change of range works.
    for (int32_t i = 0; i < featureArrE.size(); ++i) {
      if (auto* scanned = featureArrE.objectPtr(i).as<vpf_SatFeature>()) scanned->compact();
    }
  }
  initializedE = true;
}

int32_t vpf_SatDetector::process(const eim_ByteImage& image, const ets_IntRect& region,
                                 vde_DetInfoArr& detections) const {
  init();
  ets_IntRect scan;
  if (region.area() != 0) {
    scan.set(std::clamp(region.x1(), 0, image.width()), std::clamp(region.y1(), 0, image.height()),
             std::clamp(region.x2(), 0, image.width()), std::clamp(region.y2(), 0, image.height()));
  }
  // A region that lies wholly outside the image leaves nothing to scan; handing the scanner its
  // empty remainder would scan the whole image instead.
  const bool nothingToScan = region.area() != 0 && scan.area() == 0;
  detections.size(0);
  vde_DetInfo best;
  best.actE = -FLT_MAX;

  if (!nothingToScan) scannerE.assign(image, scan);
  const int32_t width = patchWidth();
  const int32_t height = patchHeight();
  const float root = minContrastE * static_cast<float>(width * height);
  const float contrastLimit = root * root;
  if (featureArrE.size() == 0) throw ert_Error("%s:\nfeature missing", kProcess);

  while (!nothingToScan && scannerE.windowCount() > 0) {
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
        detections.append(raw);
      }
    }
    if (!scannerE.nextScale()) break;
  }

  if (overlapThrE < 1.0f) detections.mergeOverlaps(overlapThrE, width, height);
  detections.pruneByHits(hitLimitE);
  if (detections.size() == 0) {
    if (best.actE >= 0) best.actE = -1;
    detections.append(best);
  }
  for (vde_DetInfo& detection : detections) {
    detection.actE = confidenceOf(detection.actE);
    detection.ulsE.x += static_cast<float>(scan.x1());
    detection.ulsE.y += static_cast<float>(scan.y1());
  }
  return detections.size();
}

void vpf_SatDetector::setRange(float minDistance, float maxDistance) {
  const auto* graph = refGraphE.as<egp_SpatialGraph>();
  const float distance = graph ? vbf_refDistance(*graph, refId1E, refId2E) : -1;
  // A zero distance (both nodes on one spot) gives no finite scale either.
  if (!(distance > 0)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph",
                    "void vpf_SatDetector::setRange( float minDistA, float maxDistA )");
  }
  maxScaleE = maxDistance / distance;
  minScaleE = std::max(1.0f, std::min(minDistance / distance, maxScaleE));
  initializedE = false;
}

bool vpf_SatDetector::setRollRange(float minRoll, float rollRange) {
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

void vpf_SatDetector::releaseBuffers() {
  scannerE.releaseBuffers();
  rawE.size(0);
  initializedE = false;
}

}  // namespace pictor
