// A channel array: the features of one stage of the advanced detector, turned into the channels
// that cover a roll range. Each listed feature whose roll interval meets the range is a channel,
// and so is each of its quarter turns that meets it; a feature trained for a pan also gives its
// mirror image and that one's turns. At a window the array either screens (prescan: which channels
// accept it) or evaluates channels and reports their opinions to a recorder.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/vlf/channel_scan.h"

namespace pictor {

class vlf_ChannelArr : public ebs_Object {
  EBS_CLASS(vlf_ChannelArr, ebs_Object);

 public:
  vlf_ChannelArr() = default;

  // Builds the channels for [rollStart, rollStart + rollRange] (a range below 1 degree counts as
  // 1) and windows of the given size. Throws when the listed features differ in window size;
  // the channels of the last build then stay.
  void init(float rollStart, float rollRange, int32_t patchWidth, int32_t patchHeight) const;

  // Every channel keeps all but its last n stages.
  void clipStages(int32_t n) const;

  // The number of channels that accept the window, which become the selection. A window whose
  // grey-value variance is not above the minimal one gets 0 and leaves the selection as it was.
  int32_t prescan(const vlf_Patch& window, float minVariance) const;

  // The selection becomes the channels whose pose lies within the tolerances (widened by 0.1
  // degrees) of a channel that the other array selected.
  void select(const vlf_ChannelArr& pre) const;

  // Run the selected, or all, channels on the window and report each opinion with the channel's
  // index.
  void evaluateSelected(const vlf_Patch& window, vlf_HitRecorder& recorder) const;
  void evaluateAll(const vlf_Patch& window, vlf_HitRecorder& recorder) const;

  int32_t activeCount() const { return static_cast<int32_t>(activeE.size()); }
  const vlf_Feature& active(int32_t k) const { return vlf_channelFeature(activeE[k]); }

  // Of the first listed feature; 0 without one.
  int32_t patchWidth() const;
  int32_t patchHeight() const;

  ebs_ObjectList featureListE;  // each a vlf_Feature

 private:
  void evaluate(const vlf_Patch& window, int32_t k, vlf_HitRecorder& recorder) const;

  // The listed features and the turned and mirrored copies that cover the roll range.
  mutable std::vector<ebs_ObjectPtr> activeE;
  mutable std::vector<int32_t> selectionE;
  mutable float invAreaE = 0;
  mutable vlf_Opinion opinionE;
};

}  // namespace pictor
