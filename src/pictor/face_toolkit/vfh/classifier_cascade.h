// A cascade of stages that scores a feature vector. A stage value below its lower threshold
// rejects at once, one above its upper threshold accepts at once; values in between pass on and
// add their relative position between the thresholds. The result is centred on 0: rejections lie
// below -0.5, acceptances above 0.5, and a vector that passes every stage scores the mean relative
// position less 0.5.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// The class table lists it under ebs_Object: reach it as a scalar map through dynamic_cast.
class vfh_ClassifierCascade : public ets_ScalarMap {
  EBS_CLASS(vfh_ClassifierCascade, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vfh_ClassifierCascade() = default;

  // 0 without stages. A stage is an ets_FloatVec, whose value is its dot product with the first
  // components of the vector, or any ets_ScalarMap. Throws for a stage of another class, for
  // fewer thresholds than stages and for a stage whose two thresholds are equal.
  float map(const ets_FloatVec& vec) const override;

  ebs_ObjectArr clArrE;  // the stages in cascade order
  ebs_FloatArr utArrE;   // upper thresholds
  ebs_FloatArr ltArrE;   // lower thresholds
};

}  // namespace pictor
