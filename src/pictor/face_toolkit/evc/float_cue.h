// A face's feature vector, compared by its dot product through a logistic function.
#pragma once

#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// What the float cue and its compact form share.
class evc_FermiCue : public evc_Cue {
 public:
  int32_t formatId() const override { return formatIdE; }

  // The argument of the logistic function for a dot product with another cue: the product's
  // distance from the mean of their centres, times the mean of their factors, in float.
  float fermiArgument(float dotProduct, const evc_FermiCue& other) const {
    return fermiFactor(other) * (dotProduct - fermiCenter(other));
  }
  float fermiCenter(const evc_FermiCue& other) const {
    return (fermiCenterE + other.fermiCenterE) * 0.5f;
  }
  float fermiFactor(const evc_FermiCue& other) const {
    return (fermiFactorE + other.fermiFactorE) * 0.5f;
  }

  int32_t formatIdE = 0;
  float fermiCenterE = 0;
  float fermiFactorE = 20;
};

// Both comparisons throw unless the other cue is a float cue of the same format.
class evc_FloatCue : public evc_FermiCue {
  EBS_CLASS(evc_FloatCue, evc_Cue);

 public:
  evc_FloatCue() = default;

  // Of a longer vector only the start counts, scaled to the length 1.
  float sim(const evc_Cue& other) const override;

  // The products of the components that both have.
  void vec(const evc_Cue& other, ets_FloatVec& relations) const override;

  void clear() override { vecE.clear(); }

  ets_FloatVec vecE;
};

}  // namespace pictor
