// Scores of feature vectors: a linear form, and any scalar map calibrated by a scalar operator.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// vec * input + offs. The input must have the size of vec, or an ert_Error is thrown.
class vop_LinSclMap : public ets_ScalarMap {
  EBS_CLASS(vop_LinSclMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vop_LinSclMap() = default;

  float map(const ets_FloatVec& vec) const override;

  ets_FloatVec vecE;
  float offsE = 0;
};

// The scalar map's value, passed through the scalar operator when there is one. Without a scalar
// map it throws.
class vop_SclMapSclOpChnSclMap : public ets_ScalarMap {
  EBS_CLASS(vop_SclMapSclOpChnSclMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vop_SclMapSclOpChnSclMap() = default;

  float map(const ets_FloatVec& vec) const override;

  ebs_ObjectRef sclMapE;  // an ets_ScalarMap
  ebs_ObjectRef sclOpE;   // an ets_ScalarOperator, or empty
};

}  // namespace pictor
