#include "pictor/face_toolkit/enn/learn_param.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(enn_LearnParam);
EBS_DEFINE_CLASS(enn_MlpLearnParam);

void enn_LearnParam::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.tightConvertText();
}

void enn_MlpLearnParam::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("learn factor =     ", &Self::learnFactorE);
  s.field("decay factor =    ", &Self::decayFactorE);
  s.field("momentum factor = ", &Self::momentumFactorE);
  s.tightConvertText();
}

bool enn_MlpLearnParam::equals(const ebs_Object& other) const {
  if (!ebs_Object::equals(other)) return false;
  const auto& param = static_cast<const enn_MlpLearnParam&>(other);
  return learnFactorE == param.learnFactorE && decayFactorE == param.decayFactorE &&
         momentumFactorE == param.momentumFactorE;
}

}  // namespace pictor
