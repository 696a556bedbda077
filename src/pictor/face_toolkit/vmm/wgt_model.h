// Identity models whose entries carry weights, and the manager that sets and adapts the weights:
// it compares a template with a model by a weighted power mean of the similarities to the model's
// cues, accepts new cues with a weight that depends on how well they fit, lowers the weights of
// the cues that match a template they should not, and drops the lightest entries.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vcv/models.h"

namespace pictor {

class evc_Relator;

// One entry of a weighted model.
class vmm_WgtCue : public ebs_Object {
  EBS_CLASS(vmm_WgtCue, ebs_Object);

 public:
  vmm_WgtCue() = default;
  vmm_WgtCue(const evc_Cue& cue, double weight) : cueRefE(cue), weightE(weight) {}
  void resolveFileRefs() override { cueRefE.resolveFileRefs(); }

  ebs_ObjectRef cueRefE;
  double weightE = 1.0;
};

// The entries are vmm_WgtCues, in the order of the set that holds them: the keys it was read or
// copied with, sorted, then those added since, sorted among themselves until the set merges
// them in. Indices and keys outside the model throw where the model hands out an entry.
class vmm_WgtModel : public vcv_Model {
  EBS_CLASS(vmm_WgtModel, vcv_Model);

 public:
  vmm_WgtModel() = default;

  int32_t entryCount() const override { return wgtCueSetE.size(); }
  const ebs_String& keyAt(int32_t index) const override { return wgtCueSetE.key(index); }
  const evc_Cue& cueAt(int32_t index) const override;
  bool hasKey(const ebs_String& key) const override;
  int32_t index(const ebs_String& key) const override { return wgtCueSetE.position(key); }
  const evc_Cue& cueOf(const ebs_String& key) const override;
  void remove(const ebs_String& key) override;
  void remove(int32_t index) override;
  void set(const ebs_String& key, const ebs_Object& object) override;

  // The weights in entry order; setting them needs one for each entry.
  ets_DoubleVec wgtVec() const;
  void wgtVec(const ets_DoubleVec& weights);

  double weightAt(int32_t index) const { return entryAt(index).weightE; }

  void clear() override { wgtCueSetE.clear(); }
  void resolveFileRefs() override { wgtCueSetE.resolveFileRefs(); }

  ebs_ObjectSSet wgtCueSetE;

 private:
  const vmm_WgtCue& entryAt(int32_t index) const;
  vmm_WgtCue& entryAt(int32_t index);
};

// Sizes are the number of entries; the power means have the exponent `norm exp`.
class vmm_WgtModelManager : public vcv_ModelManager {
  EBS_CLASS(vmm_WgtModelManager, vcv_ModelManager);

 public:
  vmm_WgtModelManager();

  const ebs_ClassId& modelClassId() const override { return vmm_WgtModel::staticClassId(); }
  void setRelator(const evc_Relator& relator) override;
  void setMaxModelSize(int32_t size) override { maxSizeE = size; }
  int32_t getMaxModelSize() const override { return maxSizeE; }

  // The size-corrected power mean of the similarities to the model's cues, by weight.
  float compare(const evc_Cue& cue, const vcv_Model& model) const override;
  // The same over all pairs of cues of the two models.
  float compare(const vcv_Model& model1, const vcv_Model& model2) const override;
  // Takes the cue with its initial weight. A full model drops its lightest entry for it, or
  // refuses it if that entry weighs as much, whether or not it has the key; a key that the model
  // has is then replaced in place.
  bool accept(const ebs_String& key, const evc_Cue& cue, vcv_Model& model) const override;
  // Moves the weights so that the model's similarity to the cue falls to the reject target; the
  // weights then sum to the model's size.
  bool reject(const evc_Cue& cue, vcv_Model& model) const override;
  // Drops the lightest entries down to the size.
  bool shrink(int32_t size, vcv_Model& model) const override;

  // The weighted mean of the similarities to the power `norm exp`, uncorrected.
  float rawSim(const evc_Cue& cue, const vcv_Model& model) const;

  // The powers of the cue's score, then the moments of its similarities to the model's cues.
  ets_FloatVec infoVec(const evc_Cue& cue, const vcv_Model& model) const;
  // wgt base to the power of what the info target map of the model's size makes of infoVec.
  double initialWeight(const evc_Cue& cue, const vcv_Model& model) const;

  void clear() override;
  void resolveFileRefs() override;

  ebs_ObjectRef relatorE;
  float normExpE = 32.0f;
  int32_t maxSizeE = 100;
  ebs_ObjectRef rejectTargetSimE;  // an ebs_FloatObj, or an ets_ScalarOperator of the similarity
  ebs_FloatArr scorePowArrE;
  ebs_FloatArr simPowMomentsE;  // 0 stands for the geometric mean
  float wgtBaseE = 2.0f;
  ebs_ObjectISet infoTargetMapSetE;  // smallest model size -> ets_ScalarMap
  ebs_ObjectRef modelSimMapE;
  float defaultScoreE = 0.85f;
  ebs_ObjectRef scoreAcceptFilterE;  // an ets_FlagOperator of the score

 private:
  const evc_Relator& relator(const char* signature) const;
  float score(const evc_Cue& cue) const;
  double mapSim(double sim, double size) const;
};

}  // namespace pictor
