#include "pictor/face_toolkit/eim/camera.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 100;
constexpr double kDefaultWidth = 320;
constexpr double kDefaultHeight = 240;
constexpr double kDefaultVisualAngle = 0.5026548245743669;  // 28.8 degrees

bool near(double a, double b) {
  return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 0.0001;
}

}  // namespace

EBS_DEFINE_CLASS(eim_Camera);

void eim_Camera::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeCamera);
  s.reader(&Self::readCamera);
  s.copied(&Self::projectionMatrix);
  s.copied(&Self::baseWidth);
  s.copied(&Self::vergenceAngle);
}

eim_Camera::eim_Camera() {
  computeProjectionMatrix(kDefaultWidth, kDefaultHeight, kDefaultVisualAngle);
}

void eim_Camera::computeProjectionMatrix(double width, double height, double visualAngle) {
  if (visualAngle == 0) {
    throw ert_RangeError(
        "void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual "
        "angle is zero");
  }
  const double focal = width / (2 * std::tan(visualAngle / 2));
  const double rows[3][3] = {{focal, 0, -width / 2}, {0, -focal, -height / 2}, {0, 0, -1}};
  std::copy(&rows[0][0], &rows[0][0] + 9, &projectionMatrix.m[0][0]);
}

bool eim_Camera::operator==(const eim_Camera& other) const {
  return projectionMatrix == other.projectionMatrix && near(baseWidth, other.baseWidth) &&
         near(vergenceAngle, other.vergenceAngle);
}

void eim_Camera::writeCamera(esm_OutStream& out) const {
  ebs_Object::write(out);
  out << ebs_Version(kVersion);
  out.label("projection matrix:\n") << projectionMatrix;
  out.label("\n");
  out.field("base width = ", baseWidth);
  out.field("vergence angle = ", vergenceAngle);
}

void eim_Camera::readCamera(esm_InStream& in) {
  ebs_Object::read(in);
  ebs_Version(kVersion).readStored(in, classId());
  in.field("projection matrix:", projectionMatrix);
  in.field("base width =", baseWidth);
  in.field("vergence angle =", vergenceAngle);
}

}  // namespace pictor
