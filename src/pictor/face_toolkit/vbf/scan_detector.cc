#include "pictor/face_toolkit/vbf/scan_detector.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "pictor/face_toolkit/vbf/ref_distance.h"
#include "pictor/face_toolkit/vde/detections.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void %s::init() const";
constexpr const char* kFullSearch =
    "int32 %s::process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
    "actArrA ) const";
constexpr const char* kVerify =
    "int32 %s::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
    "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& outActArrA ) const";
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

// ---- the search

std::string vbf_ScanSearch::signature(const char* form) const {
  return ert_format(form, searchName());
}

namespace {

const vbf_Feature* firstFeatureOf(const ebs_ObjectRef& feature) {
  if (const auto* single = feature.as<vbf_Feature>()) return single;
  const auto* collection = feature.as<ebs_ObjectCollection>();
  if (collection && collection->size() > 0) return collection->objectPtr(0).as<vbf_Feature>();
  return nullptr;
}

}  // namespace

int32_t vbf_ScanSearch::searchPatchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vbf_Feature* first = firstFeatureOf(featureE);
  return first ? first->patchWidth() : 0;
}

int32_t vbf_ScanSearch::searchPatchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vbf_Feature* first = firstFeatureOf(featureE);
  return first ? first->patchHeight() : 0;
}

const egp_SpatialGraph& vbf_ScanSearch::searchRefGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

void vbf_ScanSearch::setSearchRange(float minDistance, float maxDistance) {
  const auto* graph = refGraphE.as<egp_SpatialGraph>();
  const float d = graph ? vbf_refDistance(*graph, refId1E, refId2E) : -1;
  if (d < 0) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph",
                    signature("void %s::setRange( float minDistA, float maxDistA )").c_str());
  }
  initializedE = false;
  maxScaleE = maxDistance / d;
  minScaleE = std::max(1.0f, std::min(minDistance / d, maxScaleE));
}

void vbf_ScanSearch::invalidateSearch(bool keepRange, float minScale, float maxScale) {
  initializedE = false;
  minScaleE = keepRange ? minScale : -1;
  maxScaleE = keepRange ? maxScale : -1;
}

void vbf_ScanSearch::buildLists(const char* signature) const {
  featureArrE.size(0);
  bitParamArrE.size(0);
  if (featureE.empty()) throw ert_Error("%s:\nno feature attached", signature);
  if (bitParamE.empty()) throw ert_Error("%s:\nno bit parameter attached", signature);
  if (const auto* collection = featureE.as<ebs_ObjectCollection>()) {
    const auto* params = bitParamE.as<ebs_ObjectCollection>();
    if (!params || params->size() < collection->size()) {
      throw ert_Error("%s:\n%i features need as many bit parameters in a collection", signature,
                      collection->size());
    }
    for (int32_t i = 0; i < collection->size(); ++i) {
      featureArrE.append().share(collection->objectPtr(i));
      bitParamArrE.append().share(params->objectPtr(i));
    }
  } else {
    featureArrE.append().share(featureE.ptr());
    bitParamArrE.append().share(bitParamE.ptr());
  }
  const int32_t width = searchPatchWidth();
  const int32_t height = searchPatchHeight();
  for (int32_t i = 0; i < featureArrE.size(); ++i) {
    const auto* feature = featureArrE.objectPtrAt(i).as<vbf_Feature>();
    if (!feature) throw ert_Error("%s:\nfeature %i is no vbf_Feature", signature, i);
    // A feature larger than the window would read bit columns beyond the last window positions.
    if (feature->patchWidth() > width || feature->patchHeight() > height) {
      throw ert_Error("%s:\nfeature %i of %i x %i exceeds the window of %i x %i", signature, i,
                      feature->patchWidth(), feature->patchHeight(), width, height);
    }
    if (!bitParamArrE.objectPtrAt(i).as<vbf_BitParam>()) {
      throw ert_Error("%s:\nbit parameter %i is no vbf_BitParam", signature, i);
    }
  }
}

void vbf_ScanSearch::init() const {
  if (initializedE) return;
  initializedE = true;
  if (minScaleE == -1) minScaleE = minDefScaleE;
  if (maxScaleE == -1) maxScaleE = maxDefScaleE;
  vbf_BitScanner& scan = scanner();
  scan.minScaleE = minScaleE;
  scan.maxScaleE = maxScaleE;
  scan.scaleStepE = scaleStepE;
  scan.borderWidthE = borderWidthE;
  scan.borderHeightE = borderHeightE;
  scan.preFilterE = preFilterE;

  const std::string where = signature(kInit);
  const char* sig = where.c_str();
  const int32_t width = searchPatchWidth();
  const int32_t height = searchPatchHeight();
  if (width == -1) throw ert_Error("%s:\npatch width not specified", sig);
  if (height == -1) throw ert_Error("%s:\npatch height not specified", sig);
  if (patchWidthE != -1 && patchWidthE != width) {
    throw ert_Error("%s:\npatch width inconsistent", sig);
  }
  if (patchHeightE != -1 && patchHeightE != height) {
    throw ert_Error("%s:\npatch height inconsistent", sig);
  }
  // A window that the column words cannot hold is the scanner's to refuse, when it starts.
  scan.patchWidthE = width;
  scan.patchHeightE = height;
  if (featureE.empty() && bitParamE.empty()) {
    featureArrE.size(0);
    bitParamArrE.size(0);
    return;
  }
  buildLists(sig);
}

const vbf_Feature& vbf_ScanSearch::feature(int32_t index) const {
  return static_cast<const vbf_Feature&>(*featureArrE.objectPtrAt(index));
}

const vbf_BitParam& vbf_ScanSearch::bitParam(int32_t index) const {
  return static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(index));
}

void vbf_ScanSearch::releaseSearch() {
  initializedE = false;
  candidatesE.release();
  candidateActsE.release();
}

// The first feature at every window of the scale, or on a coarse grid with its first stages and
// then in full around each coarse hit.
void vbf_ScanSearch::scanFirstFeature(Search& search) const {
  const vbf_BitScanner& scan = scanner();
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
                    signature(kFullSearch).c_str());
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
}

void vbf_ScanSearch::runFeatures(int32_t first, Search& search) const {
  const vbf_BitScanner& scan = scanner();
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
}

bool vbf_ScanSearch::finishScale(Search& search, bool) const {
  if (!candidatesE.empty()) return true;
  const auto n = static_cast<float>(featureArrE.size());
  const float confidence = (search.bestAct + static_cast<float>(search.bestStage) + 1 - n) / n;
  if (confidence > search.best) {
    search.best = confidence;
    search.fallback = scanner().uls(search.bestIndex);
  }
  return false;
}

void vbf_ScanSearch::gather(ets_Float3DVecArr& uls, ebs_FloatArr& activities) const {
  const vbf_BitScanner& scan = scanner();
  if (overlapThrE < 1.0f) scan.removeOverlaps(overlapThrE, candidatesE, candidateActsE);
  for (int32_t i = 0; i < candidatesE.size(); ++i) {
    uls.append(scan.uls(candidatesE[i]));
    activities.append(candidateActsE[i]);
  }
  if (overlapThrE < 1.0f) {
    vde_mergeOverlaps(overlapThrE, searchPatchWidth(), searchPatchHeight(), uls, activities);
  }
}

int32_t vbf_ScanSearch::searchWhole(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                                    ebs_FloatArr& activities) const {
  init();
  uls.size(0);
  activities.size(0);
  if (featureArrE.empty()) buildLists(signature(kFullSearch).c_str());
  Search search;
  vbf_BitScanner& scan = scanner();
  // A verification may have started the scanner elsewhere.
  scan.minScaleE = minScaleE;
  scan.init(image, bitParam(0));
  while (scan.windowCount() != 0) {
    scan.setBitParam(bitParam(0));
    candidatesE.size(0);
    candidateActsE.size(0);
    scanFirstFeature(search);
    runFeatures(1, search);
    if (finishScale(search, true)) gather(uls, activities);
    if (!scan.nextScale()) break;
  }
  if (activities.empty()) {
    uls.append(search.fallback);
    activities.append(search.best);
  }
  return activities.size();
}

int32_t vbf_ScanSearch::searchGiven(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                                    ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const {
  init();
  outUls.size(0);
  activities.size(0);
  if (inUls.empty()) return 0;
  const std::string where = signature(kVerify);
  if (featureArrE.empty()) buildLists(where.c_str());
  Search search;
  vbf_BitScanner& scan = scanner();
  scan.minScaleE = inUls[0].z;
  // When the first window is larger than the picture allows, so is every later one; the scanner
  // could not even start at its scale.
  if (inUls[0].z > scan.scaleLimit(image)) {
    for (const ets_Float3DVec& window : inUls) {
      if (window.z < inUls[0].z) {
        throw ert_Error("%s:\nScales in inUlsArrA are not sorted in ascending order",
                        where.c_str());
      }
    }
    outUls.append(search.fallback);
    activities.append(search.best);
    return activities.size();
  }
  scan.init(image, bitParam(0));
  int32_t i = 0;
  while (i < inUls.size()) {
    const float scale = inUls[i].z;
    if (scale < scan.scale()) {
      throw ert_Error("%s:\nScales in inUlsArrA are not sorted in ascending order", where.c_str());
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
    runFeatures(0, search);
    if (finishScale(search, false)) gather(outUls, activities);
  }
  if (activities.empty()) {
    outUls.append(search.fallback);
    activities.append(search.best);
  }
  return activities.size();
}

// ---- vbf_ScanDetector

EBS_DEFINE_CLASS(vbf_ScanDetector);

void vbf_ScanDetector::describe(ebs_Schema<Self>& s) {
  describeFields(s, 104, "feature =       ");
  s.afterRead([](Self& self) { self.invalidateSearch(false, -1, -1); });
  s.afterAssign([](Self& self, const Self& source) {
    self.invalidateSearch(true, source.minScaleE, source.maxScaleE);
  });
}

}  // namespace pictor
