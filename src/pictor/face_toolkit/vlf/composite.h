// Features built of features, usable wherever one feature is.
//
// A sequence runs its features in order on one opinion, so that the running activity and the
// rejection thresholds continue from one into the next; the first that does not pass ends it.
// A branch adds one feature's activity to the opinion and hands the window to its positive
// successor when the activity reaches the threshold, else to its negative one; along a tree of
// branches the activities of the path add up, and a cascade at the leaf continues from them.
// A tree holds the root of such branches with the pose specification of the whole.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

class vlf_Sequence : public vlf_Feature {
  EBS_CLASS(vlf_Sequence, vlf_Feature);

 public:
  vlf_Sequence() = default;

  // The first feature's; 1 and 0 for an empty sequence.
  int32_t transRange() const override;
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;

  int32_t atoms() const override;
  int32_t stages() const override;
  // Over the first "active size" features.
  int32_t activeStages() const override;
  // The last feature's, respectively every feature's; an empty sequence throws.
  const vlf_Specs& specs() const override;
  void specs(const vlf_Specs& specs) override;

  // Counts stages across the features: the feature that holds the last active stage is cut
  // there, and active size ends with it. At most 0 throws.
  void activeStages(int32_t stages) override;
  void resetActiveStages() override;
  void checkIntegrity() const override;

  float activity(const vlf_Patch& patch) const override;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;
  int32_t process(const vlf_Patch& patch) const override;
  int32_t process(const vlf_Patch& patch, float norm) const override;
  int32_t process(const vlf_Patch& patch, float norm, vlf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  // Appends a copy of the feature.
  void append(const vlf_Feature& feature);
  int32_t size() const { return arrE.size(); }
  vlf_Feature& at(int32_t position) { return *arrE[position].as<vlf_Feature>(); }
  const vlf_Feature& at(int32_t position) const { return *arrE[position].as<vlf_Feature>(); }

  ebs_ObjectArr arrE;       // each a vlf_Feature, in evaluation order
  int32_t activeSizeE = 0;  // leading features that hold active stages; -1 all
};

class vlf_Branch : public vlf_Feature {
  EBS_CLASS(vlf_Branch, vlf_Feature);

 public:
  vlf_Branch() = default;

  // The deciding feature's.
  const vlf_Specs& specs() const override;
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;

  // The opinion's activity after this branch and the path below it, from a fresh opinion.
  float activity(const vlf_Patch& patch) const override;
  using vlf_Feature::process;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;

  // Turns or mirrors the deciding feature and both successors.
  void roll(float angle) override;
  void mirror(float angle) override;

  ebs_ObjectRef evalE;  // the deciding vlf_Feature
  float thrE = 0;
  ebs_ObjectRef posE;  // taken when the activity reaches thr
  ebs_ObjectRef negE;  // taken below it
};

class vlf_Tree : public vlf_Feature {
  EBS_CLASS(vlf_Tree, vlf_Feature);

 public:
  vlf_Tree() = default;

  // Its own specs; the root's window; -1 active stages, as the path decides them.
  const vlf_Specs& specs() const override { return specsE; }
  void specs(const vlf_Specs& specs) override { specsE = specs; }
  int32_t activeStages() const override { return -1; }
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;

  // The root's evaluation; a tree without root accepts with activity 0.
  float activity(const vlf_Patch& patch) const override;
  using vlf_Feature::process;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;
  int32_t process(const vlf_Patch& patch) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  ebs_ObjectRef rootE;  // a vlf_Feature, usually a vlf_Branch
  vlf_Specs specsE;
};

}  // namespace pictor
