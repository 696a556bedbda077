// Calibration curves for scores: a piecewise-linear one and a scaled logistic one.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// Interpolates linearly between points (key, value), with keys ascending, and is constant beyond
// the first and the last key. Equal neighbouring keys make a step: a key shared by several points
// gives the last one's value. Without points it gives 0.
class vop_LinInterpSclOp : public ets_ScalarOperator {
  EBS_CLASS(vop_LinInterpSclOp, ets_ScalarOperator);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarOperator);

  vop_LinInterpSclOp() = default;

  float map(float value) const override;

  // Throws an ert_Error unless there are as many values as keys and the keys do not descend.
  // Reading runs it, and an object that failed it must be dropped.
  void checkConsistency() const;

  ebs_FloatArr keyArrE;
  ebs_FloatArr valueArrE;

 private:
  int32_t lastKeyAtOrBelow(float value) const;
  void writePoints(esm_OutStream& out) const;
  void readPoints(esm_InStream& in);
};

// minOut + (maxOut - minOut) / (1 + exp(-(offset + factor * x))), without overflow for any x.
class vop_LogitSclOp : public ets_ScalarOperator {
  EBS_CLASS(vop_LogitSclOp, ets_ScalarOperator);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarOperator);

  vop_LogitSclOp() = default;
  vop_LogitSclOp(float factor, float offset, float minOut, float maxOut)
      : factorE(factor), offsetE(offset), minOutE(minOut), maxOutE(maxOut) {}

  float map(float value) const override;

  float factorE = 1;
  float offsetE = 0;
  float minOutE = 0;
  float maxOutE = 1;
};

}  // namespace pictor
