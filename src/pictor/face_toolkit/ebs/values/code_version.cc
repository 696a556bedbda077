#include "pictor/face_toolkit/ebs/values/code_version.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(ebs_CodeVersion);

void ebs_CodeVersion::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("major =  ", &Self::majorE);
  s.field("minor =  ", &Self::minorE);
  s.field("update = ", &Self::updateE);
  s.field("build =  ", &Self::buildE);
  s.field("tag = ", &Self::tagE);
  s.tightConvertText();
}

bool ebs_CodeVersion::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<Self>(&object);
  return other && majorE == other->majorE && minorE == other->minorE && updateE == other->updateE &&
         buildE == other->buildE && tagE == other->tagE;
}

}  // namespace pictor
