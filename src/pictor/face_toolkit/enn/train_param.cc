#include "pictor/face_toolkit/enn/train_param.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(enn_TrainParam);
EBS_DEFINE_CLASS(enn_ActivityScheme);

void enn_TrainParam::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("no improve epochs = ", &Self::noImproveEpochsE);
  s.field("max epochs =        ", &Self::maxEpochsE);
  s.field("min error =         ", &Self::minErrorE);
  s.field("test fraction =     ", &Self::testFractionE).since(101);
  s.field("shuffle =           ", &Self::shuffleE).since(101);
  s.tightConvertText();
}

bool enn_TrainParam::equals(const ebs_Object& other) const {
  if (classId() != other.classId()) return false;
  const auto& param = static_cast<const enn_TrainParam&>(other);
  return noImproveEpochsE == param.noImproveEpochsE && maxEpochsE == param.maxEpochsE &&
         minErrorE == param.minErrorE && testFractionE == param.testFractionE &&
         shuffleE == param.shuffleE;
}

void enn_ActivityScheme::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("pos distance =    ", &Self::posDistanceE);
  s.field("neg distance =    ", &Self::negDistanceE);
  s.field("pattern type =    ", &Self::patternTypeE);
  s.field("positions =        ", &Self::positionsE);
  s.field("border distance = ", &Self::borderDistanceE);
}

bool enn_ActivityScheme::equals(const ebs_Object& other) const {
  const auto* scheme = ebs_cast<enn_ActivityScheme>(&other);
  return scheme && posDistanceE == scheme->posDistanceE && negDistanceE == scheme->negDistanceE &&
         patternTypeE == scheme->patternTypeE && positionsE == scheme->positionsE &&
         borderDistanceE == scheme->borderDistanceE;
}

}  // namespace pictor
