// The relators for compact cues, for collections, for displaced cues and for foreign templates.
#pragma once

#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/cue_collection.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// Compares compact cues, and their templates, through a map of its choice.
class evc_CompactCueRelator : public evc_Relator {
  EBS_CLASS(evc_CompactCueRelator, evc_Relator);

 public:
  evc_CompactCueRelator() = default;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  evc_SimMapType simMapE = evc_SM_STD_FERMI_SIM;
};

// Compares one cue with each of a collection.
class evc_CueCollectionRelator : public evc_Relator {
  EBS_CLASS(evc_CueCollectionRelator, evc_Relator);

 public:
  evc_CueCollectionRelator() = default;

  virtual ebs_FloatArr& simArr(const evc_Cue& cue, const evc_CueCollection& cues,
                               ebs_FloatArr& similarities) const;

  // For subclasses that can leave out the cues of some ids, or of one id. Here both forms ignore
  // the ids and compare with every cue, and simArrIgnoreId throws.
  virtual ebs_FloatArr& simArr(const evc_Cue& cue, const evc_CueCollection& cues,
                               const ebs_IntArr& ids, ebs_FloatArr& similarities) const {
    return simArr(cue, cues, similarities);
  }
  virtual ebs_FloatArr& simArrIgnoreId() const;
  virtual ebs_FloatArr& simArr(const evc_Cue& cue, const evc_CueCollection& cues, int32_t id,
                               ebs_FloatArr& similarities) const {
    return simArr(cue, cues, similarities);
  }
};

// Its similarity is the one that `disp` finds along with the displacement.
class evc_DispSimRelator : public evc_Relator {
  EBS_INTERFACE_CLASS(evc_DispSimRelator, evc_Relator);

 public:
  evc_DispSimRelator() = default;

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
};

// Compares evc_ExtCues by the application's function, else by another relator, else by evc_sim.
// The other questions go to that relator too. Nothing is owned, and streams hold nothing.
class evc_ExtRelator : public evc_Relator {
  EBS_CLASS(evc_ExtRelator, evc_Relator);

 public:
  // The public interface's vtk_SimFuncPtr.
  using SimFunction = float (*)(void* context, const uint32_t* words1, const uint32_t* words2);

  evc_ExtRelator() = default;

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;

  bool acceptsTemplate(const uint32_t* words, int32_t size) const override;
  uint32_t imageStamp(const evc_Cue& cue) const override;
  uint32_t imageStamp(const uint32_t* words, int32_t size) const override;

  // Throws without another relator.
  bool isConsistent(const void* cueTemplate, ebs_String* report) const override;

  SimFunction simFuncPtrE = nullptr;
  void* contextPtrE = nullptr;
  const evc_Relator* simRelatorPtrE = nullptr;
};

}  // namespace pictor
