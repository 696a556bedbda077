// The multi-pose face detector: the integral-image scan of vpf_SatDetector, with its settings and
// stream form, run channel by channel, a channel being one vpf_PoseFeature of the feature
// collection. Channels whose mirror flag is set are scanned as they are and mirrored. The face
// module drives it: setupFeature, setGraphId and setChannelParameter, then pyramidProcess for
// each channel.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/vpf/sat_scan.h"

namespace pictor {

class vpf_PoseFeature;
class vpf_SatDetector;

class vpf_PyramidSatDetector : public ebs_Object, public vpf_SatScan {
  EBS_CLASS(vpf_PyramidSatDetector, ebs_Object);

 public:
  vpf_PyramidSatDetector() = default;

  int32_t patchWidth() const { return scanPatchWidth(); }
  int32_t patchHeight() const { return scanPatchHeight(); }
  const egp_SpatialGraph& refGraph() const;
  const egp_SpatialGraph& refGraph(int32_t index) const;

  // As vpf_SatDetector's.
  void setRange(float minDistance, float maxDistance);
  bool setRollRange(float minRoll, float rollRange) { return setScanRollRange(minRoll, rollRange); }
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const;

  // Prepares the scan and the channels, once until the next change.
  void init() const;
  void releaseBuffers() override;

  // Builds the channel list once: the features, then mirrored copies of the flagged ones.
  void setupFeature() const;
  int32_t channelCount() const { return channelsE.size(); }
  // Null for a channel that is no vpf_PoseFeature, or for no channel.
  vpf_PoseFeature* poseChannel(int32_t channel) const;

  // The graphs of a pose channel's classifiers, appended; other channels add none.
  void setGraphId(int32_t channel, ebs_ObjectList& graphs);

  // The face sizes (reference distances; a maximum of 0 or less for none) and the hit limit for
  // the next scans of a pose channel; other channels change nothing.
  void setChannelParameter(int32_t channel, float minDistance, float maxDistance);

  // The detections of one pose channel in the image, or in the region of it (all zero: the whole
  // image), merged where one pose overlaps itself.
  int32_t pyramidProcess(int32_t channel, const eim_ByteImage& image, const ets_IntRect& region,
                         vde_DetInfoArr& detections) const;

 private:
  mutable ebs_ObjectArr channelsE;
};

}  // namespace pictor
