#include "tests/pictor/face_toolkit/vcl/stand_ins.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_UNLISTED_CLASS(FixedClassifier);
EBS_DEFINE_UNLISTED_CLASS(FixedSwitch);
EBS_DEFINE_UNLISTED_CLASS(FixedMultiClassifier);

void FixedClassifier::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::scoreE);
  s.copied(&Self::tagE);
}
void FixedSwitch::describe(ebs_Schema<Self>& s) { s.copied(&Self::choiceE); }
void FixedMultiClassifier::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::valuesE);
  s.copied(&Self::reportsValueE);
}

}  // namespace pictor
