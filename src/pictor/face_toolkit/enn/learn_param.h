// The parameters that a network's training takes.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

// What every learning parameter is. It holds nothing of its own.
class enn_LearnParam : public ebs_Object {
  EBS_CLASS(enn_LearnParam, ebs_Object);

 public:
  enn_LearnParam() = default;
};

// The step of back-propagation: each weight w moves by learn · (its error gradient), less
// decay · w, plus momentum · (its previous move).
class enn_MlpLearnParam : public enn_LearnParam {
  EBS_CLASS(enn_MlpLearnParam, enn_LearnParam);

 public:
  enn_MlpLearnParam() = default;

  // A copy of another parameter, which must be an enn_MlpLearnParam: otherwise this throws the
  // "cannot convert class" error.
  explicit enn_MlpLearnParam(const enn_LearnParam& param) { assignFrom(param); }

  // The same class and exactly the same factors.
  bool equals(const ebs_Object& other) const override;

  float learnFactorE = 0.01f;
  float decayFactorE = 0;
  float momentumFactorE = 0;
};

}  // namespace pictor
