#include "pictor/face_toolkit/ege/objects.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ege_Object2D);

void ege_Object2D::describe(ebs_Schema<Self>& s) { s.tightConvertText(); }

void ege_Object2D::paint(egr_Graphics&, int32_t, int32_t) const {
  throw ert_NotImplementedError(
      "ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented");
}

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ege_Object3D);

void ege_Object3D::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.tightConvertText();
}

void ege_Object3D::paint(egr_Graphics&, int32_t, int32_t) const {
  throw ert_NotImplementedError(
      "ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented");
}

}  // namespace pictor
