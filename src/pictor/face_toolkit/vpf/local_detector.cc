#include "pictor/face_toolkit/vpf/local_detector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vpf/eigen_shape_map.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void vpf_LocalDetector::init() const";
constexpr const char* kProcess =
    "float vpf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const";
constexpr const char* kCreate =
    "void vpf_LocalDetector::create( const ebs_ObjectCollection& detectorArrE ) const";
constexpr const char* kMerge =
    "void vpf_LocalDetector::merge( const vde_LocalDetector& detectorA )";
constexpr float kLowest = -3.4028235e38f;

int32_t roundedShort(float value) { return static_cast<int16_t>(std::lround(value)); }

}  // namespace

// ---- vpf_LocalScanner

EBS_DEFINE_CLASS(vpf_LocalScanner);

void vpf_LocalScanner::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
}

void vpf_LocalScanner::start(const eim_ByteImage& image) const {
  widthE = image.width();
  heightE = image.height();
  const size_t entries = static_cast<size_t>(widthE + 1) * (heightE + 1);
  sumsE.resize(entries);
  squaresE.resize(entries);
  vpf_integralImages(image.data(), widthE, heightE, sumsE.data(), squaresE.data());
  setRegion(ets_IntRect(0, 0, widthE, heightE));
}

void vpf_LocalScanner::setRegion(const ets_IntRect& region) const {
  x1E = std::max(0, region.x1());
  y1E = std::max(0, region.y1());
  x2E = std::min(region.x2(), widthE);
  y2E = std::min(region.y2(), heightE);
  xE = x1E;
  yE = y1E;
}

bool vpf_LocalScanner::next(int32_t step) const {
  if (xE + step < x2E - patchWidthE) {
    xE += step;
    return true;
  }
  if (yE + step >= y2E - patchHeightE) return false;
  yE += step;
  xE = x1E;
  return true;
}

float vpf_LocalScanner::evaluate(const vpf_Feature& feature, float minVariance) const {
  const int32_t stride = widthE + 1;
  const auto boxSum = [&](const std::vector<uint32_t>& table) {
    const uint32_t* top = table.data() + static_cast<size_t>(yE) * stride + xE;
    const uint32_t* bottom = top + static_cast<size_t>(patchHeightE) * stride;
    return bottom[patchWidthE] - bottom[0] - top[patchWidthE] + top[0];
  };
  const auto n = static_cast<float>(patchWidthE * patchHeightE);
  const auto sum = static_cast<float>(boxSum(sumsE));
  const float variance = static_cast<float>(boxSum(squaresE)) * n - sum * sum;
  if (!(variance > minVariance)) return -1;
  const auto invDev = static_cast<float>(n / std::sqrt(double{variance}));
  return feature.activity(sumsE.data() + static_cast<size_t>(yE) * stride + xE, stride, invDev);
}

// ---- vpf_LocalDetector

EBS_DEFINE_CLASS(vpf_LocalDetector);

void vpf_LocalDetector::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.field("patch width =          ", &Self::patchWidthE);
  s.field("patch height =         ", &Self::patchHeightE);
  s.field("scan width =           ", &Self::scanWidthE);
  s.field("scan height =          ", &Self::scanHeightE);
  s.field("interpolated warping = ", &Self::interpolatedWarpingE);
  s.field("warp scale threshold = ", &Self::warpScaleThresholdE);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("scan nodes = ", &Self::scanNodesE).binaryOnly();
  s.field("feature arr =       ", &Self::featureArrE);
  s.field("outlier distance =  ", &Self::outlierDistanceE);
  // Before 1.02 a principal-component model stood in the place of the shape map.
  s.dropped<ebs_ObjectRef>("pca map =", [](Self& self, const ebs_ObjectRef& model) {
     self.oldPcaMapE = model;
   }).until(101);
  s.dropped<int32_t>("dim pca sub space =", [](Self& self, int32_t dimension) {
     self.shapeMapE.release();
     if (const auto* model = self.oldPcaMapE.as<ebs_ObjectSet>()) {
       vpf_EigenShapeMap map;
       map.eigenMatE = model->object<ets_FloatMat>(515);
       map.avgE = model->object<ets_FloatVec>(516);
       map.refGraphE = model->object<egp_SpatialGraph>(2);
       map.subDimE = dimension;
       self.shapeMapE = map;
     }
     self.oldPcaMapE.release();
   }).until(101);
  s.field("shape map =         ", &Self::shapeMapE).since(102);
  s.custom([](const Self& self, esm_OutStream& out) { self.writeNodes(out); },
           [](Self& self, esm_InStream& in) { self.readNodes(in); })
      .textOnly();
  s.copied(&Self::nodeNameArrE);
  s.copied(&Self::nodeLabelArrE);
  s.copied(&Self::nodeInfoArrE);
  s.field("node label arr = ", &Self::nodeLabelArrE).binaryOnly();
  s.field("node name arr = ", &Self::nodeNameArrE).binaryOnly();
  s.field("node info arr = ", &Self::nodeInfoArrE).binaryOnly();
  s.field("weighted position =          ", &Self::weightedPositionE);
  s.field("reset undetected positions = ", &Self::resetUndetectedPositionsE);
  s.field("keep input nodes =           ", &Self::keepInputNodesE);
  s.field("compact features =           ", &Self::compactFeaturesE).since(101);
  s.field("min contrast =               ", &Self::minContrastE).since(101);
  s.field("ref pose =                   ", &Self::refPoseE).since(103);
  s.afterRead([](Self& self) {
    const int32_t n = self.scanNodesE.size();
    if (self.nodeNameArrE.size() != n || self.nodeLabelArrE.size() != n ||
        self.nodeInfoArrE.size() != n) {
      throw ert_Error(
          "esm_InStream& vpf_LocalDetector::read( esm_InStream& inA ):\n%i nodes with %i names, "
          "%i labels and %i infos",
          n, self.nodeNameArrE.size(), self.nodeLabelArrE.size(), self.nodeInfoArrE.size());
    }
    self.dropUnnamedNodes();
  });
  s.afterAssign([](Self& self) { self.initializedE = false; });
  s.assignFrom<ebs_ObjectCollection>(
      [](Self& self, const ebs_ObjectCollection& detectors) { self.create(detectors); });
  s.reader(&Self::readAny);
}

namespace {

// Whether a text stream holds the class name and version and then a list of detectors.
bool startsWithDetectorList(esm_InStream& in) {
  char buffer[160] = {};
  const int64_t count = in.peek(buffer, 1, sizeof buffer - 1);
  const std::string text(buffer, static_cast<size_t>(std::max<int64_t>(count, 0)));
  const auto word = [&text](size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
  };
  size_t at = 0;
  if (word(at) != "vpf_LocalDetector") return false;
  word(at);  // the version
  return word(at) == "ebs_ObjectList";
}

}  // namespace

void vpf_LocalDetector::readAny(esm_InStream& in) {
  if (!in.isText() || !startsWithDetectorList(in)) {
    readListed(in);
    return;
  }
  ebs_Object::read(in);
  ebs_version(in, classId(), 103, true);
  const auto detectors = in.value<ebs_ObjectList>();
  create(detectors);
  in.field("weighted position =", weightedPositionE);
  in.field("reset undetected positions =", resetUndetectedPositionsE);
  in.field("keep input nodes =", keepInputNodesE);
  in.field("compact features =", compactFeaturesE);
  in.field("min contrast =", minContrastE);
  in.field("shape map =", shapeMapE);
  in.field("ref pose =", refPoseE);
  initializedE = false;
}

void vpf_LocalDetector::writeNodes(esm_OutStream& out) const {
  vde_writeNodeLines(out, scanNodesE, {&nodeNameArrE, &nodeLabelArrE, &nodeInfoArrE});
}

void vpf_LocalDetector::readNodes(esm_InStream& in) {
  vde_readNodeLines(in, scanNodesE, {&nodeNameArrE, &nodeLabelArrE, &nodeInfoArrE});
}

void vpf_LocalDetector::dropUnnamedNodes() {
  initializedE = false;
  const std::vector<int32_t> kept = vde_namedNodes(nodeNameArrE);
  if (static_cast<int32_t>(kept.size()) == scanNodesE.size()) return;
  if (const auto* features = featureArrE.as<ebs_ObjectCollection>()) {
    featureArrE = vde_keptElements(*features, kept);
  }
  vde_keepNodes(kept, scanNodesE, {&nodeNameArrE, &nodeLabelArrE, &nodeInfoArrE});
}

void vpf_LocalDetector::create(const ebs_ObjectCollection& detectors) {
  if (detectors.size() == 0) throw ert_Error("%s:\narray is empty", kCreate);
  for (int32_t i = 0; i < detectors.size(); ++i) {
    const auto* detector = detectors.objectPtr(i).as<vpf_LocalDetector>();
    if (!detector) {
      throw ert_Error("%s:\ninvalid detector in array (%s)", kCreate,
                      detectors.objectPtr(i) ? detectors.objectPtr(i)->className() : "none");
    }
    if (i == 0) {
      assignFrom(*detector);
    } else {
      merge(*detector);
    }
  }
  initializedE = false;
  dropUnnamedNodes();
}

void vpf_LocalDetector::merge(const vde_LocalDetector& other) {
  const auto* detector = ebs_cast<vpf_LocalDetector>(&other);
  if (!detector) throw ert_Error("%s:\nIncorrect detector (%s)", kMerge, other.className());
  if (detector->patchWidthE != patchWidthE) throw ert_Error("%s:\npatchWidthE differs", kMerge);
  if (detector->patchHeightE != patchHeightE) {
    throw ert_Error("%s:\npatchHeightE differs", kMerge);
  }
  if (detector->scanWidthE != scanWidthE) throw ert_Error("%s:\nscanWidthE differs", kMerge);
  if (detector->scanHeightE != scanHeightE) throw ert_Error("%s:\nscanHeightE differs", kMerge);
  if (detector->interpolatedWarpingE != interpolatedWarpingE) {
    throw ert_Error("%s:\ninterpolatedWarpingE differs", kMerge);
  }
  if (detector->warpScaleThresholdE != warpScaleThresholdE) {
    throw ert_Error("%s:\nwarpScaleThresholdE differs", kMerge);
  }
  ebs_ObjectList features;
  if (const auto* own = featureArrE.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < own->size(); ++i) features.append().share(own->objectPtr(i));
  }
  if (const auto* theirs = detector->featureArrE.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < theirs->size(); ++i) {
      features.append(ebs_ObjectRef().setClone(theirs->objectPtr(i).get()));
    }
  }
  featureArrE.share(ert_make<ebs_ObjectList>(std::move(features)));
  scanNodesE.append(detector->scanNodesE);
  nodeNameArrE.append(detector->nodeNameArrE);
  nodeLabelArrE.append(detector->nodeLabelArrE);
  nodeInfoArrE.append(detector->nodeInfoArrE);
  initializedE = false;
  init();
}

void vpf_LocalDetector::init() const {
  if (initializedE) return;
  initializedE = true;
  featureListE.size(0);
  if (featureArrE.empty()) return;
  const auto* features = featureArrE.as<ebs_ObjectCollection>();
  if (!features) {
    throw ert_Error("%s:\nfeatureArrE contains wrong object (%s)", kInit, featureArrE->className());
  }
  if (compactFeaturesE) {
    if (minContrastE < 1.0f) {
      throw ert_Error(
          "%s:\nUse of compact features but minContrastE < 1.0When using compact features keep "
          "the contrast limit at or above 1.0 to avoid overflow",
          kInit);
    }
    // The model itself takes the compact forms, in a new array of copies of its features.
    vpf_compactReference(featureArrE);
    features = &featureArrE.object<ebs_ObjectCollection>();
  }
  // Each element is evaluated as a node's feature: one that is none would be used unchecked.
  for (int32_t i = 0; i < features->size(); ++i) {
    const ebs_ObjectPtr& element = features->objectPtr(i);
    if (!element.as<vpf_Feature>()) throw ert_Error("%s:\nfeature %i is no vpf_Feature", kInit, i);
    featureListE.append().share(element);
  }
}

// A model with fewer features than scan nodes has none for the last nodes: it is refused rather
// than read past its feature list.
const vpf_Feature& vpf_LocalDetector::feature(int32_t node) const {
  if (node >= featureListE.size()) {
    throw ert_Error("%s:\n%i features for %i scan nodes", kProcess, featureListE.size(),
                    scanNodesE.size());
  }
  return static_cast<const vpf_Feature&>(*featureListE.objectPtrAt(node));
}

float vpf_LocalDetector::process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                                 egp_SpatialGraph& outGraph) const {
  init();
  // A model without its graph, or with windows no picture can hold, is refused here: the fit
  // would follow an empty reference and the scan would size its buffers from any stored value.
  const auto* graph = refGraphE.as<egp_SpatialGraph>();
  if (!graph) throw ert_Error("%s:\nthe detector has no reference graph", kProcess);
  const auto fits = [](int32_t side, int32_t least) {
    return side >= least && side <= vbf_kMaxWindowSide;
  };
  if (!fits(patchWidthE, 1) || !fits(patchHeightE, 1) || !fits(scanWidthE, 0) ||
      !fits(scanHeightE, 0)) {
    throw ert_Error("%s:\nwindow of %i x %i or scan of %i x %i", kProcess, patchWidthE,
                    patchHeightE, scanWidthE, scanHeightE);
  }
  fitE.prepare(image, inGraph, *graph, scanNodesE, patchWidthE, patchHeightE, scanWidthE,
               scanHeightE, warpScaleThresholdE, interpolatedWarpingE);

  scannerE.patchWidthE = patchWidthE;
  scannerE.patchHeightE = patchHeightE;
  scannerE.start(fitE.subImage());
  const float contrast = static_cast<float>(patchWidthE * patchHeightE) * minContrastE;
  const float minVariance = contrast * contrast;
  const float halfWidth = static_cast<float>(patchWidthE + scanWidthE) * 0.5f;
  const float halfHeight = static_cast<float>(patchHeightE + scanHeightE) * 0.5f;
  const ets_Float2DVec centre(static_cast<float>(patchWidthE) * 0.5f,
                              static_cast<float>(patchHeightE) * 0.5f);
  const ege_Cluster2D& expected = fitE.expected();
  for (int32_t i = 0; i < expected.size(); ++i) {
    const vpf_Feature& nodeFeature = feature(i);
    const ets_Float2DVec& e = expected[i];
    scannerE.setRegion(ets_IntRect(roundedShort(e.x - halfWidth), roundedShort(e.y - halfHeight),
                                   roundedShort(e.x + halfWidth), roundedShort(e.y + halfHeight)));
    float sum = 0;
    float best = kLowest;
    ets_Float2DVec bestCorner(0, 0);
    ets_Float2DVec weighted(0, 0);
    while (scannerE.hasWindow()) {
      const float a = scannerE.evaluate(nodeFeature, minVariance);
      const auto t = static_cast<float>(ets_halfTanh(0.01f * a));
      const ets_Float2DVec corner(static_cast<float>(scannerE.x()),
                                  static_cast<float>(scannerE.y()));
      if (t > 0) {
        sum += t;
        if (weightedPositionE) weighted = weighted + ets_Float2DVec(t * corner.x, t * corner.y);
      }
      if (t > best) {
        best = t;
        bestCorner = corner;
      }
      if (!scannerE.next(1)) break;
    }
    const bool averaged = weightedPositionE && sum > 0;
    fitE.detected()[i] =
        (averaged ? ets_Float2DVec(weighted.x / sum, weighted.y / sum) : bestCorner) + centre;
    fitE.activities()[i] = sum > 0 ? sum : best;
  }
  fitE.rejectOutliers(outlierDistanceE);

  egp_SpatialGraph result;
  const float confidence = fitE.fit(inGraph, {resetUndetectedPositionsE, keepInputNodesE}, result);
  if (!shapeMapE.empty()) {
    const auto* map = shapeMapE.as<egp_SpatialMap>();
    if (!map)
      throw ert_Error("%s:\nwrong shape map attached (%s)", kProcess, shapeMapE->className());
    egp_SpatialGraph mapped;
    map->map(result, mapped);
    result = mapped;
  }
  result.principalMatE = vde_poseMat(refPoseE, vde_CONVENTION_0);
  outGraph = result;
  return confidence;
}

}  // namespace pictor
