#include "pictor/face_toolkit/vin/geometry.h"

#include "pictor/face_toolkit/ert/format.h"

namespace pictor {

std::string vin_PassCheck::signature() const {
  return int8E ? ert_format(
                     "void %s::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, "
                     "const vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& "
                     "stackA ) const",
                     layerE.className())
               : ert_format(
                     "void %s::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, "
                     "const vin_Image& fImgA, vin_Image& rImgA ) const",
                     layerE.className());
}

void vin_PassCheck::nonNegative(const vin_ImageSize& size, const char* name) const {
  require(size.w >= 0 && size.h >= 0, "%s:\n%s (%i,%i) is negative", name, size.w, size.h);
}

void vin_PassCheck::nonNegative(const ets_Int2DVec& step, const char* name) const {
  require(step.x >= 0 && step.y >= 0, "%s:\n%s (%i,%i) is negative", name, step.x, step.y);
}

void vin_PassCheck::nonNegative(int32_t count, const char* name) const {
  require(count >= 0, "%s:\n%s %i is negative", name, count);
}

void vin_ConvGeometry::checkSizes(const vin_PassCheck& check) const {
  check.nonNegative(fBundle, "f bundle");
  check.nonNegative(rBundle, "r bundle");
  check.nonNegative(kernelSize, "kernel size");
  check.nonNegative(kernelSpacing, "kernel spacing");
  check.nonNegative(step, "step");
  check.nonNegative(rSize, "r size");
}

void vin_ConvPoolGeometry::checkSizes(const vin_PassCheck& check) const {
  check.nonNegative(fBundle, "f bundle");
  check.nonNegative(rBundle, "r bundle");
  check.nonNegative(kernelSize, "kernel size");
  check.nonNegative(convStep, "conv step");
  check.nonNegative(poolSize, "pool size");
  check.nonNegative(poolSteps, "pool steps");
}

void vin_MaxPoolGeometry::checkSizes(const vin_PassCheck& check) const {
  check.nonNegative(fBundle, "f bundle");
  check.nonNegative(poolArea, "pool area");
  check.nonNegative(step, "step");
  check.nonNegative(steps, "steps");
}

}  // namespace pictor
