#include "pictor/face_toolkit/vcf/sequence.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vcf_Sequence);

void vcf_Sequence::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("arr = ", &Self::arrE);
  s.field("active size = ", &Self::activeSizeE);
  // Members are called as features: an element of another class, or none, would be called
  // through a wrong or empty pointer.
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.arrE.size(); ++i) {
      if (!self.arrE[i] || !self.arrE[i].as<vcf_Feature>()) {
        throw ert_Error("%s:\nelement %i is no vcf_Feature",
                        "esm_InStream& vcf_Sequence::read( esm_InStream& inA )", i);
      }
    }
  });
  s.afterChange([](Self& self) { self.collectMembers(); });
}

void vcf_Sequence::collectMembers() {
  membersE.clear();
  for (int32_t i = 0; i < arrE.size(); ++i) membersE.push_back(arrE[i].as<vcf_Feature>());
}

void vcf_Sequence::append(const vcf_Feature& feature) {
  arrE.append(ebs_ObjectRef(feature));
  collectMembers();
}

// An active size of -1 stands for all members, here as in the count of active stages: were
// evaluation to run none of them, a sequence that reports all its stages active would reject
// every window. Any other active size below 1 leaves every member out of both.
int32_t vcf_Sequence::activeMembers() const {
  const auto count = static_cast<int32_t>(membersE.size());
  if (activeSizeE == kAllMembers) return count;
  return std::clamp(activeSizeE, 0, count);
}

int32_t vcf_Sequence::step() const { return membersE.empty() ? 1 : membersE[0]->step(); }

int32_t vcf_Sequence::patchWidth() const {
  return membersE.empty() ? 0 : membersE[0]->patchWidth();
}

int32_t vcf_Sequence::patchHeight() const {
  return membersE.empty() ? 0 : membersE[0]->patchHeight();
}

int32_t vcf_Sequence::atoms() const {
  int32_t count = 0;
  for (const vcf_Feature* member : membersE) count += member->atoms();
  return count;
}

int32_t vcf_Sequence::stages() const {
  int32_t count = 0;
  for (const vcf_Feature* member : membersE) count += member->stages();
  return count;
}

int32_t vcf_Sequence::activeStages() const {
  int32_t count = 0;
  for (int32_t i = 0; i < activeMembers(); ++i) count += membersE[i]->activeStages();
  return count;
}

const vcf_Specs& vcf_Sequence::specs() const {
  if (membersE.empty()) {
    throw ert_Error("%s:\nsequence is empty", "const vcf_Specs& vcf_Sequence::specs() const");
  }
  return membersE.back()->specs();
}

void vcf_Sequence::specs(const vcf_Specs& specs) {
  if (membersE.empty()) {
    throw ert_Error("%s:\nsequence is empty",
                    "void vcf_Sequence::specs( const vcf_Specs& specsA )");
  }
  for (vcf_Feature* member : membersE) member->specs(specs);
}

void vcf_Sequence::activeStages(int32_t stagesA) {
  if (stagesA <= 0) {
    throw ert_Error("%s:\nstagesA <= 0", "void vcf_Sequence::activeStages( int32 stagesA )");
  }
  activeSizeE = 0;
  int32_t total = 0;
  for (vcf_Feature* member : membersE) {
    const int32_t before = total;
    total += member->stages();
    ++activeSizeE;
    if (stagesA < total) {
      member->activeStages(stagesA - before);
      return;
    }
    member->resetActiveStages();
    if (stagesA == total) return;
  }
}

void vcf_Sequence::resetActiveStages() {
  for (vcf_Feature* member : membersE) member->resetActiveStages();
  activeSizeE = static_cast<int32_t>(membersE.size());
}

void vcf_Sequence::checkIntegrity() const {
  for (const vcf_Feature* member : membersE) member->checkIntegrity();
}

float vcf_Sequence::activity(const vcf_Patch& patch) const {
  float sum = 0;
  for (int32_t i = 0; i < activeMembers(); ++i) sum += membersE[i]->activity(patch);
  return sum;
}

template <class Evaluate>
int32_t vcf_Sequence::chain(vcf_Opinion& opinion, Evaluate evaluate) const {
  for (int32_t i = 0; i < activeMembers(); ++i) {
    if (evaluate(*membersE[i]) != vcf_kPassed) break;
  }
  return opinion.statusE;
}

int32_t vcf_Sequence::evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const {
  return chain(opinion, [&](const vcf_Feature& member) { return member.evaluate(patch, opinion); });
}

// The evaluations without an opinion of their own run on a local one, set as a scratch member
// would be: the status is the same, and the const sequence keeps no state between calls.
int32_t vcf_Sequence::evaluate(const vcf_Patch& patch) const {
  vcf_Opinion opinion;
  opinion.reset(vcf_kRejected);
  return evaluate(patch, opinion);
}

int32_t vcf_Sequence::evaluate(const vcf_Patch& patch, float invSigma) const {
  vcf_Opinion opinion;
  opinion.reset(vcf_kRejected);
  return evaluate(patch, invSigma, opinion);
}

int32_t vcf_Sequence::evaluate(const vcf_Patch& patch, float invSigma, vcf_Opinion& opinion) const {
  return chain(opinion, [&](const vcf_Feature& member) {
    return member.evaluate(patch, invSigma, opinion);
  });
}

void vcf_Sequence::roll(float angle) {
  for (vcf_Feature* member : membersE) member->roll(angle);
}

void vcf_Sequence::mirror(float angle) {
  for (vcf_Feature* member : membersE) member->mirror(angle);
}

}  // namespace pictor
