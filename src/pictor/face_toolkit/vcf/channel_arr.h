// The feature container that the colour detector holds twice: for its fast pre channels and for
// its pose-specific main channels. It keeps the stored features and, prepared for a roll range,
// the quarter-turned and mirrored copies that cover that range; then it screens windows, selects
// the main features compatible with the accepting pre features, and evaluates them.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/vcf/feature.h"

namespace pictor {

// Receives each evaluated window with the feature's opinion, specs and active index.
class vcf_Recorder {
 public:
  virtual void record(const vcf_Patch& patch, const vcf_Opinion& opinion, const vcf_Specs& specs,
                      int32_t index) = 0;

 protected:
  ~vcf_Recorder() = default;
};

class vcf_ChannelArr : public ebs_Object {
  EBS_CLASS(vcf_ChannelArr, ebs_Object);

 public:
  vcf_ChannelArr() = default;

  // Takes a copy of the feature.
  void append(const vcf_Feature& feature);

  // Makes the active features: each stored feature whose roll interval overlaps the range by more
  // than 0.01 degrees, and so each of its turns by 90, 180 and 270 degrees; for a feature with a
  // pan, its mirror image and that one's turns as well. A range below 1 degree counts as 1.
  // Throws when the features differ in window size, leaving no active feature.
  void init(float rollStart, float rollRange, int32_t patchWidth, int32_t patchHeight) const;

  // Every active feature loses its last n stages.
  void reduceStages(int32_t n) const;

  // The number of active features that accept the window; they become the selection. A window
  // whose luma variance is not above the minimal one gets 0 and leaves the selection as it was.
  int32_t screen(const vcf_Patch& patch, float minVariance) const;

  // The selection becomes the active features whose pose an accepting feature of `pre` covers.
  void selectCompatible(const vcf_ChannelArr& pre) const;

  void evaluateSelected(const vcf_Patch& patch, vcf_Recorder& recorder) const;
  void evaluateAll(const vcf_Patch& patch, vcf_Recorder& recorder) const;

  int32_t featureCount() const { return featureListE.size(); }
  const vcf_Feature& feature(int32_t index) const {
    return featureListE.object<vcf_Feature>(index);
  }
  int32_t activeCount() const { return static_cast<int32_t>(activeE.size()); }
  const vcf_Feature& active(int32_t index) const { return *activeE[index]; }

  // Of the first stored feature; 0 without one.
  int32_t patchWidth() const;
  int32_t patchHeight() const;

  ebs_ObjectList featureListE;  // each a vcf_Feature

 private:
  void addActive(vcf_Feature& feature) const;
  void addTurns(const vcf_Feature& feature, float rollStart, float range) const;
  // The stored features, their turns and mirrors that cover the roll range.
  void takeFeatures(float rollStart, float rollRange) const;
  void evaluate(const vcf_Patch& patch, int32_t index, vcf_Recorder& recorder) const;

  // Rebuilt by init.
  mutable std::vector<ebs_ObjectPtr> derivedE;  // the turned and mirrored copies
  mutable std::vector<vcf_Feature*> activeE;    // into the feature list or derivedE
  mutable std::vector<int32_t> selectionE;
  mutable vcf_Opinion opinionE;
  mutable float invAreaE = 0;
};

}  // namespace pictor
