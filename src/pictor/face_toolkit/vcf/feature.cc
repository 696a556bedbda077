#include "pictor/face_toolkit/vcf/feature.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vcf_Opinion);

void vcf_Opinion::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("activity =   ", &Self::activityE);
  s.field("stage =      ", &Self::stageE);
  s.field("stages =     ", &Self::stagesE);
  s.field("status =     ", &Self::statusE);
  s.field("confidence = ", &Self::confidenceE);
}

EBS_DEFINE_ABSTRACT_CLASS(vcf_Feature);

// Any two features are equal, whatever their classes and stages.
void vcf_Feature::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

int32_t vcf_Feature::step() const {
  return static_cast<int32_t>(std::floor(2.0 * specs().transDevE));
}

int32_t vcf_Feature::atoms() const {
  throw ert_Error("%s:\nfunction is not available in %s", "int32 vcf_Feature::atoms() const",
                  className());
}

int32_t vcf_Feature::stages() const {
  throw ert_Error("%s:\nfunction is not available in %s", "int32 vcf_Feature::stages() const",
                  className());
}

int32_t vcf_Feature::activeStages() const {
  throw ert_Error("%s:\nfunction is not available in %s", "int32 vcf_Feature::activeStages() const",
                  className());
}

float vcf_Feature::fpr(int32_t) const {
  throw ert_Error("%s:\nfunction is not available in %s",
                  "float vcf_Feature::fpr( int32 stagesA ) const", className());
}

const vcf_Specs& vcf_Feature::specs() const {
  throw ert_Error("%s:\nfunction is not available in %s",
                  "const vcf_Specs& vcf_Feature::specs() const", className());
}

void vcf_Feature::specs(const vcf_Specs&) {
  throw ert_Error("%s:\ncannot set specs in %s",
                  "void vcf_Feature::specs( const vcf_Specs& specsA ) const", className());
}

void vcf_Feature::activeStages(int32_t) {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "void vcf_Feature::activeStages( int32 stagesA )", className());
}

void vcf_Feature::resetActiveStages() {
  throw ert_Error("%s:\nFunction is not available in %s", "void vcf_Feature::resetActiveStages()",
                  className());
}

void vcf_Feature::checkIntegrity() const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "void vcf_Feature::checkIntegrity() const", className());
}

int32_t vcf_Feature::evaluate(const vcf_Patch& patch) const {
  vcf_Opinion opinion;
  return evaluate(patch, opinion);
}

int32_t vcf_Feature::evaluate(const vcf_Patch& patch, float) const { return evaluate(patch); }

int32_t vcf_Feature::evaluate(const vcf_Patch& patch, float, vcf_Opinion& opinion) const {
  return evaluate(patch, opinion);
}

}  // namespace pictor
