#include "pictor/face_toolkit/egr/graphics.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(egr_Graphics);

void egr_Graphics::describe(ebs_Schema<Self>&) {}

ebs_ObjectPtr egr_Graphics::clone() const { return ebs_ObjectPtr(const_cast<egr_Graphics*>(this)); }

egr_GraphicsPtr egr_Graphics::ptr() const { return egr_GraphicsPtr(clone()); }

egr_GraphicsPtr& egr_GraphicsPtr::operator=(const ebs_ObjectPtr& objectPtr) {
  auto* surface = objectPtr.as<egr_Graphics>();
  if (objectPtr && !surface) {
    throw ert_Error(
        "egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
        "convert class '%s*' to '%s*'",
        objectPtr->className(), egr_Graphics::staticClassId().name());
  }
  assign(surface);
  return *this;
}

}  // namespace pictor
