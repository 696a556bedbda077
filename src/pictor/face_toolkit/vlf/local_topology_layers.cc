#include "pictor/face_toolkit/vlf/local_topology_layers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/topology.h"
#include "pictor/face_toolkit/vtp/topology_fit.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_LocalTopologyLayer);
EBS_DEFINE_CLASS(vlf_LocalTopologyLayerDetector);

namespace {

constexpr const char* kLayerProcess = "float vlf_LocalTopologyLayer::process( .... ) const";
constexpr const char* kDetectorProcess =
    "float vlf_LocalTopologyLayerDetector::process( const eim_ByteImage& imageA, const "
    "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";
// ln of the single-precision value of 0.00001: stages are weighed down to about that share.
constexpr double kLnSmallestWeight = -11.512925490232353;
constexpr float kWarpFilter = 3.0f;
constexpr float kPatchMargin = 2.0f;  // pixels around the landmarks' box and search regions

bool sameIds(const ebs_IntArr& a, const ebs_IntArr& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The stage weights b^k for k = 0 ... K, b^K about 0.00001.
std::vector<float> stageWeights(float base) {
  const auto count = static_cast<int32_t>(kLnSmallestWeight / std::log(double{base}));
  std::vector<float> weights(static_cast<size_t>(count) + 1);
  weights[0] = 1.0f;
  for (size_t k = 1; k < weights.size(); ++k) weights[k] = weights[k - 1] * base;
  return weights;
}

// The weighted sums over one feature's windows: weight, and first and second moments of the
// window centres relative to the predicted position.
struct Moments {
  double s = 0;
  double sx = 0;
  double sy = 0;
  double sxx = 0;
  double sxy = 0;
  double syy = 0;
};

}  // namespace

void vlf_LocalTopologyLayer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("topology fit =       ", &Self::topologyFitE);
  s.field("ref distance =       ", &Self::refDistanceE);
  s.field("scan width =         ", &Self::scanWidthE);
  s.field("scan height =        ", &Self::scanHeightE);
  s.field("feature set =        ", &Self::featureSetE);
  s.field("stage base =         ", &Self::stageBaseE);
  s.field("max pan dev =        ", &Self::maxPanDevE);
  s.field("max tilt dev =       ", &Self::maxTiltDevE);
  s.field("input std dev =      ", &Self::inputStdDevE);
  s.field("input activity =     ", &Self::inputActivityE);
  s.field("precision =          ", &Self::precisionE);
  s.field("reset detection =    ", &Self::resetDetectionE);
  s.field("replace detections = ", &Self::replaceDetectionsE);
  s.afterChange([](Self& self) { self.workFeaturesE.clear(); });
}

void vlf_LocalTopologyLayer::initFeatures(bool mirrorPan, const ebs_IntAssoc& idAssoc) {
  workFeaturesE.clear();
  featureSetE.mergeBlocks();
  const char* signature =
      "void vlf_LocalTopologyLayer::initFeatures( bool mirrorPanA, const ebs_IntAssoc& idAssocA )";
  const auto addTo = [this](int64_t id) -> ebs_ObjectArr& {
    ebs_ObjectRef& entry = workFeaturesE.set(id);
    if (!entry.as<ebs_ObjectArr>()) entry.create<ebs_ObjectArr>();
    return *entry.as<ebs_ObjectArr>();
  };
  for (int32_t position = 0; position < featureSetE.size(); ++position) {
    const int64_t id = featureSetE.key(position);
    const ebs_ObjectPtr& object = featureSetE.objectPtrAt(position);
    std::vector<ebs_ObjectPtr> features;
    if (const auto* collection = ebs_cast<ebs_ObjectCollection>(object.get())) {
      for (int32_t i = 0; i < collection->size(); ++i)
        features.push_back(collection->objectPtrAt(i));
    } else {
      features.push_back(object);
    }
    ebs_ObjectArr& own = addTo(id);
    for (const ebs_ObjectPtr& feature : features) {
      // The element's class leads the text; the layer's method follows in the brackets.
      if (!ebs_cast<vlf_Feature>(feature.get())) {
        throw ert_Error("%s:\nunhandled feature (%s)", feature ? feature->className() : "no object",
                        signature);
      }
      own.append().share(feature);
    }
    if (!mirrorPan) continue;
    const auto partner = vlf_mirrorId(idAssoc, static_cast<int32_t>(id));
    for (const ebs_ObjectPtr& feature : features) {
      if (ebs_cast<vlf_Feature>(feature.get())->specs().panE == 0) continue;
      ebs_ObjectPtr clone = feature->clone();
      dynamic_cast<vlf_Feature&>(*clone).mirror(0);
      addTo(partner).append().share(clone);
    }
  }
  workFeaturesE.mergeBlocks();
}

float vlf_LocalTopologyLayer::process(const eim_ByteImage& image, const vtp_Topology& model,
                                      egp_SpatialGraph& graph, vtp_Detection& detection) const {
  if (workFeaturesE.size() == 0) {
    throw ert_Error("%s:\nno working features available (was initFeatures() executed?)",
                    kLayerProcess);
  }
  // The stage weights count K = -ln(0.00001) / ln(base) stages down to about 0.00001: a base of 1
  // or more (or 0 or less) gives no such count, and the weight table no size.
  if (!(stageBaseE > 0 && stageBaseE < 1)) {
    throw ert_Error("%s:\nstage base (%g) must lie between 0 and 1", kLayerProcess, stageBaseE);
  }
  // The fit of this layer runs on the model scaled to the layer's reference distance.
  vtp_TopologyFit fit = topologyFitE.object<vtp_TopologyFit>();
  fit.topologyE = model;
  vtp_Topology& scaled = fit.topologyE.object<vtp_Topology>();
  scaled.scale(refDistanceE);
  if (!sameIds(detection.idArrE, scaled.idArrE)) detection.init(scaled.idArrE);
  if (resetDetectionE) detection.reset();

  const auto& firstFeature = workFeaturesE.object<ebs_ObjectArr>(0).object<vlf_Feature>(0);
  const int32_t w = firstFeature.patchWidth();
  const int32_t h = firstFeature.patchHeight();

  // The mean shape, turned by the graph's tilt and pan, centred in a patch that holds every
  // measured landmark with its search region.
  workGraphE = scaled.toGraph();
  ets_Float3DVec pose = vde_poseVec(graph.principalMatE, vde_CONVENTION_1);
  pose.z = 0;
  workGraphE.rotate(vde_poseMat(pose, vde_CONVENTION_1), ets_Float3DVec(0, 0, 0));
  float xa = FLT_MAX, ya = FLT_MAX, xb = -FLT_MAX, yb = -FLT_MAX;
  for (int32_t i = 0; i < workGraphE.nodeCount(); ++i) {
    const egp_SpatialNode& node = workGraphE.node(i);
    if (!workFeaturesE.contains(node.idE)) continue;
    xa = std::min(xa, node.posE.x);
    ya = std::min(ya, node.posE.y);
    xb = std::max(xb, node.posE.x);
    yb = std::max(yb, node.posE.y);
  }
  if (xa > xb) xa = xb = ya = yb = 0;  // no measured landmark in the model
  const auto patchWidth = static_cast<int32_t>((xb - xa) + w + scanWidthE + kPatchMargin);
  const auto patchHeight = static_cast<int32_t>((yb - ya) + h + scanHeightE + kPatchMargin);
  workGraphE.translate2D(
      ets_Float2DVec(static_cast<float>(0.5 * patchWidth), static_cast<float>(0.5 * patchHeight)) -
      ets_Float2DVec(0.5f * (xa + xb), 0.5f * (ya + yb)));

  const ets_Float2DAlt toPatch = egp_alt2D(graph, workGraphE, ets_RIGID_MIRROR);
  eim_filterWarp(patchE, image, toPatch, patchWidth, patchHeight, warpBufferE, kWarpFilter, true);
  detection.transform(toPatch);

  const float score = scanNodes(scaled, detection);

  // The fit rewrites the graph in patch coordinates; a failed one leaves it in the image's.
  ets_Float3DMat rigid;
  const bool fitted = fit.fitTopology(detection, rigid, graph) < vtp_TopologyFit::kFailed;
  if (fitted) graph.principalMatE = rigid;
  ets_Float2DAlt toImage = toPatch;
  toImage.invert();
  detection.transform(toImage);
  if (fitted) {
    // Depth is scaled like the plane.
    ets_Float3DAlt back(toImage);
    back.mat.m[2][2] = static_cast<float>(back.mat.row(0).norm());
    graph.transform(back, graph);
  }
  return score;
}

float vlf_LocalTopologyLayer::scanNodes(const vtp_Topology& model, vtp_Detection& detection) const {
  vlf_integralImages(patchE, sumE, squaredSumE);
  const ets_Float3DVec pose = vde_poseVec(workGraphE.principalMatE, vde_CONVENTION_1);
  const float tilt = pose.x;
  const float pan = pose.y;
  const std::vector<float> weights = stageWeights(stageBaseE);
  const auto deepest = static_cast<int32_t>(weights.size()) - 1;  // K
  const int32_t sw = static_cast<int32_t>(std::lrintf(0.5f * scanWidthE));
  const int32_t sh = static_cast<int32_t>(std::lrintf(0.5f * scanHeightE));
  const auto priorVariance = static_cast<float>(double{inputStdDevE} * inputStdDevE);
  const float precisionFactor = 1.0f / precisionE;

  double score = 0;
  for (int32_t slot = 0; slot < model.idArrE.size(); ++slot) {
    const int32_t id = model.idArrE[slot];
    const int32_t position = workFeaturesE.position(id);
    if (position < 0) continue;
    const auto& features = workFeaturesE.object<ebs_ObjectArr>(position);
    if (features.size() == 0) continue;
    if (replaceDetectionsE) detection.remove(id);
    // The mean shape has a node for every id of the model; a stored model whose shape lacks one
    // has no predicted position to search around, and that landmark is not measured.
    const egp_SpatialNode* node = workGraphE.findNode(id);
    if (!node) continue;
    const float px = node->posE.x;
    const float py = node->posE.y;
    const auto& first = features.object<vlf_Feature>(0);
    const int32_t w = first.patchWidth();
    const int32_t h = first.patchHeight();
    const float hw = 0.5f * w;
    const float hh = 0.5f * h;
    const auto x0 = static_cast<int32_t>(std::lrintf(px - hw));
    const auto y0 = static_cast<int32_t>(std::lrintf(py - hh));
    const int32_t xmin = std::max(0, x0 - sw);
    const int32_t ymin = std::max(0, y0 - sh);
    const int32_t xmax = std::min(patchE.width() - w, x0 + sw);
    const int32_t ymax = std::min(patchE.height() - h, y0 + sh);
    vlf_Patch window;
    window.setSize(vlf_PatchSize(w, h), patchE, sumE, squaredSumE);

    for (int32_t k = 0; k < features.size(); ++k) {
      const auto& feature = features.object<vlf_Feature>(k);
      if (std::fabs(feature.specs().panE - pan) > maxPanDevE ||
          std::fabs(feature.specs().tiltE - tilt) > maxTiltDevE) {
        continue;
      }
      const int32_t active = feature.activeStages();
      Moments m;
      for (int32_t y = ymin; y <= ymax; ++y) {
        // The region narrows parabolically away from the centre row; with no half height there
        // is only the centre row.
        const int32_t dyRows = y - y0;
        const int32_t narrowing = sh > 0 ? (sw * dyRows * dyRows) / (sh * sh) : 0;
        const int32_t from = xmin + narrowing;
        const int32_t to = xmax - narrowing;
        if (from > to) continue;
        const float dy = (y + hh) - py;
        float rowWeight = 0;
        window.place(from, y, patchE, sumE, squaredSumE);
        for (int32_t x = from; x <= to; ++x) {
          vlf_Opinion opinion = vlf_Opinion::fresh();
          feature.process(window, opinion);
          const auto passed = static_cast<int32_t>(opinion.stageE);
          if (passed > active - deepest) {
            // A composite may report more passed stages than active ones; it weighs as one that
            // passed them all, rather than reading before the table.
            const float v = opinion.confidenceE * weights[std::max(active - passed, 0)];
            const float dx = (x + hw) - px;
            m.sx += v * dx;
            m.sxx += v * dx * dx;
            m.sxy += v * dx * dy;
            rowWeight += v;
          }
          if (x < to) window.shiftRight();
        }
        if (rowWeight > 0) {
          m.sy += dy * rowWeight;
          m.syy += dy * dy * rowWeight;
          m.s += rowWeight;
        }
      }
      // The prior at the predicted position.
      m.s += inputActivityE;
      m.sxx += 0.5 * priorVariance * inputActivityE;
      m.syy += 0.5 * priorVariance * inputActivityE;
      score += m.s;

      const double r = m.s > 0 ? 1 / m.s : 1;
      const double mx = m.sx * r;
      const double my = m.sy * r;
      const double varX = (m.sxx * r - mx * mx) * precisionFactor;
      const double cov = (m.sxy * r - mx * my) * precisionFactor;
      const double varY = (m.syy * r - my * my) * precisionFactor;
      detection.addCovariance(slot, static_cast<float>(px + mx), static_cast<float>(py + my),
                              static_cast<float>(varX), static_cast<float>(cov),
                              static_cast<float>(varY));
    }
  }
  return static_cast<float>(score);
}

void vlf_LocalTopologyLayerDetector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("topology =         ", &Self::topologyE);
  s.field("id assoc =         ", &Self::idAssocE);
  s.field("mirror pan =       ", &Self::mirrorPanE);
  s.field("layer arr =        ", &Self::layerArrE);
  s.afterChange([](Self& self) { self.initFeatures(); });
}

void vlf_LocalTopologyLayerDetector::initFeatures() {
  const auto* idAssoc = idAssocE.as<ebs_IntAssoc>();
  if (!idAssoc) {
    throw ert_Error("%s:\nmissing or incorrect idAssocE",
                    "void vlf_LocalTopologyLayerDetector::initFeatures()");
  }
  for (int32_t i = 0; i < layerArrE.size(); ++i) {
    layerArrE.object<vlf_LocalTopologyLayer>(i).initFeatures(mirrorPanE, *idAssoc);
  }
}

float vlf_LocalTopologyLayerDetector::process(const eim_Image& image,
                                              const egp_SpatialGraph& inGraph,
                                              egp_SpatialGraph& outGraph) const {
  const auto* topology = topologyE.as<vtp_Topology>();
  if (!topology) throw ert_Error("%s:\nmissing or incorrect topologyE", kDetectorProcess);
  vtp_Detection detection;
  detection.init(topology->idArrE);
  egp_SpatialGraph graph = inGraph;
  double score = 0;
  for (int32_t i = 0; i < layerArrE.size(); ++i) {
    const eim_ByteImage bytes(image);
    score +=
        layerArrE.object<vlf_LocalTopologyLayer>(i).process(bytes, *topology, graph, detection);
  }
  outGraph = graph;
  // Each element is divided by the first row's length; scaling by the float reciprocal would round
  // some a step off. A zero first row leaves the pose as it is rather than turning it into NaNs.
  const double length = outGraph.principalMatE.row(0).norm();
  if (length > 0) {
    for (auto& row : outGraph.principalMatE.m) {
      for (float& value : row) value = static_cast<float>(value / length);
    }
  }
  return static_cast<float>(score);
}

}  // namespace pictor
