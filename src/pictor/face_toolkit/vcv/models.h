// Identity models: the cues (templates) of one person under string keys, so that a probe can be
// compared with the person rather than with one picture; the managers that decide how models grow,
// adapt, compare and shrink; and a cue paired with a score.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class evc_Relator;

// A model stores nothing of its own; its entries are those of the class that implements it.
class vcv_Model : public evc_Cue {
  EBS_CLASS(vcv_Model, evc_Cue);

 public:
  vcv_Model() = default;

  virtual int32_t entryCount() const = 0;
  virtual const ebs_String& keyAt(int32_t index) const = 0;
  virtual const evc_Cue& cueAt(int32_t index) const = 0;
  // Whether the key is present and holds a cue.
  virtual bool hasKey(const ebs_String& key) const = 0;
  // The entry's index, or -1.
  virtual int32_t index(const ebs_String& key) const = 0;
  virtual const evc_Cue& cueOf(const ebs_String& key) const = 0;
  // Nothing happens for an absent key or an index outside the entries.
  virtual void remove(const ebs_String& key) = 0;
  virtual void remove(int32_t index) = 0;
  // The entry of the key, added when absent, holds a copy of the object.
  virtual void set(const ebs_String& key, const ebs_Object& object) = 0;

  // A key of two or more letters and digits that the model does not have yet. It depends only on
  // the keys that the model has.
  virtual ebs_String newKey() const;

  // Throws for a key with a blank, a double quote, a back slash or a byte outside 0x21 ... 0x7E.
  virtual void validateKey(const ebs_String& key) const;
};

// The policy of a family of models. This base only offers a cue, or all cues of another model, to
// the operations of the class that implements it; the rest throw here.
class vcv_ModelManager : public ebs_Object {
  EBS_CLASS(vcv_ModelManager, ebs_Object);

 public:
  vcv_ModelManager() = default;

  // The class of the models that it manages.
  virtual const ebs_ClassId& modelClassId() const = 0;

  virtual void setRelator(const evc_Relator& relator);
  virtual void setMaxModelSize(int32_t size);
  virtual int32_t getMaxModelSize() const;
  virtual float compare(const evc_Cue& cue, const vcv_Model& model) const;
  virtual float compare(const vcv_Model& model1, const vcv_Model& model2) const;
  // Takes the cue into the model under the key, or refuses it.
  virtual bool accept(const ebs_String& key, const evc_Cue& cue, vcv_Model& model) const;
  // `accept` under the model's newKey: the key, or empty when refused.
  virtual ebs_String addCue(const evc_Cue& cue, vcv_Model& model) const;
  // Offers every entry of the source under its key; whether any was accepted.
  virtual bool acceptAll(const vcv_Model& source, vcv_Model& model) const;
  // Adapts the model so that it matches the cue less.
  virtual bool reject(const evc_Cue& cue, vcv_Model& model) const;
  // `reject` with every cue of the source; whether any call did something.
  virtual bool rejectAll(const vcv_Model& source, vcv_Model& model) const;
  // Drops entries until the model holds at most `size`.
  virtual bool shrink(int32_t size, vcv_Model& model) const;

 protected:
  [[noreturn]] void throwNotAvailable(const char* signature) const;
};

// A cue with a score. Its similarity under a relator is that of the cue it refers to.
class vcv_ScoredCue : public evc_Cue {
  EBS_CLASS(vcv_ScoredCue, evc_Cue);

 public:
  vcv_ScoredCue() = default;

  float score() const override { return scoreE; }
  void score(float value) override { scoreE = value; }

  // Against another scored cue, the two cues that they refer to.
  float simBy(const evc_Cue& other, const evc_Relator& relator) const override;
  void resolveFileRefs() override { cueRefE.resolveFileRefs(); }

  ebs_ObjectRef cueRefE;
  float scoreE = 0;
};

}  // namespace pictor
