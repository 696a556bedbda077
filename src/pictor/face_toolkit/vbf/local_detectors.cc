#include "pictor/face_toolkit/vbf/local_detectors.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "pictor/face_toolkit/vop/eigen_shape_map.h"

namespace pictor {
namespace {

constexpr const char* kDetect =
    "float vbf_LocalScanDetector::detect( const eim_ByteImage& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const";
constexpr const char* kAdvancedDetect =
    "float vbf_AdvancedLocalScanDetector::detect( const eim_ByteImage& imageA, const "
    "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";
constexpr const char* kAdvancedInit = "void vbf_AdvancedLocalScanDetector::init() const";
constexpr const char* kSequentialScan =
    "void vbf_AdvancedLocalScanDetector::sequentialScan( const eim_ByteImage& imageA, const "
    "ebs_ObjectArr& bitParamArrA, const ebs_ObjectArr& featureArrArrA, const ege_Cluster2D& "
    "inClusterA, ege_Cluster2D& outClusterA, ebs_FloatArr& actArrA ) const";
constexpr float kLowest = -3.4028235e38f;

int32_t rounded(float value) { return static_cast<int32_t>(std::lround(value)); }

// The search area around an expected position: windows of width x height centred within the scan
// range.
ets_IntRect searchArea(const ets_Float2DVec& expected, int32_t width, int32_t height,
                       int32_t scanWidth, int32_t scanHeight) {
  const float halfWidth = static_cast<float>(scanWidth + width) / 2;
  const float halfHeight = static_cast<float>(scanHeight + height) / 2;
  return {rounded(expected.x - halfWidth), rounded(expected.y - halfHeight),
          rounded(expected.x + halfWidth), rounded(expected.y + halfHeight)};
}

// Models name their features and shape model by reference; an object of another class, or too few
// features, would be read through a wrong pointer or beyond the collection. A feature larger than
// the window would read column words beyond the window.
const ebs_ObjectCollection& collectionOf(const ebs_Object& object, const char* what,
                                         const char* signature) {
  const auto* collection = ebs_cast<ebs_ObjectCollection>(&object);
  if (!collection) {
    throw ert_Error("%s:\n%s is a %s, not a collection", signature, what, object.className());
  }
  return *collection;
}

}  // namespace

// ---- vbf_LocalDetector

EBS_DEFINE_ABSTRACT_CLASS(vbf_LocalDetector);

void vbf_LocalDetector::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

ebs_FloatArr vbf_LocalDetector::actArr() const {
  throw ert_Error(
      "const ebs_FloatArr& vbf_LocalDetector::actArr() const:\nFunction is not "
      "implemented");
}

// ---- the model

void vbf_LocalModel::writeNodes(esm_OutStream& out) const {
  vde_writeNodeLines(out, scanNodesE, {&nodeNameArrE, &nodeLabelArrE});
}

void vbf_LocalModel::readNodes(esm_InStream& in) {
  vde_readNodeLines(in, scanNodesE, {&nodeNameArrE, &nodeLabelArrE});
}

void vbf_LocalModel::applyShapeModel(egp_SpatialGraph& graph, const char* signature) const {
  if (pcaMapE.empty()) return;
  // The shape model is read from an object set: another object would be read as one.
  const auto* model = pcaMapE.as<ebs_ObjectSet>();
  if (!model) {
    throw ert_Error("%s:\nthe shape model is a %s, not an ebs_ObjectSet", signature,
                    pcaMapE->className());
  }
  const egp_SpatialGraph input = graph;
  vop_projectShape(input, model->object<egp_SpatialGraph>(2), model->object<ets_FloatVec>(516),
                   model->object<ets_FloatMat>(515), dimPcaSubSpaceE, graph);
}

const vbf_Feature& vbf_LocalModel::nodeFeature(const ebs_Object& object, int32_t node,
                                               const char* signature) const {
  const ebs_ObjectCollection& collection = collectionOf(object, "the feature arr", signature);
  if (collection.size() < scanNodesE.size()) {
    throw ert_Error("%s:\n%i features for %i scan nodes", signature, collection.size(),
                    scanNodesE.size());
  }
  const auto* feature = collection.objectPtr(node).as<vbf_Feature>();
  if (!feature || feature->patchWidth() > patchWidthE || feature->patchHeight() > patchHeightE) {
    throw ert_Error("%s:\nthe feature of node %i is no vbf_Feature of the %i x %i window",
                    signature, node, patchWidthE, patchHeightE);
  }
  return *feature;
}

const egp_SpatialGraph& vbf_LocalModel::refGraph(const char* signature) const {
  const auto* graph = refGraphE.as<egp_SpatialGraph>();
  // Without a reference graph there is nothing to align the input to.
  if (!graph) throw ert_Error("%s:\nthe detector has no reference graph", signature);
  return *graph;
}

namespace {

template <class Self>
void describeModelStart(ebs_Schema<Self>& s, const char* const labels[4]) {
  s.field(labels[0], &Self::patchWidthE);
  s.field(labels[1], &Self::patchHeightE);
  s.field(labels[2], &Self::scanWidthE);
  s.field(labels[3], &Self::scanHeightE);
}

template <class Self>
void describeNodes(ebs_Schema<Self>& s) {
  s.custom([](const Self& self, esm_OutStream& out) { self.writeNodes(out); },
           [](Self& self, esm_InStream& in) { self.readNodes(in); })
      .textOnly();
  s.copied(&Self::scanNodesE);
  s.copied(&Self::nodeNameArrE);
  s.copied(&Self::nodeLabelArrE);
}

// Every scan node has a name and a label; lists of other lengths would be read beyond their ends
// when the nodes are written or dropped.
template <class Self>
void checkNodes(const Self& self, const char* className) {
  if (self.nodeNameArrE.size() != self.scanNodesE.size() ||
      self.nodeLabelArrE.size() != self.scanNodesE.size()) {
    throw ert_Error(
        "esm_InStream& %s::read( esm_InStream& inA ):\n%i nodes with %i names and %i "
        "labels",
        className, self.scanNodesE.size(), self.nodeNameArrE.size(), self.nodeLabelArrE.size());
  }
}

}  // namespace

// ---- vbf_LocalScanDetector

EBS_DEFINE_CLASS(vbf_LocalScanDetector);

void vbf_LocalScanDetector::describe(ebs_Schema<Self>& s) {
  static const char* const kLabels[4] = {"patch width =       ", "patch height =      ",
                                         "scan width =        ", "scan height =       "};
  s.version(100);
  describeModelStart(s, kLabels);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("scan nodes = ", &Self::scanNodesE).binaryOnly();
  s.field("feature arr =       ", &Self::featureArrE);
  s.field("bit param =         ", &Self::bitParamE);
  s.field("pca map =           ", &Self::pcaMapE);
  s.field("dim pca sub space = ", &Self::dimPcaSubSpaceE);
  describeNodes(s);
  s.field("node label arr = ", &Self::nodeLabelArrE).binaryOnly();
  s.field("node name arr = ", &Self::nodeNameArrE).binaryOnly();
  s.afterRead([](Self& self) { checkNodes(self, "vbf_LocalScanDetector"); });
}

float vbf_LocalScanDetector::detect(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                                    egp_SpatialGraph& outGraph) const {
  // A model without its bit parameter or features has nothing to build the bits with or to
  // search by: it is refused, with the advanced detector's text for the bit parameter.
  const auto* bitParam = bitParamE.as<vbf_BitParam>();
  if (!bitParam) throw ert_Error("%s:\nIncorrect bit parameter attached", kDetect);
  if (featureArrE.empty()) throw ert_Error("%s:\nno features attached", kDetect);
  fitE.prepare(image, inGraph, refGraph(kDetect), scanNodesE, patchWidthE, patchHeightE, scanWidthE,
               scanHeightE, 2.0f, true);

  scannerE.patchWidthE = patchWidthE;
  scannerE.patchHeightE = patchHeightE;
  scannerE.minScaleE = 1;
  scannerE.maxScaleE = -1;
  scannerE.scaleStepE = 0;
  scannerE.init(fitE.subImage(), *bitParam);
  const ege_Cluster2D& expected = fitE.expected();
  for (int32_t i = 0; i < expected.size(); ++i) {
    const vbf_Feature& feature = nodeFeature(*featureArrE, i, kDetect);
    scannerE.setRegion(searchArea(expected[i], patchWidthE, patchHeightE, scanWidthE, scanHeightE));
    float best = kLowest;
    ets_Float2DVec corner(static_cast<float>(scannerE.x()), static_cast<float>(scannerE.y()));
    if (scannerE.windowCount() > 0) {
      do {
        const float a = feature.activity(scannerE.windowWords());
        if (a > best) {
          best = a;
          corner =
              ets_Float2DVec(static_cast<float>(scannerE.x()), static_cast<float>(scannerE.y()));
        }
      } while (scannerE.next(1));
    }
    fitE.detected()[i] = ets_Float2DVec(corner.x + static_cast<float>(patchWidthE / 2),
                                        corner.y + static_cast<float>(patchHeightE / 2));
    fitE.activities()[i] = best;
  }

  egp_SpatialGraph result;
  const float confidence = fitE.fit(inGraph, {}, result);
  applyShapeModel(result, kDetect);
  outGraph = result;
  return confidence;
}

// ---- vbf_AdvancedLocalScanDetector

EBS_DEFINE_CLASS(vbf_AdvancedLocalScanDetector);

void vbf_AdvancedLocalScanDetector::describe(ebs_Schema<Self>& s) {
  static const char* const kLabels[4] = {"patch width =          ", "patch height =         ",
                                         "scan width =           ", "scan height =          "};
  s.version(105);
  describeModelStart(s, kLabels);
  s.field("scale exp =            ", &Self::scaleExpE);
  s.field("interpolated warping = ", &Self::interpolatedWarpingE).since(103);
  s.field("warp scale threshold = ", &Self::warpScaleThresholdE).since(103);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("scan nodes = ", &Self::scanNodesE).binaryOnly();
  s.field("feature arr =       ", &Self::featureArrE);
  s.field("bit param =         ", &Self::bitParamE);
  s.field("outlier distance =  ", &Self::outlierDistanceE).since(101);
  s.field("sequential filter = ", &Self::sequentialFilterE).since(102);
  s.field("pca map =           ", &Self::pcaMapE);
  s.field("dim pca sub space = ", &Self::dimPcaSubSpaceE);
  describeNodes(s);
  s.field("node label arr = ", &Self::nodeLabelArrE).binaryOnly();
  s.field("node name arr = ", &Self::nodeNameArrE).binaryOnly();
  s.field("weighted position =          ", &Self::weightedPositionE).since(105);
  s.field("reset undetected positions = ", &Self::resetUndetectedPositionsE).since(104);
  s.field("keep input nodes =           ", &Self::keepInputNodesE).since(104);
  s.afterRead([](Self& self) {
    checkNodes(self, "vbf_AdvancedLocalScanDetector");
    // Window sizes are shifted by the exponent, and a search visits 4^e phases: beyond 8 (or
    // below 0) the shifts are undefined or leave int32.
    if (self.scaleExpE < 0 || self.scaleExpE > 8) {
      throw ert_Error(
          "esm_InStream& vbf_AdvancedLocalScanDetector::read( esm_InStream& inA "
          "):\nscale exponent %i",
          self.scaleExpE);
    }
    self.dropUnnamedNodes();
  });
  s.afterAssign([](Self& self) { self.initializedE = false; });
}

void vbf_AdvancedLocalScanDetector::dropUnnamedNodes() {
  initializedE = false;
  const std::vector<int32_t> kept = vde_namedNodes(nodeNameArrE);
  if (static_cast<int32_t>(kept.size()) == scanNodesE.size()) return;
  if (const auto* features = featureArrE.as<ebs_ObjectCollection>()) {
    // One collection per bit parameter, or one feature per node.
    if (features->size() > 0 && features->objectPtr(0).as<ebs_ObjectCollection>()) {
      ebs_ObjectArr perParam;
      for (int32_t k = 0; k < features->size(); ++k) {
        const auto* inner = features->objectPtr(k).as<ebs_ObjectCollection>();
        perParam.append(inner ? ebs_ObjectRef(vde_keptElements(*inner, kept)) : ebs_ObjectRef());
      }
      featureArrE = perParam;
    } else {
      featureArrE = vde_keptElements(*features, kept);
    }
  }
  vde_keepNodes(kept, scanNodesE, {&nodeNameArrE, &nodeLabelArrE});
}

void vbf_AdvancedLocalScanDetector::init() const {
  if (initializedE) return;
  bitParamArrE.size(0);
  featureArrArrE.size(0);
  if (bitParamE.as<vbf_BitParam>()) {
    bitParamArrE.append().share(bitParamE.ptr());
  } else if (const auto* params = bitParamE.as<ebs_ObjectCollection>()) {
    for (int32_t k = 0; k < params->size(); ++k) {
      if (!params->objectPtr(k).as<vbf_BitParam>()) {
        throw ert_Error("%s:\nIncorrect bit parameter attached", kAdvancedInit);
      }
      bitParamArrE.append().share(params->objectPtr(k));
    }
  } else {
    throw ert_Error("%s:\nIncorrect bit parameter attached", kAdvancedInit);
  }
  // The search takes the feature of each node from a collection, one per bit parameter: a model
  // without them would be searched through an empty or wrong pointer.
  const auto* features = featureArrE.as<ebs_ObjectCollection>();
  if (!features) throw ert_Error("%s:\nthe feature arr is no collection", kAdvancedInit);
  if (features->size() > 0 && features->objectPtr(0).as<ebs_ObjectCollection>()) {
    for (int32_t k = 0; k < features->size(); ++k)
      featureArrArrE.append().share(features->objectPtr(k));
  } else {
    featureArrArrE.append().share(featureArrE.ptr());
  }
  if (featureArrArrE.size() < bitParamArrE.size()) {
    throw ert_Error("%s:\n%i feature collections for %i bit parameters", kAdvancedInit,
                    featureArrArrE.size(), bitParamArrE.size());
  }
  initializedE = true;
}

float vbf_AdvancedLocalScanDetector::detect(const eim_ByteImage& image,
                                            const egp_SpatialGraph& inGraph,
                                            egp_SpatialGraph& outGraph) const {
  init();
  const int32_t width = patchWidthE << scaleExpE;
  const int32_t height = patchHeightE << scaleExpE;
  fitE.prepare(image, inGraph, refGraph(kAdvancedDetect), scanNodesE, width, height, scanWidthE,
               scanHeightE, warpScaleThresholdE, interpolatedWarpingE);
  scannerE.patchWidthE = patchWidthE;
  scannerE.patchHeightE = patchHeightE;
  scannerE.scaleExpE = scaleExpE;
  if (sequentialFilterE) {
    searchStaged();
  } else {
    searchAll();
  }
  fitE.rejectOutliers(outlierDistanceE);

  egp_SpatialGraph result;
  const float confidence = fitE.fit(inGraph, {resetUndetectedPositionsE, keepInputNodesE}, result);
  applyShapeModel(result, kAdvancedDetect);
  outGraph = result;
  return confidence;
}

// Every phase and bit parameter: each node keeps its best window of all.
void vbf_AdvancedLocalScanDetector::searchAll() const {
  const ege_Cluster2D& expected = fitE.expected();
  const int32_t width = scannerE.imageWindowWidth();
  const int32_t height = scannerE.imageWindowHeight();
  scannerE.init(fitE.subImage(), static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(0)));
  do {
    for (int32_t k = 0; k < bitParamArrE.size(); ++k) {
      scannerE.setBitParam(static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(k)));
      for (int32_t i = 0; i < expected.size(); ++i) {
        const vbf_Feature& feature =
            nodeFeature(*featureArrArrE.objectPtrAt(k), i, kAdvancedDetect);
        scannerE.setRegion(searchArea(expected[i], width, height, scanWidthE, scanHeightE));
        float best = kLowest;
        int32_t bestIndex = -1;
        while (scannerE.hasWindow()) {
          const float a = feature.activity(scannerE.windowWords());
          if (a > best) {
            best = a;
            bestIndex = scannerE.positionIndex();
          }
          if (!scannerE.next()) break;
        }
        if (bestIndex >= 0 && best > fitE.activities()[i]) {
          const ets_Float2DVec corner = scannerE.imagePosition(bestIndex);
          fitE.activities()[i] = best;
          fitE.detected()[i] = ets_Float2DVec(corner.x + static_cast<float>(width / 2),
                                              corner.y + static_cast<float>(height / 2));
        }
      }
    }
  } while (scannerE.nextPhase());
}

// Feature k of each node only on the windows that feature k - 1 accepted.
void vbf_AdvancedLocalScanDetector::searchStaged() const {
  if (scaleExpE != 0) throw ert_Error("%s:\nscannerE.scaleExp() != 0", kSequentialScan);
  const ege_Cluster2D& expected = fitE.expected();
  recordsE.assign(expected.size(), vbf_LocalScanInfo());
  scannerE.init(fitE.subImage(), static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(0)));
  for (int32_t k = 0; k < bitParamArrE.size(); ++k) {
    scannerE.setBitParam(static_cast<const vbf_BitParam&>(*bitParamArrE.objectPtrAt(k)));
    for (int32_t i = 0; i < expected.size(); ++i) {
      vbf_LocalScanInfo& record = recordsE[i];
      record.weightedE = weightedPositionE;
      const vbf_Feature& feature = nodeFeature(*featureArrArrE.objectPtrAt(k), i, kSequentialScan);
      scannerE.setRegion(
          searchArea(expected[i], patchWidthE, patchHeightE, scanWidthE, scanHeightE));
      if (k == 0) {
        record.reset();
        if (scannerE.hasWindow()) {
          do {
            record.add(scannerE.positionIndex(), feature.activity(scannerE.windowWords()));
          } while (scannerE.next());
        }
      } else {
        for (int32_t j = 0; j < record.idxArrE.size(); ++j) {
          scannerE.goToIndex(record.idxArrE[j]);
          record.update(k, j, feature.activity(scannerE.windowWords()));
        }
      }
      record.finishStage(k, scannerE);
    }
  }
  for (int32_t i = 0; i < expected.size(); ++i) {
    fitE.detected()[i] = recordsE[i].bestPosE;
    fitE.activities()[i] = recordsE[i].value();
  }
}

}  // namespace pictor
