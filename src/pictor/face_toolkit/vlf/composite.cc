#include "pictor/face_toolkit/vlf/composite.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// A reference that holds something must hold a feature: refused when read, anything else would
// fail only at the first evaluation that reaches it, or be taken for no feature at all.
void checkFeatureRef(const ebs_ObjectRef& ref, const char* signature, const char* field) {
  if (ref && !ref.as<vlf_Feature>()) throw ert_Error("%s:\n%s is no vlf_Feature", signature, field);
}

const vlf_Feature* featureOf(const ebs_ObjectRef& ref) { return ref.as<vlf_Feature>(); }
vlf_Feature* featureOf(ebs_ObjectRef& ref) { return ref.as<vlf_Feature>(); }

}  // namespace

EBS_DEFINE_CLASS(vlf_Sequence);

void vlf_Sequence::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("arr = ", &Self::arrE);
  s.field("active size = ", &Self::activeSizeE);
  // Every element is evaluated as a feature; anything else is refused when read rather than at
  // the first evaluation that reaches it.
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.arrE.size(); ++i) {
      if (!self.arrE[i].as<vlf_Feature>()) {
        throw ert_Error("%s:\nelement %i is no vlf_Feature",
                        "esm_InStream& vlf_Sequence::read( esm_InStream& inA )", i);
      }
    }
  });
}

void vlf_Sequence::append(const vlf_Feature& feature) { arrE.append(ebs_ObjectRef(feature)); }

int32_t vlf_Sequence::transRange() const { return size() == 0 ? 1 : at(0).transRange(); }

int32_t vlf_Sequence::patchWidth() const { return size() == 0 ? 0 : at(0).patchWidth(); }

int32_t vlf_Sequence::patchHeight() const { return size() == 0 ? 0 : at(0).patchHeight(); }

int32_t vlf_Sequence::atoms() const {
  int32_t count = 0;
  for (int32_t i = 0; i < size(); ++i) count += at(i).atoms();
  return count;
}

int32_t vlf_Sequence::stages() const {
  int32_t count = 0;
  for (int32_t i = 0; i < size(); ++i) count += at(i).stages();
  return count;
}

int32_t vlf_Sequence::activeStages() const {
  // -1 stands for all features; a stored active size beyond the features counts those there are,
  // and any other negative one none.
  const int32_t active = activeSizeE == -1 ? size() : std::clamp(activeSizeE, 0, size());
  int32_t count = 0;
  for (int32_t i = 0; i < active; ++i) count += at(i).activeStages();
  return count;
}

const vlf_Specs& vlf_Sequence::specs() const {
  if (size() == 0) {
    throw ert_Error("%s:\nsequence is empty", "const vlf_Specs& vlf_Sequence::specs() const");
  }
  return at(size() - 1).specs();
}

void vlf_Sequence::specs(const vlf_Specs& specs) {
  if (size() == 0) {
    throw ert_Error("%s:\nsequence is empty",
                    "void vlf_Sequence::specs( const vlf_Specs& specsA )");
  }
  for (int32_t i = 0; i < size(); ++i) at(i).specs(specs);
}

void vlf_Sequence::activeStages(int32_t stagesA) {
  if (stagesA <= 0) {
    throw ert_Error("%s:\nstagesA <= 0", "void vlf_Sequence::activeStages( int32 stagesA )");
  }
  activeSizeE = 0;
  int32_t total = 0;
  for (int32_t i = 0; i < size(); ++i) {
    const int32_t before = total;
    total += at(i).stages();
    ++activeSizeE;
    if (stagesA < total) {
      at(i).activeStages(stagesA - before);
      return;
    }
    at(i).resetActiveStages();
    if (stagesA == total) return;
  }
}

void vlf_Sequence::resetActiveStages() {
  for (int32_t i = 0; i < size(); ++i) at(i).resetActiveStages();
  activeSizeE = size();
}

void vlf_Sequence::checkIntegrity() const {
  for (int32_t i = 0; i < size(); ++i) at(i).checkIntegrity();
}

// Every feature takes part: stored sequences rely on it, whatever their active size says.
float vlf_Sequence::activity(const vlf_Patch& patch) const {
  float sum = 0;
  for (int32_t i = 0; i < size(); ++i) sum += at(i).activity(patch);
  return sum;
}

int32_t vlf_Sequence::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  for (int32_t i = 0; i < size(); ++i) {
    if (at(i).process(patch, opinion) != vlf_kPassed) break;
  }
  return opinion.statusE;
}

int32_t vlf_Sequence::process(const vlf_Patch& patch, float norm, vlf_Opinion& opinion) const {
  for (int32_t i = 0; i < size(); ++i) {
    if (at(i).process(patch, norm, opinion) != vlf_kPassed) break;
  }
  return opinion.statusE;
}

// Without a caller's opinion the evaluation runs on a fresh one of its own, made for the call
// rather than kept in the sequence: the results are those of a kept scratch opinion reset first,
// and a sequence so evaluated stays usable from several threads.
int32_t vlf_Sequence::process(const vlf_Patch& patch) const {
  vlf_Opinion opinion = vlf_Opinion::fresh();
  return process(patch, opinion);
}

int32_t vlf_Sequence::process(const vlf_Patch& patch, float norm) const {
  vlf_Opinion opinion = vlf_Opinion::fresh();
  return process(patch, norm, opinion);
}

void vlf_Sequence::roll(float angle) {
  for (int32_t i = 0; i < size(); ++i) at(i).roll(angle);
}

void vlf_Sequence::mirror(float angle) {
  for (int32_t i = 0; i < size(); ++i) at(i).mirror(angle);
}

EBS_DEFINE_CLASS(vlf_Branch);

void vlf_Branch::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("eval = ", &Self::evalE);
  s.field("thr =  ", &Self::thrE);
  s.field("pos =  ", &Self::posE);
  s.field("neg =  ", &Self::negE);
  s.afterRead([](Self& self) {
    constexpr const char* kRead = "esm_InStream& vlf_Branch::read( esm_InStream& inA )";
    checkFeatureRef(self.evalE, kRead, "eval");
    checkFeatureRef(self.posE, kRead, "pos");
    checkFeatureRef(self.negE, kRead, "neg");
  });
}

const vlf_Specs& vlf_Branch::specs() const {
  const vlf_Feature* eval = featureOf(evalE);
  return eval ? eval->specs() : vlf_Feature::specs();
}

int32_t vlf_Branch::patchWidth() const {
  const vlf_Feature* eval = featureOf(evalE);
  return eval ? eval->patchWidth() : vlf_Feature::patchWidth();
}

int32_t vlf_Branch::patchHeight() const {
  const vlf_Feature* eval = featureOf(evalE);
  return eval ? eval->patchHeight() : vlf_Feature::patchHeight();
}

float vlf_Branch::activity(const vlf_Patch& patch) const {
  vlf_Opinion opinion;
  process(patch, opinion);
  return opinion.activityE;
}

int32_t vlf_Branch::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  const vlf_Feature* eval = featureOf(evalE);
  if (!eval) return opinion.statusE;
  opinion.activityE += eval->activity(patch);
  opinion.confidenceE = opinion.activityE;
  const bool below = opinion.activityE < thrE;
  opinion.statusE = below ? vlf_kRejected : vlf_kPassed;
  const vlf_Feature* successor = featureOf(below ? negE : posE);
  return successor ? successor->process(patch, opinion) : opinion.statusE;
}

void vlf_Branch::roll(float angle) {
  for (ebs_ObjectRef* ref : {&evalE, &posE, &negE}) {
    if (vlf_Feature* feature = featureOf(*ref)) feature->roll(angle);
  }
}

void vlf_Branch::mirror(float angle) {
  for (ebs_ObjectRef* ref : {&evalE, &posE, &negE}) {
    if (vlf_Feature* feature = featureOf(*ref)) feature->mirror(angle);
  }
}

EBS_DEFINE_CLASS(vlf_Tree);

void vlf_Tree::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("root =  ", &Self::rootE);
  s.field("specs = ", &Self::specsE);
  s.afterRead([](Self& self) {
    checkFeatureRef(self.rootE, "esm_InStream& vlf_Tree::read( esm_InStream& inA )", "root");
  });
}

int32_t vlf_Tree::patchWidth() const {
  const vlf_Feature* root = featureOf(rootE);
  return root ? root->patchWidth() : 0;
}

int32_t vlf_Tree::patchHeight() const {
  const vlf_Feature* root = featureOf(rootE);
  return root ? root->patchHeight() : 0;
}

float vlf_Tree::activity(const vlf_Patch& patch) const {
  const vlf_Feature* root = featureOf(rootE);
  if (!root) return 0;
  vlf_Opinion opinion = vlf_Opinion::fresh();
  root->process(patch, opinion);
  return opinion.activityE;
}

int32_t vlf_Tree::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  const vlf_Feature* root = featureOf(rootE);
  return root ? root->process(patch, opinion) : vlf_kPassed;
}

// A fresh opinion for the call, as for the sequence.
int32_t vlf_Tree::process(const vlf_Patch& patch) const {
  vlf_Opinion opinion = vlf_Opinion::fresh();
  return process(patch, opinion);
}

void vlf_Tree::roll(float angle) {
  if (vlf_Feature* root = featureOf(rootE)) root->roll(angle);
  specsE.addRoll(angle);
}

void vlf_Tree::mirror(float angle) {
  if (vlf_Feature* root = featureOf(rootE)) root->mirror(angle);
  specsE.mirror(angle);
}

}  // namespace pictor
