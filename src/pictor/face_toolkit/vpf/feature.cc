#include "pictor/face_toolkit/vpf/feature.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vpf_Sample);

void vpf_Sample::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("data =    ", &Self::dataE);
  s.field("avg =     ", &Self::avgE);
  s.field("inv dev = ", &Self::invDevE);
}

EBS_DEFINE_ABSTRACT_CLASS(vpf_Feature);

void vpf_Feature::describe(ebs_Schema<Self>&) {}

const egp_SpatialGraph& vpf_Feature::graph() const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "const egp_SpatialGraph& vpf_Feature::graph() const", className());
}

float vpf_Feature::activity(const uint32_t*, int32_t, float) const {
  throw ert_Error("%s:\nfunction is not implemented in '%s'",
                  "float vpf_Feature::activity( const uint32* iPatchA, int32 iWidthA, float "
                  "invDevA ) const",
                  className());
}

float vpf_Feature::activity(const uint8_t* patch, int32_t imageWidth) const {
  float average = 0;
  float invDev = 0;
  vpf_patchStatistics(patch, imageWidth, patchWidth(), patchHeight(), average, invDev);
  return activity(patch, imageWidth, average, invDev);
}

float vpf_Feature::activity(const vpf_Sample& sample) const {
  const int32_t width = patchWidth();
  if (sample.dataE.size() < int64_t{width} * patchHeight()) {
    throw ert_Error("%s:\nthe sample of %i bytes is smaller than the %i x %i window",
                    "float vpf_Feature::activity( const vpf_Sample& sampleA ) const",
                    sample.dataE.size(), width, patchHeight());
  }
  return activity(sample.dataE.data(), width, sample.avgE, sample.invDevE);
}

void vpf_Feature::rotateRight90() {
  throw ert_Error("%s:\nFunction is not implemented in %s", "void vpf_Feature::rotateRight90()",
                  className());
}

void vpf_Feature::rotateLeft90() {
  throw ert_Error("%s:\nFunction is not implemented in %s", "void vpf_Feature::rotateLeft90()",
                  className());
}

void vpf_Feature::mirrorX() {
  throw ert_Error("%s:\nFunction is not implemented in %s", "void vpf_Feature::mirrorX()",
                  className());
}

void vpf_Feature::mirrorY() {
  throw ert_Error("%s:\nFunction is not implemented in %s", "void vpf_Feature::mirrorY()",
                  className());
}

void vpf_patchStatistics(const uint8_t* patch, int32_t imageWidth, int32_t width, int32_t height,
                         float& average, float& invDev) {
  uint32_t sum = 0;
  uint32_t squares = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    for (int32_t x = 0; x < width; ++x) {
      sum += row[x];
      squares += uint32_t{row[x]} * row[x];
    }
  }
  const auto inverseCount = static_cast<float>(1.0 / (int64_t{width} * height));
  average = static_cast<float>(sum) * inverseCount;
  const float variance = static_cast<float>(squares) * inverseCount - average * average;
  const double root = std::sqrt(static_cast<double>(variance));
  invDev = root > 0 ? static_cast<float>(1.0 / root) : 0.0f;
}

}  // namespace pictor
