#include "pictor/face_toolkit/vbf/scan_detector.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "pictor/face_toolkit/vbf/ref_distance.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void vbf_ScanDetector::init() const";
constexpr const char* kFullSearch =
    "int32 vbf_ScanDetector::process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, "
    "ebs_FloatArr& actArrA ) const";
constexpr const char* kVerify =
    "int32 vbf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& "
    "inUlsArrA, ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& outActArrA ) const";
constexpr float kLowest = -3.4028235e38f;

}  // namespace

// ---- vbf_Detector

EBS_DEFINE_ABSTRACT_CLASS(vbf_Detector);

void vbf_Detector::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

int32_t vbf_Detector::process(const eim_Image&, const ets_IntRect&, vde_DetInfoArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_Image& imageA, const ets_IntRect& "
                  "regionA, vde_DetInfoArr& infoArrA ) const",
                  className());
}

int32_t vbf_Detector::process(const eim_ByteImage&, const ets_IntRect&, vde_DetInfoArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_ByteImage& imageA, const ets_IntRect& "
                  "regionA, vde_DetInfoArr& infoArrA ) const",
                  className());
}

int32_t vbf_Detector::process(const eim_ByteImage&, ets_Float3DVecArr&, ebs_FloatArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_ByteImage& imageA, ets_Float3DVecArr& "
                  "ulsArrA, ebs_FloatArr& actArrA ) const",
                  className());
}

int32_t vbf_Detector::process(const eim_ByteImage&, const ets_Float3DVecArr&, ets_Float3DVecArr&,
                              ebs_FloatArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vbf_Detector::process( const eim_ByteImage& imageA, const "
                  "ets_Float3DVecArr& inUlsArrA, ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& "
                  "outActArrA ) const",
                  className());
}

// ---- vbf_ScanDetector

EBS_DEFINE_CLASS(vbf_ScanDetector);

void vbf_ScanDetector::describe(ebs_Schema<Self>& s) {
  s.version(104);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min def scale = ", &Self::minDefScaleE);
  s.field("max def scale = ", &Self::maxDefScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("overlap thr =   ", &Self::overlapThrE);
  s.field("border width =  ", &Self::borderWidthE).since(101);
  s.field("border height = ", &Self::borderHeightE).since(101);
  s.field("bit param =     ", &Self::bitParamE);
  s.field("feature =       ", &Self::featureE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("ref id 1 =  ", &Self::refId1E).since(102);
  s.field("ref id 2 =  ", &Self::refId2E).since(102);
  s.field("pre scan stride = ", &Self::preScanStrideE).since(103);
  s.field("pre scan level =  ", &Self::preScanLevelE).since(103);
  s.field("pre filter = ", &Self::preFilterE).since(104);
  s.afterRead([](Self& self) {
    self.initializedE = false;
    self.minScaleE = self.maxScaleE = -1;
  });
  s.afterAssign([](Self& self, const Self& source) {
    self.initializedE = false;
    self.minScaleE = source.minScaleE;
    self.maxScaleE = source.maxScaleE;
  });
}

namespace {

const vbf_Feature* firstFeatureOf(const ebs_ObjectRef& feature) {
  if (const auto* single = feature.as<vbf_Feature>()) return single;
  const auto* collection = feature.as<ebs_ObjectCollection>();
  if (collection && collection->size() > 0) return collection->objectPtr(0).as<vbf_Feature>();
  return nullptr;
}

}  // namespace

int32_t vbf_ScanDetector::patchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vbf_Feature* first = firstFeatureOf(featureE);
  return first ? first->patchWidth() : 0;
}

int32_t vbf_ScanDetector::patchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vbf_Feature* first = firstFeatureOf(featureE);
  return first ? first->patchHeight() : 0;
}

const egp_SpatialGraph& vbf_ScanDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

void vbf_ScanDetector::setRange(float minDistance, float maxDistance) {
  const auto* graph = refGraphE.as<egp_SpatialGraph>();
  const float d = graph ? vbf_refDistance(*graph, refId1E, refId2E) : -1;
  if (d < 0) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph",
                    "void vbf_ScanDetector::setRange( float minDistA, float maxDistA )");
  }
  initializedE = false;
  maxScaleE = maxDistance / d;
  minScaleE = std::max(1.0f, std::min(minDistance / d, maxScaleE));
}

void vbf_ScanDetector::buildLists(ebs_ObjectArr& features, ebs_ObjectArr& bitParams,
                                  const char* signature) const {
  features.size(0);
  bitParams.size(0);
  if (featureE.empty()) throw ert_Error("%s:\nno feature attached", signature);
  if (bitParamE.empty()) throw ert_Error("%s:\nno bit parameter attached", signature);
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    const auto* params = bitParamE.as<ebs_ObjectCollection>();
    if (!params || params->size() < collection->size()) {
      throw ert_Error("%s:\n%i features need as many bit parameters in a collection", signature,
                      collection->size());
    }
    for (int32_t i = 0; i < collection->size(); ++i) {
      features.append().share(collection->objectPtr(i));
      bitParams.append().share(params->objectPtr(i));
    }
  } else {
    features.append().share(featureE.ptr());
    bitParams.append().share(bitParamE.ptr());
  }
  const int32_t width = patchWidth();
  const int32_t height = patchHeight();
  for (int32_t i = 0; i < features.size(); ++i) {
    const auto* feature = features.objectPtrAt(i).as<vbf_Feature>();
    if (!feature) throw ert_Error("%s:\nfeature %i is no vbf_Feature", signature, i);
    if (feature->patchWidth() > width || feature->patchHeight() > height) {
      throw ert_Error("%s:\nfeature %i of %i x %i exceeds the window of %i x %i", signature, i,
                      feature->patchWidth(), feature->patchHeight(), width, height);
    }
    if (!bitParams.objectPtrAt(i).as<vbf_BitParam>()) {
      throw ert_Error("%s:\nbit parameter %i is no vbf_BitParam", signature, i);
    }
  }
}

void vbf_ScanDetector::init() const {
  if (initializedE) return;
  initializedE = true;
  if (minScaleE == -1) minScaleE = minDefScaleE;
  if (maxScaleE == -1) maxScaleE = maxDefScaleE;
  vbf_Scanner& scan = scanner();
  scan.minScaleE = minScaleE;
  scan.maxScaleE = maxScaleE;
  scan.scaleStepE = scaleStepE;
  scan.borderWidthE = borderWidthE;
  scan.borderHeightE = borderHeightE;
  scan.preFilterE = preFilterE;

  const int32_t width = patchWidth();
  const int32_t height = patchHeight();
  if (width == -1) throw ert_Error("%s:\npatch width not specified", kInit);
  if (height == -1) throw ert_Error("%s:\npatch height not specified", kInit);
  if (patchWidthE != -1 && patchWidthE != width) {
    throw ert_Error("%s:\npatch width inconsistent", kInit);
  }
  if (patchHeightE != -1 && patchHeightE != height) {
    throw ert_Error("%s:\npatch height inconsistent", kInit);
  }
  if (width < 1 || height < 1 || height > 32) {
    throw ert_Error("%s:\nthe window of %i x %i does not fit the column words of 32 rows", kInit,
                    width, height);
  }
  scan.patchWidthE = width;
  scan.patchHeightE = height;
  if (featureE.empty() && bitParamE.empty()) {
    featureArrE.size(0);
    bitParamArrE.size(0);
    return;
  }
  buildLists(featureArrE, bitParamArrE, kInit);
}

const vbf_Feature& vbf_ScanDetector::feature(int32_t index) const {
  return static_cast<const vbf_Feature&>(*featureArrE.objectPtrAt(index));
}

const vbf_BitParam& vbf_ScanDetector::bitParam(int32_t index) const {
  return static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(index));
}

void vbf_ScanDetector::releaseBuffers() {
  scannerE = vbf_Scanner();
  initializedE = false;
  candidatesE.release();
  candidateActsE.release();
}

// The first feature at every window of the scale, or on a coarse grid with its first stages and
// then in full around each coarse hit.
void vbf_ScanDetector::scanFirstFeature(Search& search) const {
  const vbf_Scanner& scan = scanner();
  const vbf_Feature& first = feature(0);
  search.bestAct = kLowest;
  search.bestIndex = 0;
  search.bestStage = 0;
  const auto consider = [&](float a, int32_t index) {
    if (a > search.bestAct) {
      search.bestAct = a;
      search.bestIndex = index;
    }
  };

  if (preScanStrideE <= 1) {
    do {
      const float a = first.activity(scan.windowWords());
      if (a > 0) {
        candidatesE.append(scan.positionIndex());
        candidateActsE.append(a);
      }
      consider(a, scan.positionIndex());
    } while (scan.next(1));
    return;
  }

  const auto* staged = dynamic_cast<const vbf_StagedFeature*>(&first);
  if (!staged) {
    throw ert_Error("%s:\na pre scan needs a vbf_Cascade or vbf_Sequence as first feature",
                    kFullSearch);
  }
  const int32_t stride = preScanStrideE;
  const int32_t levels = std::min(preScanLevelE, staged->stageCount());
  do {
    const float a = staged->activity(scan.windowWords(), levels);
    if (a > 0) candidatesE.append(scan.positionIndex());
    consider(a, scan.positionIndex());
  } while (scan.next(stride));
  candidateActsE.size(candidatesE.size());
  candidateActsE.fill(0);

  const int32_t side = stride | 1;
  for (int32_t i = 0; i < candidatesE.size(); ++i) {
    scan.setRegionAround(candidatesE[i], side, side);
    float best = kLowest;
    int32_t bestIndex = candidatesE[i];
    if (scan.windowCount() > 0) {
      do {
        const float a = first.activity(scan.windowWords());
        if (a > best) {
          best = a;
          bestIndex = scan.y() * scan.bitWidth() + scan.x();
        }
      } while (scan.next(1));
    }
    candidatesE[i] = bestIndex;
    candidateActsE[i] = best;
  }
  scan.setRegion(ets_IntRect(0, 0, scan.bitWidth(), scan.bitHeight()));

  // Keep the refined windows that the full feature accepts.
  int32_t kept = 0;
  for (int32_t i = 0; i < candidatesE.size(); ++i) {
    if (candidateActsE[i] > 0) {
      candidatesE[kept] = candidatesE[i];
      candidateActsE[kept++] = candidateActsE[i];
    }
  }
  candidatesE.size(kept, true);
  candidateActsE.size(kept, true);
}

bool vbf_ScanDetector::runFeatures(int32_t first, Search& search) const {
  const vbf_Scanner& scan = scanner();
  for (int32_t k = first; k < featureArrE.size() && !candidatesE.empty(); ++k) {
    scan.setBitParam(bitParam(k));
    const vbf_Feature& stage = feature(k);
    search.bestAct = kLowest;
    int32_t kept = 0;
    for (int32_t i = 0; i < candidatesE.size(); ++i) {
      const float a = scan.goToIndex(candidatesE[i]) ? stage.activity(scan.windowWords()) : -1.0f;
      if (a > 0) {
        candidatesE[kept] = candidatesE[i];
        candidateActsE[kept++] = k == 0 ? a : (a + candidateActsE[i]) * 0.5f;
      }
      if (a > search.bestAct) {
        search.bestAct = a;
        search.bestIndex = candidatesE[i];
        search.bestStage = k;
      }
    }
    candidatesE.size(kept, true);
    candidateActsE.size(kept, true);
  }
  if (!candidatesE.empty()) return true;
  const auto n = static_cast<float>(featureArrE.size());
  const float confidence = (search.bestAct + static_cast<float>(search.bestStage) + 1 - n) / n;
  if (confidence > search.best) {
    search.best = confidence;
    search.fallback = scan.uls(search.bestIndex);
  }
  return false;
}

void vbf_ScanDetector::gather(ets_Float3DVecArr& uls, ebs_FloatArr& activities) const {
  const vbf_Scanner& scan = scanner();
  if (overlapThrE < 1.0f) scan.removeOverlaps(overlapThrE, candidatesE, candidateActsE);
  for (int32_t i = 0; i < candidatesE.size(); ++i) {
    uls.append(scan.uls(candidatesE[i]));
    activities.append(candidateActsE[i]);
  }
  if (overlapThrE < 1.0f) {
    vde_mergeOverlaps(overlapThrE, patchWidth(), patchHeight(), uls, activities);
  }
}

int32_t vbf_ScanDetector::process(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                                  ebs_FloatArr& activities) const {
  init();
  uls.size(0);
  activities.size(0);
  if (featureArrE.empty()) buildLists(featureArrE, bitParamArrE, kFullSearch);
  Search search;
  vbf_Scanner& scan = scanner();
  // A verification may have started the scanner elsewhere.
  scan.minScaleE = minScaleE;
  scan.init(image, bitParam(0));
  while (scan.windowCount() != 0) {
    scan.setBitParam(bitParam(0));
    candidatesE.size(0);
    candidateActsE.size(0);
    scanFirstFeature(search);
    if (runFeatures(1, search)) gather(uls, activities);
    if (!scan.nextScale()) break;
  }
  if (activities.empty()) {
    uls.append(search.fallback);
    activities.append(search.best);
  }
  return activities.size();
}

int32_t vbf_ScanDetector::process(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                                  ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const {
  init();
  outUls.size(0);
  activities.size(0);
  if (inUls.empty()) return 0;
  if (featureArrE.empty()) buildLists(featureArrE, bitParamArrE, kVerify);
  Search search;
  vbf_Scanner& scan = scanner();
  scan.minScaleE = inUls[0].z;
  scan.init(image, bitParam(0));
  int32_t i = 0;
  while (i < inUls.size()) {
    const float scale = inUls[i].z;
    if (scale < scan.scale()) {
      throw ert_Error("%s:\nScales in inUlsArrA are not sorted in ascending order", kVerify);
    }
    if (!scan.goToScale(scale)) {
      ++i;
      continue;
    }
    candidatesE.size(0);
    candidateActsE.size(0);
    const int32_t bitWidth = scan.bitWidth();
    for (; i < inUls.size() && inUls[i].z == scan.scale(); ++i) {
      // Whole-image indices; a window outside the bit image has none.
      const int32_t column =
          scan.borderWidthE + static_cast<int16_t>(std::lround(inUls[i].x / scale));
      const int32_t row =
          scan.borderHeightE + static_cast<int16_t>(std::lround(inUls[i].y / scale));
      const bool inside = column >= 0 && row >= 0 && column < bitWidth;
      candidatesE.append(inside ? row * bitWidth + column : -1);
      candidateActsE.append(0);
    }
    if (runFeatures(0, search)) gather(outUls, activities);
  }
  if (activities.empty()) {
    outUls.append(search.fallback);
    activities.append(search.best);
  }
  return activities.size();
}

}  // namespace pictor
