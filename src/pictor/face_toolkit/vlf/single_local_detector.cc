#include "pictor/face_toolkit/vlf/single_local_detector.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {
namespace {

constexpr const char* kOwner = "vlf_SingleLocalDetector";
constexpr const char* kProcess =
    "float vlf_SingleLocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const )";

// The window positions around (x, y), walked as a ring from the upper left.
constexpr int32_t kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                 {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

}  // namespace

// The sums over all windows of all scales: weighted centres, weights, weighted log scales and the
// number of windows.
class vlf_SingleLocalDetector::Scan {
 public:
  Scan(const vlf_SingleLocalDetector& detector, const vlf_Feature& feature)
      : d(detector), featureE(feature) {
    windowWidthE = feature.patchWidth();
    windowHeightE = feature.patchHeight();
    activeStagesE = feature.activeStages();
    halfWidthE = static_cast<float>(0.5 * windowWidthE);
    halfHeightE = static_cast<float>(0.5 * windowHeightE);
  }

  void scanScale(const vlf_ScanPyramid& pyramid) {
    const eim_ByteImage& scaled = pyramid.workImage();
    const float scale = pyramid.scale();
    const int32_t stride = d.strideE, half = stride >> 1;
    double x = 0, y = 0, weights = 0;
    for (int32_t top = half; top <= scaled.height() - windowHeightE - half; top += stride) {
      for (int32_t left = half; left <= scaled.width() - windowWidthE - half; left += stride) {
        const int32_t missed = evaluate(pyramid.window(left, top), scale, x, y, weights);
        if (half > 0 && missed <= d.denseStageDropE) {
          for (const auto& [dx, dy] : kRing) {
            evaluate(pyramid.window(left + dx, top + dy), scale, x, y, weights);
          }
        }
      }
    }
    centresE.x += x;
    centresE.y += y;
    weightsE += weights;
    logScalesE += weights * static_cast<float>(std::log(double{scale}));
  }

  // The mean window centre of the work image and the mean scale, by weight.
  ets_Float2DVec centre() const {
    return {inverse() * static_cast<float>(centresE.x), inverse() * static_cast<float>(centresE.y)};
  }
  float scale() const { return static_cast<float>(std::exp(logScalesE * inverse())); }
  float halfWidth() const { return halfWidthE; }
  float halfHeight() const { return halfHeightE; }
  float confidence() const {
    return static_cast<float>(weightsE / (windows_ == 0 ? 1.0 : static_cast<double>(windows_)));
  }

 private:
  float inverse() const { return weightsE > 0 ? static_cast<float>(1 / weightsE) : 1.0f; }

  // Adds the window's weight and weighted centre; returns the active stages it missed.
  int32_t evaluate(const vlf_Patch& window, float scale, double& x, double& y, double& weights) {
    vlf_Opinion opinion = vlf_Opinion::fresh();
    featureE.process(window, opinion);
    const int32_t missed = activeStagesE - static_cast<int32_t>(opinion.stageE);
    const auto w = static_cast<float>(opinion.confidenceE * std::pow(double{d.stageBaseE}, missed));
    const float px = (static_cast<float>(window.xE) + halfWidthE) * scale;
    const float py = (static_cast<float>(window.yE) + halfHeightE) * scale;
    x += w * px;
    y += w * py;
    weights += w;
    ++windows_;
    return missed;
  }

  const vlf_SingleLocalDetector& d;
  const vlf_Feature& featureE;
  int32_t windowWidthE, windowHeightE, activeStagesE;
  float halfWidthE, halfHeightE;
  struct {
    double x = 0, y = 0;
  } centresE;
  double weightsE = 0;
  double logScalesE = 0;
  uint64_t windows_ = 0;
};

EBS_DEFINE_CLASS(vlf_SingleLocalDetector);

void vlf_SingleLocalDetector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("image trafo = ", &Self::imageTrafoE);
  s.field("feature =     ", &Self::featureE);
  s.field("stage base =  ", &Self::stageBaseE);
  s.field("min scale =   ", &Self::minScaleE);
  s.field("max scale =   ", &Self::maxScaleE);
  s.field("scale step =  ", &Self::scaleStepE);
  s.field("stride =      ", &Self::strideE);
  s.field("dense stage drop = ", &Self::denseStageDropE).optional();
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("graph merger = ", &Self::graphMergerE).optional();
  s.field("conf map =     ", &Self::confMapE);
}

float vlf_SingleLocalDetector::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                       egp_SpatialGraph& outGraph) const {
  const auto* trafo = imageTrafoE.as<vde_ImageTrafo>();
  if (!trafo) throw ert_Error("%s:\nmissing or invalid image trafo", kProcess);
  const auto* feature = featureE.as<vlf_Feature>();
  if (!feature) throw ert_Error("%s:\nmissing or invalid feature", kProcess);
  const auto* confMap = confMapE.as<ets_ScalarOperator>();
  if (confMapE && !confMap) throw ert_Error("%s:\ninvalid confidence map", kProcess);
  const auto* refGraph = refGraphE.as<egp_SpatialGraph>();
  if (!refGraph) throw ert_Error("%s:\nmissing or invalid ref graph", kProcess);
  // An object of another class could merge nothing; it is refused rather than skipped, which
  // would return the detected graph alone as though no merger had been asked for.
  const auto* merger = graphMergerE.as<egp_GraphMerger>();
  if (graphMergerE && !merger) throw ert_Error("%s:\ninvalid graph merger", kProcess);
  // A scan over a range of scales needs steps that advance it; without a range nothing moves.
  const bool scanned = minScaleE < maxScaleE;
  if (scanned && strideE < 1) {
    throw ert_Error("%s:\nstride %i does not advance the scan", kProcess, strideE);
  }
  if (scanned && !(scaleStepE > 1 && minScaleE > 0)) {
    throw ert_Error("%s:\nscale step must exceed 1 and min scale 0", kProcess);
  }

  egp_SpatialGraph workGraph;
  trafo->process(image, inGraph, workE, workGraph);
  // From the work image back to the input image.
  const ets_Float2DAlt back = egp_alt2D(workGraph, inGraph, ets_RIGID);

  Scan scan(*this, *feature);
  if (scanned) {
    vlf_ScanParams params;
    params.windowWidth = feature->patchWidth();
    params.windowHeight = feature->patchHeight();
    params.scaleStep = scaleStepE;
    params.minScale = minScaleE;
    params.maxScale = maxScaleE;
    params.boundedByImage = false;
    params.enlargeByDoubling = false;
    pyramidE.start(workE, params, kOwner);
    do {
      scan.scanScale(pyramidE);
    } while (pyramidE.nextScale());
  }

  // The window centre of the reference frame goes to the mean centre.
  const float scale = scan.scale();
  const ets_Float2DVec centre = scan.centre();
  egp_SpatialGraph detected(*refGraph);
  detected.scale(scale, ets_Float3DVec(0, 0, 0), detected);
  detected.translate3D(
      ets_Float3DVec(centre.x - scan.halfWidth() * scale, centre.y - scan.halfHeight() * scale, 0));
  detected.mapXY(back);
  if (merger) {
    egp_SpatialGraph merged;
    merger->merge(inGraph, detected, merged);
    outGraph = merged;
  } else {
    outGraph = detected;
  }
  const float confidence = scan.confidence();
  return confMap ? confMap->map(confidence) : confidence;
}

}  // namespace pictor
