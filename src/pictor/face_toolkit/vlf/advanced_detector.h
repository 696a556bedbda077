// The advanced detector: a whole-image face detector over grey images whose features stand in two
// channel arrays. Pre channels screen the points of a coarse grid; where some accept, the main
// channels whose pose those cover run on the point's neighbourhood. Without pre channels every
// main channel runs at every grid point. The scan, the grouping of hits and the roll refinement
// are those of vlf/channel_scan.h.
//
// Face sizes are distances between the reference nodes in pixels. The sensitivity is the sum of
// the model's and the application's: above 0 it shortens the main cascades by that many stages,
// below 0 it asks for 1 - sensitivity hits per face. Excluded rectangles (image coordinates) keep
// the screened grid points in them, widened by a window, from being examined. A local detector,
// when set, refines the graph placed on a detection.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vlf/channel_arr.h"
#include "pictor/face_toolkit/vlf/channel_scan.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

class vlf_AdvancedDetector : public vde_Detector {
  EBS_CLASS(vlf_AdvancedDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vlf_AdvancedDetector() = default;

  int32_t patchWidth() const override { return patchSizeE.widthE; }
  int32_t patchHeight() const override { return patchSizeE.heightE; }
  // Throws when the detector has none.
  const egp_SpatialGraph& refGraph() const override;

  // Replaces the detections with the faces found in the region (image coordinates). Throws
  // without main channels, for a grid step below 1, and for the pyramid's setting errors.
  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Changes of 0.1 or less are ignored.
  void setRange(float minDistance, float maxDistance) override;
  bool setRollRange(float rollStart, float rollRange) override;
  bool setSensitivity(float sensitivity) override;
  bool addExcludedRegion(const ets_IntRect& region) override;
  bool clearExcludedRegions() override;

  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override;
  // With a local detector the placed graph is refined by it and the confidence is its answer;
  // otherwise the confidence is the detection's.
  bool createGraph(const vde_DetInfo& info, const eim_Image& image, egp_SpatialGraph& graph,
                   float* confidence) const override;

  // Derives the scale range, roll range and hit limit and builds both arrays, once until a
  // setting changes. On an error the next call builds again.
  void init() const;

  float minScale() const { return minScaleE; }
  float maxScale() const { return maxScaleE; }
  int32_t hitLimit() const { return hitLimitE; }

  vlf_PatchSize patchSizeE;
  float minDistanceE = 15;
  float maxDistanceE = 1e20f;
  float minRollE = -45;
  float maxRollE = 45;
  int32_t internalSensitivityE = 0;
  int32_t externalSensitivityE = -1;
  float minVarianceE = 0;  // pre channels skip windows of no larger grey-value variance
  float scaleStepE = 0;
  int32_t borderWidthE = 0;
  int32_t borderHeightE = 0;  // at most 31
  float borderSofteningE = 0;
  bool useBorderInEffMaxScaleE = false;
  int32_t sectionHeightE = 0;
  float overlapThrE = 0;
  float outlierRollDevE = 0;      // degrees
  float outlierLogScaleDevE = 0;  // of the natural logarithm of the scale
  float outlierCenterDevE = 0;    // window widths
  bool rollRefinementE = true;
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph in window coordinates
  int32_t refId1E = 0;
  int32_t refId2E = 0;
  vlf_ChannelArr preChannelsE;
  vlf_ChannelArr mainChannelsE;
  ebs_ObjectRef panMapE;  // a vlf_AngleMap, or nothing
  ebs_ObjectRef tiltMapE;
  ebs_ObjectRef localDetectorE;  // a vde_LocalDetector, or nothing

 private:
  class Grid;

  std::vector<ets_IntRect> excludedE;  // image coordinates

  mutable bool initializedE = false;
  mutable float minScaleE = 0;
  mutable float maxScaleE = 0;
  mutable float rollStartE = 0;
  mutable float rollRangeE = 0;
  mutable int32_t hitLimitE = 1;
  mutable vlf_ChannelScan scanE{vlf_HitRule::kPassedOrAccepted};
};

}  // namespace pictor
