#include "pictor/face_toolkit/vcf/precision_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vcf/cascade.h"
#include "pictor/face_toolkit/vcf/hit_groups.h"
#include "pictor/face_toolkit/vcf/specs.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void vcf_PrecisionDetector::init() const";
constexpr const char* kProcess =
    "int32 vcf_PrecisionDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, "
    "vde_DetInfoArr& infoArrA ) const";
constexpr const char* kAverage = "vdt_DetInfo vcf_PrecisionDetector::weightedAverage( .... ) const";

constexpr float kSmallestScale = 0.2f;
constexpr int64_t kMaxBorder = 4096;  // window pixels
constexpr int64_t kMaxDownscaleExp = 64;
constexpr float kSettingTolerance = 0.1f;
constexpr float kNoWindow = -std::numeric_limits<float>::max();

int32_t roundToInt(double value) { return base::SaturatingCast<int32_t>(std::nearbyint(value)); }

bool bordersFit(const vcf_PrecisionDetector& detector) {
  return std::abs(int64_t{detector.borderWidthE}) <= kMaxBorder &&
         std::abs(int64_t{detector.borderHeightE}) <= kMaxBorder;
}

// The column intervals [x1, x2) of one scan row that excluded regions cover.
struct Interval {
  int32_t begin, end;
};

}  // namespace

// The state of one call of process: the candidates, the best window, and the tile in hand.
class vcf_PrecisionDetector::Scan final : public vcf_Recorder {
 public:
  Scan(const vcf_PrecisionDetector& detector, const eim_SegmLCByteImage& image,
       const ets_IntRect& region)
      : detectorE(detector), imageE(image), regionE(region), candidatesE(detector.candidatesE) {
    candidatesE.size(0);
    // Each call starts from a fresh best window: one kept from an earlier picture would come
    // back as this picture's best when no window of it is examined.
    bestE.actE = kNoWindow;
  }

  void run();
  const vde_DetInfo& best() const { return bestE; }

  void record(const vcf_Patch& patch, const vcf_Opinion& opinion, const vcf_Specs& specs,
              int32_t index) override {
    if (opinion.statusE == vcf_kRejected && !(opinion.confidenceE > bestE.actE)) return;
    const ets_Float3DVec uls(originE.x + patch.xE * originE.z, originE.y + patch.yE * originE.z,
                             originE.z);
    const vde_DetInfo info(uls, opinion.confidenceE, specs.tiltE, specs.panE, specs.rollE, index,
                           1);
    if (opinion.statusE != vcf_kRejected) candidatesE.append(info);
    if (info.actE > bestE.actE) bestE = info;
  }

 private:
  bool full() const { return maxCandidatesE >= 0 && candidatesE.size() >= maxCandidatesE; }
  void halveWhileLarge();
  void scanScale();
  void scanTile(int32_t tx, int32_t ty, int32_t nx, int32_t ny, const ets_IntRect& extended);
  void excludedOfTile(const ets_IntRect& tile);
  void rowIntervals(int32_t y, std::vector<Interval>& intervals) const;
  void scanWindows(int32_t tileWidth, int32_t tileHeight);

  const vcf_PrecisionDetector& detectorE;
  const eim_SegmLCByteImage& imageE;
  ets_IntRect regionE;
  vde_DetInfoArr& candidatesE;
  vde_DetInfo bestE;
  int64_t maxCandidatesE = -1;

  // The picture being read: the input, or the input halved `halvingsE` times over the region.
  const eim_SegmLCByteImage* sourceE = nullptr;
  ets_IntRect sectionE;  // of the source that the next halving reads
  ets_Int2DVec offsetE;  // where the source's pixel (0, 0) lies in the input
  int32_t halvingsE = 0;

  float scaleE = 0;
  int32_t colorFormatE = 0;
  int32_t stepE = 0;
  ets_Float3DVec originE;                  // of the tile: its pixel (u, v) at (x + u z, y + v z)
  std::vector<ets_IntRect> tileExcludedE;  // in tile pixels
};

void vcf_PrecisionDetector::Scan::run() {
  const vcf_PrecisionDetector& d = detectorE;
  const int32_t pw = d.patchWidth(), ph = d.patchHeight();
  if (d.maxObjectsE >= 0) {
    maxCandidatesE = base::SaturatingCast<int64_t>(
        std::nearbyint(double{d.detectionsPerObjectE} * d.maxObjectsE));
  }
  if (d.mainChannelsE.activeCount() == 0) throw ert_Error("%s:\nno active channels", kProcess);
  colorFormatE = d.mainChannelsE.active(0).specs().colorFormatE;
  const vcf_ChannelArr& stepChannels =
      d.preChannelsE.featureCount() > 0 ? d.preChannelsE : d.mainChannelsE;
  stepE = stepChannels.feature(0).step();

  sourceE = &imageE;
  sectionE = regionE;
  offsetE = ets_Int2DVec(0, 0);
  halvingsE = 0;

  // The largest scale at which a window, less its border, still fits the region. The window less
  // its border is taken in 64 bits: a window near the end of int32 would wrap it.
  const auto span = [](int32_t side, int32_t border) {
    return static_cast<float>(std::max(int64_t{side} - 2 * int64_t{border} + 1, int64_t{side / 2}));
  };
  float limit = std::min(float(regionE.width()) / span(pw, d.borderWidthE),
                         float(regionE.height()) / span(ph, d.borderHeightE));
  if (d.maxScaleE >= 0) limit = std::min(limit, d.maxScaleE);
  // Equal smallest and largest scales are scanned at that one scale. Scanning only scales below
  // the largest would scan none, and so find no face at all, wherever a range of one face size is
  // asked for: the detector modules turn a reversed range into such a one, as does a range whose
  // scales both fall to the smallest, and the other detectors always scan the first scale.
  const bool singleScale = d.maxScaleE == d.minScaleE;
  if (singleScale) limit = std::nextafter(limit, std::numeric_limits<float>::max());

  if (!singleScale && d.minScaleE < limit && !(d.scaleStepE > 1)) {
    throw ert_Error("%s:\nscale step %f does not advance the scan", kProcess, d.scaleStepE);
  }
  for (scaleE = d.minScaleE; scaleE < limit && !full(); scaleE *= d.scaleStepE) {
    halveWhileLarge();
    scanScale();
    if (singleScale) break;
  }
}

// The halving also stops at a section narrower or lower than two pixels, which would halve to
// nothing, and after 30 halvings: a downscale exponent far below the scales (the reader takes
// down to -64) would otherwise halve the picture away and keep halving an empty one.
void vcf_PrecisionDetector::Scan::halveWhileLarge() {
  while (double{scaleE} > std::ldexp(1.0, detectorE.downscaleExpE + halvingsE) &&
         sectionE.width() >= 2 && sectionE.height() >= 2 && halvingsE < 30) {
    eim_SegmLCByteImage& halved = detectorE.halvedE[halvingsE % 2];
    vcf_halve(*sourceE, sectionE, halved);
    sourceE = &halved;
    sectionE = ets_IntRect(0, 0, halved.width(), halved.height());
    offsetE = ets_Int2DVec(regionE.x1(), regionE.y1());
    ++halvingsE;
  }
}

void vcf_PrecisionDetector::Scan::scanScale() {
  const vcf_PrecisionDetector& d = detectorE;
  const int32_t borderX = roundToInt(d.borderWidthE * scaleE);
  const int32_t borderY = roundToInt(d.borderHeightE * scaleE);
  const ets_IntRect extended(regionE.x1() - borderX, regionE.y1() - borderY, regionE.x2() + borderX,
                             regionE.y2() + borderY);
  const float tileSide = d.splitSizeE * scaleE;
  const int32_t nx = roundToInt(std::ceil(float(extended.width()) / tileSide));
  const int32_t ny = roundToInt(std::ceil(float(extended.height()) / tileSide));
  for (int32_t ty = 0; ty < ny && !full(); ++ty) {
    for (int32_t tx = 0; tx < nx && !full(); ++tx) scanTile(tx, ty, nx, ny, extended);
  }
}

// Tiles share the extended area evenly and overlap their neighbours by one window.
void vcf_PrecisionDetector::Scan::scanTile(int32_t tx, int32_t ty, int32_t nx, int32_t ny,
                                           const ets_IntRect& extended) {
  const vcf_PrecisionDetector& d = detectorE;
  const int32_t pw = d.patchWidth(), ph = d.patchHeight();
  const auto span = [](int32_t start, int32_t length, int32_t parts, int32_t part) {
    const int32_t share = length / parts, rest = length % parts;
    const int32_t begin = start + part * share + std::min(part, rest);
    return std::pair(begin, begin + share + (part < rest ? 1 : 0));
  };
  auto [x1, x2] = span(extended.x1(), extended.width(), nx, tx);
  auto [y1, y2] = span(extended.y1(), extended.height(), ny, ty);
  const int32_t marginX = roundToInt(std::ceil(pw * scaleE * 0.5));
  const int32_t marginY = roundToInt(std::ceil(ph * scaleE * 0.5));
  if (tx > 0) x1 -= marginX;
  if (tx < nx - 1) x2 += marginX;
  if (ty > 0) y1 -= marginY;
  if (ty < ny - 1) y2 += marginY;
  const ets_IntRect tile(x1, y1, x2, y2);

  vcf_Image3C& image = d.tileE;
  originE =
      image.create(*sourceE, halvingsE, offsetE, tile, scaleE, colorFormatE, d.borderSofteningE);
  excludedOfTile(tile);
  image.integrate(d.integralsE);
  if (int64_t{std::max(image.widthE - pw, 0)} * std::max(image.heightE - ph, 0) == 0) return;
  scanWindows(image.widthE, image.heightE);
}

// Regions in tile pixels, widened by one window up and left so that a window's corner inside the
// widened region means the window overlaps the region.
void vcf_PrecisionDetector::Scan::excludedOfTile(const ets_IntRect& tile) {
  const vcf_PrecisionDetector& d = detectorE;
  tileExcludedE.clear();
  const float inv = originE.z > 0 ? 1 / originE.z : 0;
  for (const ets_IntRect& region : d.excludedE) {
    if (region.intersection(tile).area() <= 0) continue;
    tileExcludedE.emplace_back(roundToInt((region.x1() - originE.x) * inv - d.patchWidth()),
                               roundToInt((region.y1() - originE.y) * inv - d.patchHeight()),
                               roundToInt((region.x2() - originE.x) * inv),
                               roundToInt((region.y2() - originE.y) * inv));
  }
}

void vcf_PrecisionDetector::Scan::rowIntervals(int32_t y, std::vector<Interval>& intervals) const {
  intervals.clear();
  for (const ets_IntRect& region : tileExcludedE) {
    if (region.y1() <= y && y < region.y2()) intervals.push_back({region.x1(), region.x2()});
  }
}

void vcf_PrecisionDetector::Scan::scanWindows(int32_t tileWidth, int32_t tileHeight) {
  const vcf_PrecisionDetector& d = detectorE;
  const int32_t pw = d.patchWidth(), ph = d.patchHeight();
  const int32_t half = stepE / 2;
  const int32_t xFirst = half, xLast = tileWidth - pw - half;
  const int32_t yFirst = half, yLast = tileHeight - ph - half;
  if (xFirst > xLast || yFirst > yLast) return;
  // A model whose features allow a translation below half a pixel has a window step of 0, which
  // would visit the first window of a row for ever; one window needs no step.
  if (stepE <= 0 && (xLast > xFirst || yLast > yFirst)) {
    throw ert_Error("%s:\nwindow step %i does not advance the scan", kProcess, stepE);
  }
  const int32_t step = std::max(stepE, 1);
  const vcf_Integrals& integrals = d.integralsE;
  vcf_Patch window, neighbour;
  const bool screened = d.preChannelsE.featureCount() > 0;
  std::vector<Interval> excluded;
  for (int32_t y = yFirst; y <= yLast; y += step) {
    if (screened) rowIntervals(y, excluded);
    for (int32_t x = xFirst; x <= xLast; x += step) {
      window.place(integrals, tileWidth, tileHeight, pw, ph, x, y);
      if (!screened) {
        d.mainChannelsE.evaluateAll(window, *this);
        continue;
      }
      const bool skipped = std::any_of(excluded.begin(), excluded.end(), [x](const Interval& i) {
        return i.begin <= x && x < i.end;
      });
      if (skipped || d.preChannelsE.screen(window, d.minVarianceE) == 0) continue;
      d.mainChannelsE.selectCompatible(d.preChannelsE);
      for (int32_t ny = y - half; ny <= y + half; ++ny) {
        for (int32_t nx = x - half; nx <= x + half; ++nx) {
          neighbour.place(integrals, tileWidth, tileHeight, pw, ph, nx, ny);
          d.mainChannelsE.evaluateSelected(neighbour, *this);
        }
      }
    }
  }
}

EBS_DEFINE_CLASS(vcf_PrecisionDetector);

void vcf_PrecisionDetector::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("patch size =                  ", &Self::patchSizeE);
  s.field("min distance =                ", &Self::minDistanceE);
  s.field("max distance =                ", &Self::maxDistanceE);
  s.field("min roll =                    ", &Self::minRollE);
  s.field("max roll =                    ", &Self::maxRollE);
  s.field("internal sensitivity =        ", &Self::internalSensitivityE);
  s.field("external sensitivity =        ", &Self::externalSensitivityE);
  s.field("min variance =                ", &Self::minVarianceE);
  s.field("scale step =                  ", &Self::scaleStepE);
  s.field("border width =                ", &Self::borderWidthE);
  s.field("border height =               ", &Self::borderHeightE);
  s.field("split size =                  ", &Self::splitSizeE);
  s.field("downscale exp =               ", &Self::downscaleExpE);
  s.field("border softening =            ", &Self::borderSofteningE);
  s.field("overlap thr =                 ", &Self::overlapThrE);
  s.field("outlier roll dev =            ", &Self::outlierRollDevE);
  s.field("outlier log scale dev =       ", &Self::outlierLogScaleDevE);
  s.field("outlier center dev =          ", &Self::outlierCenterDevE);
  s.field("ref graph =                   ", &Self::refGraphE);
  s.field("ref distance =                ", &Self::refDistanceE);
  s.field("pre channels =                ", &Self::preChannelsE);
  s.field("main channels =               ", &Self::mainChannelsE);
  s.field("pan map =                     ", &Self::panMapE);
  s.field("tilt map =                    ", &Self::tiltMapE);
  s.field("max objects =                 ", &Self::maxObjectsE).since(101);
  s.field("detections per object =       ", &Self::detectionsPerObjectE).since(101);
  s.afterRead([](Self& self) {
    const char* read = "esm_InStream& vcf_PrecisionDetector::read( esm_InStream& inA )";
    if (self.refGraphE && !self.refGraphE.as<egp_SpatialGraph>()) {
      throw ert_Error("%s:\nref graph must be an egp_SpatialGraph", read);
    }
    for (const ebs_ObjectRef* map : {&self.panMapE, &self.tiltMapE}) {
      if (*map && !map->as<vcf_AngleMap>()) {
        throw ert_Error("%s:\nangle maps must be vcf_AngleMap objects", read);
      }
    }
    // Tiles of no width would come in a count without bound (the extent over a zero side).
    if (self.splitSizeE < 1) throw ert_Error("%s:\nsplit size must be positive", read);
    // Beyond these the scan's pixel arithmetic would leave 32 bits.
    if (!bordersFit(self)) throw ert_Error("%s:\nborder out of range", read);
    if (std::abs(int64_t{self.downscaleExpE}) > kMaxDownscaleExp) {
      throw ert_Error("%s:\ndownscale exp out of range", read);
    }
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
}

const egp_SpatialGraph& vcf_PrecisionDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

void vcf_PrecisionDetector::init() const {
  if (!initializedE) {
    initializedE = true;
    const float low = minDistanceE / refDistanceE, high = maxDistanceE / refDistanceE;
    minScaleE = std::max(std::min(low, high), kSmallestScale);
    maxScaleE = std::max(high, kSmallestScale);
    rollStartE = minRollE;
    rollRangeE = std::max(maxRollE - minRollE, 0.0f);
    // Summed and negated in 64 bits: two stored sensitivities near the int32 limits would
    // overflow.
    const int64_t sensitivity = int64_t{internalSensitivityE} + externalSensitivityE;
    minHitsE =
        sensitivity < 0 ? static_cast<int32_t>(std::min<int64_t>(1 - sensitivity, INT32_MAX)) : 1;
    const auto reduction = static_cast<int32_t>(std::clamp<int64_t>(sensitivity, 0, INT32_MAX));
    try {
      preChannelsE.init(rollStartE, rollRangeE, patchWidth(), patchHeight());
      mainChannelsE.init(rollStartE, rollRangeE, patchWidth(), patchHeight());
    } catch (const ert_Error&) {
      // Prepared anew by the next call, which refuses the model again rather than scanning with
      // the channels taken so far.
      initializedE = false;
      throw;
    }
    mainChannelsE.reduceStages(reduction);
  }
  // The refusals below hold on every call, not only when preparing: the window, the split size
  // and the border are fields that a caller may set after a first call, and the scan reads them
  // afresh each time. Windows smaller than the features read would read past the tile's integral
  // images, and a split size or border beyond these would leave the scan without end or beyond
  // 32 bits. Each refusal also has the next call prepare anew, with the settings mended by then.
  const auto refuse = [this](const char* what) {
    initializedE = false;
    throw ert_Error("%s:\n%s", kInit, what);
  };
  for (const vcf_ChannelArr* channels : {&preChannelsE, &mainChannelsE}) {
    if (channels->featureCount() > 0 &&
        (channels->patchWidth() != patchWidth() || channels->patchHeight() != patchHeight())) {
      refuse("patch size mismatch");
    }
  }
  // The pre channels screen each window by its variance, from its square sum in 32 bits, which
  // wraps over a larger window.
  if (preChannelsE.featureCount() > 0 && !vcf_boxFits(patchWidth(), patchHeight())) {
    refuse("patch size too large for screening");
  }
  // The same refusals as on reading, for a split size or border set by assignment.
  if (splitSizeE < 1) refuse("split size must be positive");
  if (!bordersFit(*this)) refuse("border out of range");
}

int32_t vcf_PrecisionDetector::process(const eim_Image& image, const ets_IntRect& regionA,
                                       vde_DetInfoArr& detections) const {
  init();
  const auto* colour = ebs_cast<eim_SegmLCByteImage>(&image);
  if (!colour) {
    throw ert_Error("%s:\nColor image required.\nInput image (%s) must be eim_SegmLCByteImage",
                    kProcess, image.className());
  }
  const ets_IntRect whole(0, 0, image.width(), image.height());
  ets_IntRect region = regionA.intersection(whole);
  if (static_cast<float>(region.area()) == 0) region = whole;

  Scan scan(*this, *colour, region);
  scan.run();

  detections.size(0);
  if (candidatesE.size() > 0) {
    ebs_IntArr indices, groupSizes;
    const int32_t groups =
        candidatesE.group(overlapThrE, patchWidth(), patchHeight(), indices, groupSizes);
    int32_t offset = 0;
    for (int32_t g = 0; g < groups; offset += groupSizes[g], ++g) {
      if (groupSizes[g] < minHitsE) continue;
      vde_DetInfo face = weightedAverage(candidatesE, indices, offset, groupSizes[g]);
      face.actE = vcf_hitConfidence(face.actE);
      if (const auto* map = panMapE.as<vcf_AngleMap>()) face.panE = map->map(face.panE);
      if (const auto* map = tiltMapE.as<vcf_AngleMap>()) face.tiltE = map->map(face.tiltE);
      detections.append(face);
    }
  }
  if (maxObjectsE >= 0) {
    const auto maxOut = base::SaturatingCast<int64_t>(std::nearbyint(double{maxObjectsE}));
    if (detections.size() > maxOut) detections.size(static_cast<int32_t>(maxOut));
  }
  if (detections.size() == 0) {
    vde_DetInfo best = scan.best();
    best.actE = -1;
    detections.append(best);
  }
  return detections.size();
}

vde_DetInfo vcf_PrecisionDetector::weightedAverage(const vde_DetInfoArr& candidates,
                                                   const ebs_IntArr& indices, int32_t offset,
                                                   int32_t count) const {
  return vcf_averageHits(candidates, indices, offset, count, patchWidth(), patchHeight(),
                         {outlierRollDevE, outlierLogScaleDevE, outlierCenterDevE}, kAverage);
}

void vcf_PrecisionDetector::setRange(float minDistance, float maxDistance) {
  if (std::fabs(minDistance - minDistanceE) > kSettingTolerance ||
      std::fabs(maxDistance - maxDistanceE) > kSettingTolerance) {
    minDistanceE = minDistance;
    maxDistanceE = maxDistance;
    initializedE = false;
  }
}

bool vcf_PrecisionDetector::setRollRange(float minRoll, float rollRange) {
  if (std::fabs(minRollE - minRoll) > kSettingTolerance ||
      std::fabs((maxRollE - minRollE) - rollRange) > kSettingTolerance) {
    minRollE = minRoll;
    maxRollE = minRoll + rollRange;
    initializedE = false;
  }
  return true;
}

bool vcf_PrecisionDetector::setSensitivity(float sensitivity) {
  // Saturated: rounding a value beyond the int32 range straight to an integer has no defined
  // result.
  const int32_t value = base::SaturatingCast<int32_t>(std::nearbyint(sensitivity));
  if (value != externalSensitivityE) {
    externalSensitivityE = value;
    initializedE = false;
  }
  return true;
}

bool vcf_PrecisionDetector::setMaxObjects(float maxObjects) {
  if (maxObjects != maxObjectsE) {
    maxObjectsE = maxObjects;
    initializedE = false;
  }
  return true;
}

void vcf_PrecisionDetector::releaseBuffers() {
  tileE.clear();
  integralsE = vcf_Integrals();
  for (eim_SegmLCByteImage& halved : halvedE) halved.clear();
  candidatesE = vde_DetInfoArr();
}

bool vcf_PrecisionDetector::addExcludedRegion(const ets_IntRect& region) {
  excludedE.push_back(region);
  return true;
}

bool vcf_PrecisionDetector::clearExcludedRegions() {
  excludedE.clear();
  return true;
}

bool vcf_PrecisionDetector::createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const {
  vcf_placeGraph(refGraph(), info, patchWidth(), patchHeight(), graph);
  return true;
}

}  // namespace pictor
