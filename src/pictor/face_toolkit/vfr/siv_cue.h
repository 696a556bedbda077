// A cue of several elements of one kind (cues, float vectors or compact vectors), compared element
// by element; the weighted sum of the element similarities goes through a logistic function.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class vfr_SivCue : public evc_Cue {
  EBS_CLASS(vfr_SivCue, evc_Cue);

 public:
  vfr_SivCue() = default;

  // Compares the first n element pairs, n the smaller element count; 0 when n is 0. Throws unless
  // the other cue is a vfr_SivCue of the same id with elements of this cue's kind, and unless
  // there is a weight for each pair.
  float sim(const evc_Cue& other) const override;

  // The same checks; `similarities` gets the n raw element similarities, without weights or the
  // logistic function. Elements of no known kind size it and leave its values alone.
  virtual void simArr(const evc_Cue& other, ebs_FloatArr& similarities) const;

  int32_t idE = 0;
  ebs_ObjectArr vecArrE;
  // Kept with the cue; the comparisons do not use them.
  ebs_FloatArr thrArrE;
  ebs_FloatArr wgtArrE;
  float fermiCenterE = 0.5f;
  float fermiFactorE = 4.0f;
  ebs_FloatArr statusArrE;

 private:
  // Checks the pair and returns n; fills `similarities` for the element kinds that have one.
  int32_t compare(const evc_Cue& other, ebs_FloatArr& similarities, const char* signature) const;
};

}  // namespace pictor
