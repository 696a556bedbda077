#include "pictor/face_toolkit/vlf/advanced_detector.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/local_detectors.h"

namespace pictor {
namespace {

constexpr const char* kOwner = "vlf_AdvancedDetector";
constexpr const char* kInit = "void vlf_AdvancedDetector::init() const";
constexpr const char* kRead = "esm_InStream& vlf_AdvancedDetector::read( esm_InStream& inA )";
constexpr const char* kProcess =
    "int32 vlf_AdvancedDetector::process( const eim_ByteImage& imageA, const ets_IntRect& "
    "regionA, vde_DetInfoArr& infoArrA ) const";
constexpr const char* kAverage = "vdt_DetInfo vlf_AdvancedDetector::weightedAverage( .... ) const";

constexpr float kSmallestScale = 0.2f;
constexpr float kSettingTolerance = 0.1f;

int32_t roundToInt(double value) { return base::SaturatingCast<int32_t>(std::nearbyint(value)); }

bool differs(float value, float stored) { return std::fabs(value - stored) > kSettingTolerance; }

// Every channel, turned ones included, must read exactly the window that the scan gives it: the
// quarter turn of a feature that is not square would read past the window, and at the border past
// the integral images.
void checkWindow(const vlf_ChannelArr& channels, int32_t width, int32_t height) {
  for (int32_t k = 0; k < channels.activeCount(); ++k) {
    if (channels.active(k).patchWidth() != width || channels.active(k).patchHeight() != height) {
      throw ert_Error("%s:\npatch size mismatch", kInit);
    }
  }
}

}  // namespace

// What the detector does at a point of the coarse grid. Excluded rectangles are mapped to window
// corners at each scale: a corner inside a mapped rectangle means that the window meets it.
class vlf_AdvancedDetector::Grid {
 public:
  Grid(const vlf_AdvancedDetector& detector, int32_t step)
      : d(detector), halfE(step / 2), screenedE(detector.preChannelsE.activeCount() > 0) {
    const ets_IntRect& region = d.scanE.region();
    for (const ets_IntRect& rect : d.excludedE) {
      if (rect.intersection(region).area() <= 0) continue;
      keptE.emplace_back(rect.x1() - region.x1(), rect.y1() - region.y1(), rect.x2() - region.x1(),
                         rect.y2() - region.y1());
    }
  }

  void startScale(float scale) {
    const double inv = scale > 0 ? 1.0 / scale : 0;
    const int32_t w = d.patchWidth(), h = d.patchHeight();
    const int32_t bw = d.borderWidthE, bh = d.borderHeightE;
    mappedE.clear();
    for (const ets_IntRect& rect : keptE) {
      mappedE.emplace_back(roundToInt(rect.x1() * inv - w + bw),
                           roundToInt(rect.y1() * inv - h + bh), roundToInt(rect.x2() * inv + bw),
                           roundToInt(rect.y2() * inv + bh));
    }
  }

  void startRow(int32_t y) {
    rowE.clear();
    for (const ets_IntRect& rect : mappedE) {
      if (rect.y1() <= y && y < rect.y2()) rowE.push_back(rect);
    }
  }

  void visit(int32_t x, int32_t y) {
    const vlf_ChannelArr& pre = d.preChannelsE;
    const vlf_ChannelArr& main = d.mainChannelsE;
    if (!screenedE) {
      main.evaluateAll(d.scanE.window(x, y), d.scanE);
      return;
    }
    const bool excluded = std::any_of(rowE.begin(), rowE.end(), [x](const ets_IntRect& rect) {
      return rect.x1() <= x && x < rect.x2();
    });
    if (excluded || pre.prescan(d.scanE.window(x, y), d.minVarianceE) < 1) return;
    main.select(pre);
    for (int32_t i = y - halfE; i <= y + halfE; ++i) {
      for (int32_t j = x - halfE; j <= x + halfE; ++j) {
        main.evaluateSelected(d.scanE.window(j, i), d.scanE);
      }
    }
  }

 private:
  const vlf_AdvancedDetector& d;
  int32_t halfE;
  bool screenedE;
  std::vector<ets_IntRect> keptE;    // region coordinates
  std::vector<ets_IntRect> mappedE;  // window corners at the current scale
  std::vector<ets_IntRect> rowE;     // those that the current row crosses
};

EBS_DEFINE_CLASS(vlf_AdvancedDetector);

void vlf_AdvancedDetector::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("patch size =                  ", &Self::patchSizeE);
  s.field("min distance =                ", &Self::minDistanceE);
  s.field("max distance =                ", &Self::maxDistanceE);
  s.field("min roll =                    ", &Self::minRollE);
  s.field("max roll =                    ", &Self::maxRollE);
  s.field("internal sensitivity =        ", &Self::internalSensitivityE).since(102);
  s.field("external sensitivity =        ", &Self::externalSensitivityE).since(102);
  // Older data had one sensitivity, the application's.
  s.dropped<int32_t>("sensitivity =", [](Self& self, int32_t value) {
     self.externalSensitivityE = value;
   }).until(101);
  s.field("min variance =                ", &Self::minVarianceE);
  s.field("scale step =                  ", &Self::scaleStepE);
  s.field("border width =                ", &Self::borderWidthE);
  s.field("border height =               ", &Self::borderHeightE);
  s.field("border softening =            ", &Self::borderSofteningE);
  s.field("use border in eff max scale = ", &Self::useBorderInEffMaxScaleE);
  s.field("section height =              ", &Self::sectionHeightE);
  s.field("overlap thr =                 ", &Self::overlapThrE);
  s.field("outlier roll dev =            ", &Self::outlierRollDevE);
  s.field("outlier log scale dev =       ", &Self::outlierLogScaleDevE);
  s.field("outlier center dev =          ", &Self::outlierCenterDevE);
  s.field("roll refinement =             ", &Self::rollRefinementE);
  s.field("ref graph =                   ", &Self::refGraphE).notCopied();
  s.field("ref id 1 =                    ", &Self::refId1E);
  s.field("ref id 2 =                    ", &Self::refId2E);
  s.field("pre channels =                ", &Self::preChannelsE);
  s.field("main channels =               ", &Self::mainChannelsE);
  s.field("pan map =                     ", &Self::panMapE).notCopied();
  s.field("tilt map =                    ", &Self::tiltMapE).notCopied();
  s.field("local detector =              ", &Self::localDetectorE).since(101).notCopied();
  // An object of another class could not refine a graph; refused when read, a file naming one
  // would otherwise report detections whose graphs were silently left unrefined.
  s.afterRead([](Self& self) {
    if (self.localDetectorE && !self.localDetectorE.as<vde_LocalDetector>()) {
      throw ert_Error("%s:\nlocal detector must be a vde_LocalDetector", kRead);
    }
  });
  // A copy refers to the same graph, maps and local detector; the channel arrays share their
  // features by their own assignment.
  s.afterAssign([](Self& self, const Self& source) {
    self.refGraphE.share(source.refGraphE.ptr());
    self.panMapE.share(source.panMapE.ptr());
    self.tiltMapE.share(source.tiltMapE.ptr());
    self.localDetectorE.share(source.localDetectorE.ptr());
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
}

const egp_SpatialGraph& vlf_AdvancedDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

// As in the channel detector, the flag is set only once everything is derived, so that a failed
// build is not followed by detections with the settings and channels of an earlier one.
void vlf_AdvancedDetector::init() const {
  if (initializedE) return;
  const float distance = vlf_refDistance(refGraph(), refId1E, refId2E);
  // A zero distance could not turn face sizes into scales either.
  if (!(distance > 0)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph", kInit);
  }
  const float low = minDistanceE / distance, high = maxDistanceE / distance;
  const float rollStart = minRollE;
  const float rollRange = std::max(maxRollE - minRollE, 0.0f);
  const int64_t sensitivity = int64_t{internalSensitivityE} + externalSensitivityE;
  const int32_t w = patchWidth(), h = patchHeight();
  preChannelsE.init(rollStart, rollRange, w, h);
  mainChannelsE.init(rollStart, rollRange, w, h);
  mainChannelsE.clipStages(static_cast<int32_t>(std::clamp<int64_t>(sensitivity, 0, INT32_MAX)));
  checkWindow(preChannelsE, w, h);
  checkWindow(mainChannelsE, w, h);
  minScaleE = std::max(std::min(low, high), kSmallestScale);
  maxScaleE = std::max(high, kSmallestScale);
  rollStartE = rollStart;
  rollRangeE = rollRange;
  hitLimitE = static_cast<int32_t>(std::clamp<int64_t>(1 - sensitivity, 1, INT32_MAX));
  initializedE = true;
}

int32_t vlf_AdvancedDetector::process(const eim_ByteImage& image, const ets_IntRect& region,
                                      vde_DetInfoArr& detections) const {
  init();
  // The window is a field that a caller may set after the channels were built: every call checks
  // them against the window it scans, and a refusal has the next call build them anew.
  try {
    checkWindow(preChannelsE, patchWidth(), patchHeight());
    checkWindow(mainChannelsE, patchWidth(), patchHeight());
  } catch (const ert_Error&) {
    initializedE = false;
    throw;
  }
  scanE.begin(image, region);
  if (mainChannelsE.activeCount() == 0) throw ert_Error("%s:\nno active channels", kProcess);
  const vlf_ChannelArr& stepChannels =
      preChannelsE.activeCount() > 0 ? preChannelsE : mainChannelsE;

  const vlf_ScanParams params = vlf_scanParamsOf(*this, minScaleE, maxScaleE);
  const int32_t step = stepChannels.active(0).transRange();
  Grid grid(*this, step);
  scanE.scan(params, step, kOwner, kProcess, grid);

  const vlf_HitGrouping grouping = vlf_hitGroupingOf(*this, hitLimitE);
  const auto channel = [this](int32_t k) -> const vlf_Feature& { return mainChannelsE.active(k); };
  return scanE.finish(grouping, channel, kAverage, detections);
}

void vlf_AdvancedDetector::setRange(float minDistance, float maxDistance) {
  if (differs(minDistance, minDistanceE) || differs(maxDistance, maxDistanceE)) {
    minDistanceE = minDistance;
    maxDistanceE = maxDistance;
    initializedE = false;
  }
}

bool vlf_AdvancedDetector::setRollRange(float rollStart, float rollRange) {
  if (differs(rollStart, minRollE) || differs(rollStart + rollRange, maxRollE)) {
    minRollE = rollStart;
    maxRollE = rollStart + rollRange;
    initializedE = false;
  }
  return true;
}

bool vlf_AdvancedDetector::setSensitivity(float sensitivity) {
  const int32_t value = base::SaturatingCast<int32_t>(std::nearbyint(sensitivity));
  if (value != externalSensitivityE) {
    externalSensitivityE = value;
    initializedE = false;
  }
  return true;
}

bool vlf_AdvancedDetector::addExcludedRegion(const ets_IntRect& region) {
  excludedE.push_back(region);
  return true;
}

bool vlf_AdvancedDetector::clearExcludedRegions() {
  excludedE.clear();
  return true;
}

bool vlf_AdvancedDetector::createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const {
  vcf_placeGraph(refGraph(), info, patchWidth(), patchHeight(), graph);
  return true;
}

bool vlf_AdvancedDetector::createGraph(const vde_DetInfo& info, const eim_Image& image,
                                       egp_SpatialGraph& graph, float* confidence) const {
  createGraph(info, graph);
  float answer = info.actE;
  if (const auto* local = localDetectorE.as<vde_LocalDetector>()) {
    answer = local->process(image, graph, graph);
  }
  if (confidence) *confidence = answer;
  return true;
}

}  // namespace pictor
