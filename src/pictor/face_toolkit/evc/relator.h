// A relator turns two cues, or two templates, into a similarity. It also says which cues it takes,
// and judges whether a template is intact.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class evc_Clusterer;
class evc_ClusterRelator;

// This base leaves cues to compare themselves, and templates to evc_sim.
class evc_Relator : public ebs_Object {
  EBS_CLASS(evc_Relator, ebs_Object);

 public:
  // The results of `repair`.
  static constexpr int32_t kIntact = 0;
  static constexpr int32_t kDamaged = 10;

  evc_Relator() = default;

  // Whether cues of the class may be the first, or the second, of a comparison.
  virtual bool cue1ClassOk(const ebs_ClassId& classId) const;
  virtual bool cue2ClassOk(const ebs_ClassId& classId) const;

  // What goes with this relator, if anything.
  virtual const evc_Clusterer* clusterer() const { return nullptr; }
  virtual const evc_ClusterRelator* clusterRelator() const { return nullptr; }

  // The format of the cues that it takes; -1 for none in particular.
  virtual int32_t cueFormatId() const { return -1; }
  virtual bool acceptsTemplate(const uint32_t* words, int32_t size) const { return false; }

  virtual float sim(const evc_Cue& cue1, const evc_Cue& cue2) const { return cue1.sim(cue2); }
  virtual float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                    int32_t size2) const;
  virtual float disp(const evc_Cue& cue1, const evc_Cue& cue2, ets_Float2DVec& displacement) const {
    return cue1.disp(cue2, displacement);
  }
  virtual void vec(const evc_Cue& cue1, const evc_Cue& cue2, ets_FloatVec& relations) const {
    cue1.vec(cue2, relations);
  }

  // A value that tells which image a cue was made from; 0 when unknown.
  virtual uint32_t imageStamp(const evc_Cue& cue) const { return 0; }
  virtual uint32_t imageStamp(const uint32_t* words, int32_t size) const { return 0; }

  // This base changes nothing, and only reports. The second form trusts the template's size word.
  virtual int32_t repair(void* cueTemplate, int32_t sizeInBytes) const;
  virtual int32_t repair(void* cueTemplate) const;

  // Whether the template has a plausible size and the right sum; if not, `report` gets the reason.
  virtual bool isConsistent(const void* cueTemplate, ebs_String* report) const;

  // Which header layout it reads the template with, where a relator knows several.
  virtual int32_t headerMode(const uint32_t* words, int32_t size) const { return 0; }

  // Attaches a plug-in relator to the one that it extends. A plug-in relator that has none
  // lacks its parent; the others never do.
  virtual void setParent(const ebs_Object* parent) {}
  virtual bool lacksParent() const { return false; }

  // A question that a plug-in answers; 0 here.
  virtual uint32_t auxQuery(uint32_t first, uint32_t second) const { return 0; }
};

// Compares one cue with many.
class evc_ArrRelator : public ebs_Object {
  EBS_CLASS(evc_ArrRelator, ebs_Object);

 public:
  evc_ArrRelator() = default;

  virtual void sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
                   ebs_FloatArr& similarities) const;
};

}  // namespace pictor
