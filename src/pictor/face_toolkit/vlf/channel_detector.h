// The channel detector: a whole-image face detector over grey images. Its features come in named
// groups; the channel instructions turn each group into channels, one per instruction string (the
// feature itself for "reference;", or a copy configured by the string, such as "roll 90;"), and
// keep those whose roll interval meets the detector's roll range. The last feature of a group
// gives a main channel, the ones before it prescan channels: prescan channel k, run at the points
// of a coarse grid, decides whether main channel k runs on the neighbourhood of that point. The
// scan, the grouping of hits and the roll refinement are those of vlf/channel_scan.h.
//
// Range settings (scales, hit limit, clipped stages) of -1 take the stored defaults; positive
// sensitivity shortens the main cascades, negative sensitivity asks for more hits per face.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vlf/channel_scan.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

class vlf_ChannelDetector : public vde_Detector {
  EBS_CLASS(vlf_ChannelDetector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vlf_ChannelDetector() = default;

  int32_t patchWidth() const override { return patchSizeE.widthE; }
  int32_t patchHeight() const override { return patchSizeE.heightE; }
  // Throws when the detector has none.
  const egp_SpatialGraph& refGraph() const override;

  // Replaces the detections with the faces found in the region (image coordinates). Throws
  // without main channels, for a grid step below 1, and for the pyramid's setting errors.
  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // Face sizes as distances between the reference nodes, in pixels; throws when the reference
  // graph lacks one of them.
  void setRange(float minDistance, float maxDistance) override;
  bool setRollRange(float rollStart, float rollRange) override;
  bool setSensitivity(float sensitivity) override;

  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override;
  using vde_Detector::createGraph;

  // Builds the channels, once until a setting changes. On an error the channels of the last
  // successful build stay, and the next call builds again.
  void init() const;

  int32_t prescanChannelCount() const { return static_cast<int32_t>(prescanE.size()); }
  int32_t mainChannelCount() const { return static_cast<int32_t>(mainE.size()); }
  const vlf_Feature& mainChannel(int32_t k) const { return vlf_channelFeature(mainE[k]); }
  int32_t hitLimit() const { return effHitLimitE; }

  vlf_PatchSize patchSizeE;
  float minDefaultScaleE = 1;
  float maxDefaultScaleE = -1;  // negative: as large as the image allows
  int32_t defaultHitLimitE = 1;
  int32_t defaultClippedStagesE = 0;
  float minVarianceE = 0;  // prescan channels skip windows of no larger grey-value variance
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
  // Each an ebs_ObjectList: an ebs_StringObj with the group's name, then its features.
  ebs_ObjectList featureListE;
  // Each an ebs_StringListObj: a group's name, then one or more instruction strings.
  ebs_ObjectList channelInstructionsE;
  ebs_ObjectRef panMapE;  // a vlf_AngleMap, or nothing
  ebs_ObjectRef tiltMapE;

  // Range settings; -1 for the defaults above.
  float minScaleE = -1;
  float maxScaleE = -1;
  int32_t hitLimitE = -1;
  int32_t clippedStagesE = -1;

 private:
  class Grid;

  void writeFeatureList(esm_OutStream& out) const;
  void readFeatureList(esm_InStream& in);
  void writeInstructions(esm_OutStream& out) const;
  void readInstructions(esm_InStream& in);

  float rollStartE = 0;
  float rollRangeE = 0;

  mutable bool initializedE = false;
  mutable float effMinScaleE = 1;
  mutable float effMaxScaleE = -1;
  mutable int32_t effHitLimitE = 1;
  mutable std::vector<ebs_ObjectPtr> prescanE;  // each a vlf_Feature
  mutable std::vector<ebs_ObjectPtr> mainE;
  mutable std::vector<int32_t> prescanResultsE;
  mutable vlf_ChannelScan scanE{vlf_HitRule::kPassedAllStages};
  mutable vlf_Opinion opinionE;
};

}  // namespace pictor
