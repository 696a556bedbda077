// Several features run as one longer cascade: a window goes through the members in order, one
// opinion carrying the activity, confidence and stage counts from member to member, and the first
// member that does not pass ends the chain. Only the first "active size" members take part.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/vcf/feature.h"

namespace pictor {

class vcf_Sequence : public vcf_Feature {
  EBS_CLASS(vcf_Sequence, vcf_Feature);

 public:
  vcf_Sequence() = default;

  // The first member's; 1 and 0 for an empty sequence.
  int32_t step() const override;
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;

  int32_t atoms() const override;
  int32_t stages() const override;
  int32_t activeStages() const override;
  // The last member's; throw for an empty sequence.
  const vcf_Specs& specs() const override;
  void specs(const vcf_Specs& specs) override;

  // Counts stages across the members: the member that holds the last active stage is cut there
  // and the members after it drop out. At most 0 throws.
  void activeStages(int32_t stages) override;
  void resetActiveStages() override;
  void checkIntegrity() const override;

  float activity(const vcf_Patch& patch) const override;
  int32_t evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const override;
  int32_t evaluate(const vcf_Patch& patch) const override;
  int32_t evaluate(const vcf_Patch& patch, float invSigma) const override;
  int32_t evaluate(const vcf_Patch& patch, float invSigma, vcf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  // Appends a copy of the feature.
  void append(const vcf_Feature& feature);

  ebs_ObjectArr arrE;                         // the members, each a vcf_Feature
  static constexpr int32_t kAllMembers = -1;  // as an active size
  int32_t activeSizeE = 0;                    // leading members that take part; kAllMembers all

 private:
  void collectMembers();
  int32_t activeMembers() const;
  template <class Evaluate>
  int32_t chain(vcf_Opinion& opinion, Evaluate evaluate) const;

  std::vector<vcf_Feature*> membersE;  // into arrE
};

}  // namespace pictor
