// Cues that stand for something else: another cue, any object, or a template.
#pragma once

#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// A cue with the id of its image or person. Assigning any other cue wraps a clone of it and keeps
// the id. The operations are the wrapped cue's, and throw when there is none.
class evc_IdCue : public evc_Cue {
  EBS_CLASS(evc_IdCue, evc_Cue);

 public:
  evc_IdCue() = default;

  const evc_Cue& cue() const { return evc_asCue(*cueRefE); }

  int32_t formatId() const override { return cue().formatId(); }
  float sim(const evc_Cue& other) const override { return cue().sim(other); }
  float disp(const evc_Cue& other, ets_Float2DVec& displacement) const override {
    return cue().disp(other, displacement);
  }
  ebs_ObjectPtr paramPtr(int32_t precision) const override { return cue().paramPtr(precision); }

  int32_t idE = 0;
  ebs_ObjectRef cueRefE;
};

// Lets any object travel where a cue is expected.
class evc_ObjectCue : public evc_Cue {
  EBS_CLASS(evc_ObjectCue, evc_Cue);

 public:
  evc_ObjectCue() = default;

  ebs_ObjectRef objRefE;
};

// A view of a template that the caller owns. Streams hold nothing of it.
class evc_ExtCue : public evc_Cue {
  EBS_CLASS(evc_ExtCue, evc_Cue);

 public:
  evc_ExtCue() = default;
  explicit evc_ExtCue(const uint32_t* words) : dataPtrE(words) {}

  // evc_sim2 of the templates; throws unless the other cue is such a view too.
  float sim(const evc_Cue& other) const override;

  const uint32_t* dataPtrE = nullptr;
};

}  // namespace pictor
