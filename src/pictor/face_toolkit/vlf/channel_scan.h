// What the two channel detectors of the grey library share: one detection of a region, from the
// raw hits of their channels over the scale pyramid to the detections they report.
//
// A detection scans a copy of the region over the scales of a vlf_ScanPyramid, visiting a coarse
// grid of window positions at every scale; the detector decides what happens at a grid point and
// reports every evaluated window here. Windows that pass their cascade are raw hits (the advanced
// detector also counts those that a cascade accepts early; the channel detector only those that
// ran every active stage); the window with the highest confidence is remembered as the best
// candidate, accepted or not. At the end the hits are grouped by overlap, each large enough group
// is averaged into one detection, its roll may be refined by evaluating the winning channel on
// turned copies of the window, and its activity becomes a confidence in (-1, 1). Without any
// detection the best candidate is reported with confidence -1, at its place in the region (not
// moved into image coordinates as the detections are).
#pragma once

#include <cstdint>
#include <functional>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vcf/hit_groups.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/maps.h"
#include "pictor/face_toolkit/vlf/scan_pyramid.h"

namespace pictor {

class egp_SpatialGraph;

// Receives each evaluated window with the channel's opinion, its specs and its index.
class vlf_HitRecorder {
 public:
  virtual void record(const vlf_Patch& window, const vlf_Opinion& opinion, const vlf_Specs& specs,
                      int32_t channel) = 0;

 protected:
  ~vlf_HitRecorder() = default;
};

// How the raw hits of a detection become its detections.
struct vlf_HitGrouping {
  float overlapThr = 0;  // share of the smaller window that joins two hits
  int32_t hitLimit = 1;  // hits that a group needs
  vcf_OutlierLimits outliers;
  bool rollRefinement = true;
  const vlf_AngleMap* panMap = nullptr;  // or none
  const vlf_AngleMap* tiltMap = nullptr;
};

// The feature that a channel list holds; the list admits nothing else.
inline vlf_Feature& vlf_channelFeature(const ebs_ObjectPtr& channel) {
  return static_cast<vlf_Feature&>(*channel);
}

// The x-y distance between the first nodes of the two ids; -1 when one is missing.
float vlf_refDistance(const egp_SpatialGraph& graph, int32_t id1, int32_t id2);

// Degrees by which the roll interval of the specs overlaps [start, start + range]; negative when
// they lie apart. Both starts are brought into [-180, 180] first.
float vlf_rollOverlap(const vlf_Specs& specs, float rollStart, float rollRange);

// The window's grey-value variance from its integral images; `invArea` is 1 / (W H).
float vlf_windowVariance(const vlf_Patch& window, float invArea);

// The scan and grouping settings of a channel detector, which both detector classes store under the
// same names, for the scale range that the detector derived.
template <class Detector>
vlf_ScanParams vlf_scanParamsOf(const Detector& detector, float minScale, float maxScale) {
  vlf_ScanParams params;
  params.windowWidth = detector.patchWidth();
  params.windowHeight = detector.patchHeight();
  params.scaleStep = detector.scaleStepE;
  params.borderWidth = detector.borderWidthE;
  params.borderHeight = detector.borderHeightE;
  params.borderSoftening = detector.borderSofteningE;
  params.useBorderInEffMaxScale = detector.useBorderInEffMaxScaleE;
  params.sectionHeight = detector.sectionHeightE;
  params.minScale = minScale;
  params.maxScale = maxScale;
  return params;
}

template <class Detector>
vlf_HitGrouping vlf_hitGroupingOf(const Detector& detector, int32_t hitLimit) {
  vlf_HitGrouping grouping;
  grouping.overlapThr = detector.overlapThrE;
  grouping.hitLimit = hitLimit;
  grouping.outliers = {detector.outlierRollDevE, detector.outlierLogScaleDevE,
                       detector.outlierCenterDevE};
  grouping.rollRefinement = detector.rollRefinementE;
  grouping.panMap = detector.panMapE.template as<vlf_AngleMap>();
  grouping.tiltMap = detector.tiltMapE.template as<vlf_AngleMap>();
  return grouping;
}

// Which windows become raw hits.
enum class vlf_HitRule {
  kPassedAllStages,   // status 0 only
  kPassedOrAccepted,  // status 0, or 1 for a cascade that accepted early
};

class vlf_ChannelScan final : public vlf_HitRecorder {
 public:
  explicit vlf_ChannelScan(vlf_HitRule rule) : ruleE(rule) {}

  // Starts a detection of the region of the image: its corners clamped to the image, and the
  // whole image when it has no pixels. Earlier hits are forgotten. The image must outlive finish.
  void begin(const eim_ByteImage& image, const ets_IntRect& region);

  const ets_IntRect& region() const { return regionE; }

  // Every scale of the pyramid over the region whose work image is larger than the window, and
  // on it the grid of window corners (x, y) = (v + i step, v + j step), v = step / 2, whose
  // (2v + 1) x (2v + 1) neighbourhood lies inside the work image. The grid calls
  // grid.startScale(scale), grid.startRow(y) with rows [y - v, y + v + H) integrated, and
  // grid.visit(x, y). Throws under `signature` for a step below 1, and the pyramid's errors.
  template <class Grid>
  void scan(const vlf_ScanParams& params, int32_t step, const char* owner, const char* signature,
            Grid& grid);

  // The window with upper left corner (x, y) of the current work image.
  vlf_Patch window(int32_t x, int32_t y) const { return pyramidE.window(x, y); }

  // A window that the rule admits is a raw hit; any window with a higher confidence than the best
  // so far is the best candidate, a hit or not.
  void record(const vlf_Patch& window, const vlf_Opinion& opinion, const vlf_Specs& specs,
              int32_t channel) override;

  // Replaces the detections with those of the raw hits, in image coordinates, and returns their
  // number (at least 1). Without one, the single entry is the best candidate in the coordinates of
  // the region, with confidence -1. `channel(gdx)` is the channel that a detection's roll is
  // refined with.
  int32_t finish(const vlf_HitGrouping& grouping,
                 const std::function<const vlf_Feature&(int32_t)>& channel,
                 const char* averageSignature, vde_DetInfoArr& detections);

  const vde_DetInfoArr& hits() const { return hitsE; }

 private:
  void refineRoll(vde_DetInfo& detection, const vlf_Feature& channel);

  vlf_HitRule ruleE;
  const eim_ByteImage* imageE = nullptr;
  ets_IntRect regionE;
  eim_ByteImage baseE;
  vlf_ScanPyramid pyramidE;
  int32_t windowWidthE = 0;
  int32_t windowHeightE = 0;
  int32_t borderWidthE = 0;
  int32_t borderHeightE = 0;
  vde_DetInfoArr hitsE;
  vde_DetInfo bestE;
  bool evaluatedE = false;

  // The roll refinement's window and its integral images.
  eim_ByteImage turnedE;
  ebs_IntArr turnedSumE;
  ebs_IntArr turnedSquaresE;
  ebs_ByteArr warpBufferE;
};

template <class Grid>
void vlf_ChannelScan::scan(const vlf_ScanParams& params, int32_t step, const char* owner,
                           const char* signature, Grid& grid) {
  if (step < 1) throw ert_Error("%s:\ngrid step %i does not advance the scan", signature, step);
  windowWidthE = params.windowWidth;
  windowHeightE = params.windowHeight;
  borderWidthE = params.borderWidth;
  borderHeightE = params.borderHeight;
  const int32_t v = step / 2;
  pyramidE.start(baseE, params, owner);
  do {
    const eim_ByteImage& work = pyramidE.workImage();
    if (!(work.width() - windowWidthE > 0 && work.height() - windowHeightE > 0)) continue;
    grid.startScale(pyramidE.scale());
    for (int32_t y = v; y <= work.height() - v - windowHeightE; y += step) {
      pyramidE.requestRows(y - v, 2 * v + windowHeightE);
      grid.startRow(y);
      for (int32_t x = v; x <= work.width() - v - windowWidthE; x += step) grid.visit(x, y);
    }
  } while (pyramidE.nextScale());
}

}  // namespace pictor
