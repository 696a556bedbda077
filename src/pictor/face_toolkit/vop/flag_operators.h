// Yes-or-no decisions on a score: by a threshold, or by a range.
#pragma once

#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// `above` for a value above the threshold, otherwise (NaN included) its negation.
class vop_ThrFlagOp : public ets_FlagOperator {
  EBS_CLASS(vop_ThrFlagOp, ets_FlagOperator);

 public:
  EBS_ASSIGNS_THROUGH(ets_FlagOperator);

  vop_ThrFlagOp() = default;

  bool map(float value) const override { return value > thrE ? aboveE : !aboveE; }

  float thrE = 0;
  bool aboveE = true;

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);
};

// `inside` for a value in [min, max), otherwise (NaN included) its negation.
class vop_RangeFlagOp : public ets_FlagOperator {
  EBS_CLASS(vop_RangeFlagOp, ets_FlagOperator);

 public:
  EBS_ASSIGNS_THROUGH(ets_FlagOperator);

  vop_RangeFlagOp() = default;

  bool map(float value) const override {
    return minE <= value && value < maxE ? insideE : !insideE;
  }

  float minE = 0;
  float maxE = 0;
  bool insideE = true;

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);
};

}  // namespace pictor
