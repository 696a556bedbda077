#include "pictor/face_toolkit/est/records.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(est_FloatLinEstResult);

void est_FloatLinEstResult::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("in offset vector =  ", &Self::inOffsetVectorE);
  s.field("out offset vector = ", &Self::outOffsetVectorE);
  s.field("matrix =            ", &Self::matrixE);
  s.assigner([](Self& self, const ebs_Object& source) {
    const auto* result = ebs_cast<Self>(&source);
    if (!result) {
      throw ert_Error(
          "ebs_Object& est_FloatLinEstResult::operator=( const ebs_Object& objectA ): cannot "
          "assign "
          "class '%s'",
          source.className());
    }
    self = *result;
  });
}

bool est_FloatLinEstResult::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<Self>(&object);
  return other && inOffsetVectorE == other->inOffsetVectorE &&
         outOffsetVectorE == other->outOffsetVectorE && matrixE == other->matrixE;
}

EBS_DEFINE_VALUE_CLASS(est_LinearEstimator);

void est_LinearEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.tightConvertText();
}

EBS_DEFINE_VALUE_CLASS(est_LDA);

void est_LDA::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size arr =        ", &Self::sizeArrE);
  s.field("avg =             ", &Self::avgE);
  s.field("avg arr =         ", &Self::avgArrE);
  s.field("sb mat =          ", &Self::sbMatE);
  s.field("sw mat =          ", &Self::swMatE);
  s.field("eigen value arr = ", &Self::eigenValueArrE);
  s.field("eigen vector mat = ", &Self::eigenVectorMatE);
  s.equalsDerived();
}

EBS_DEFINE_VALUE_CLASS(est_ICA);

void est_ICA::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("number of basis retained = ", &Self::basisRetainedE);
  s.field("number of ICA =            ", &Self::componentsE);
  s.field("method =                   ", &Self::methodE);
  s.field("maximum number of iterations per try = ", &Self::maxIterationsPerTryE);
  s.field("maximum number of tries =  ", &Self::maxTriesE);
  s.field("epsilon =\t\t\t\t\t", &Self::epsilonE);
}

}  // namespace pictor
