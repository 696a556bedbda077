#include "pictor/face_toolkit/vde/pose.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vde_PoseEstimator);
EBS_DEFINE_CLASS(vde_LinearPoseEstimator);

namespace {

constexpr double kPi = 3.14159265358979323846;

// Below this a cosine counts as 0, and the angle moves by a ten-thousandth of itself.
constexpr double kSingularCosine = 0.0001;
// The limit below which an element or a sum of squares counts as 0, compared in double: as a
// float it would be one step larger, and a matrix element of exactly that float would take the
// degenerate branch.
constexpr double kTiny = 1e-10;

void checkConvention(vde_EulerConvention convention, const char* signature) {
  if (convention != vde_CONVENTION_0 && convention != vde_CONVENTION_1) {
    throw ert_Error("%s:\nunhandled convention '%i'", signature, static_cast<int32_t>(convention));
  }
}

ets_Float3DMat poseMatrix(const ets_Float3DVec& pose, vde_EulerConvention convention) {
  // Degrees times pi, then divided by 180: two roundings, in this order.
  double a = pose.x * kPi / 180;
  double b = pose.y * kPi / 180;
  const double c = pose.z * kPi / 180;
  if (std::cos(a) < kSingularCosine) a *= 0.9999;
  if (std::fabs(std::cos(b)) < kSingularCosine) b *= std::cos(b) >= 0 ? 0.9999 : 1.0001;
  const double ca = std::cos(a), sa = std::sin(a);
  const double cb = std::cos(b), sb = std::sin(b);
  const double cc = std::cos(c), sc = std::sin(c);
  const auto f = [](double value) { return static_cast<float>(value); };
  if (convention == vde_CONVENTION_0) {
    return {f(cb * cc),
            f(sa * sb * cc - ca * sc),
            f(-(sa * sc + ca * sb * cc)),
            f(cb * sc),
            f(ca * cc + sa * sb * sc),
            f(sa * cc - ca * sb * sc),
            f(sb),
            f(-sa * cb),
            f(ca * cb)};
  }
  return {f(cc * cb - sc * sa * sb),
          f(-sc * ca),
          f(-(sc * sa * cb + cc * sb)),
          f(sc * cb + cc * sa * sb),
          f(cc * ca),
          f(cc * sa * cb - sc * sb),
          f(ca * sb),
          f(-sa),
          f(ca * cb)};
}

float degrees(double y, double x) { return static_cast<float>(std::atan2(y, x) * 180 / kPi); }

// Where the angle is undefined, +-180 degrees by the sign of one element.
float halfTurn(bool positive) { return positive ? 180.0f : -180.0f; }

ets_Float3DVec anglesOf(const ets_Float3DMat& matrix, vde_EulerConvention convention) {
  const auto& m = matrix.m;
  ets_Float3DVec pose;  // (tilt, pan, roll)
  if (convention == vde_CONVENTION_0) {
    const float q = m[2][1] * m[2][1] + m[2][2] * m[2][2];
    if (std::fabs(m[2][2]) > kTiny) {
      const double s = m[2][2] >= 0 ? 1 : -1;
      pose.x = degrees(-s * m[2][1], s * m[2][2]);
      pose.y = degrees(m[2][0], s * std::sqrt(static_cast<double>(q)));
      pose.z = degrees(s * m[1][0], s * m[0][0]);
    } else if (q > kTiny) {
      pose.x = halfTurn(m[2][1] < 0);
      pose.y = degrees(m[2][0], std::sqrt(static_cast<double>(q)));
      pose.z = degrees(m[1][0], m[0][0]);
    } else {
      pose.x = 0;
      pose.y = halfTurn(m[2][0] > 0);
      pose.z = degrees(-m[0][1], m[1][1]);
    }
    return pose;
  }
  const float q = m[2][0] * m[2][0] + m[2][2] * m[2][2];
  if (std::fabs(m[2][2]) > kTiny) {
    pose.x = degrees(-m[2][1], std::sqrt(static_cast<double>(q)));
    pose.y = degrees(m[2][0], m[2][2]);
    pose.z = degrees(-m[0][1], m[1][1]);
  } else if (q > kTiny) {
    pose.x = degrees(-m[2][1], std::sqrt(static_cast<double>(q)));
    pose.y = halfTurn(m[2][0] > 0);
    pose.z = degrees(-m[0][1], m[1][1]);
  } else {
    pose.x = halfTurn(m[2][1] < 0);
    pose.y = 0;
    pose.z = degrees(-m[1][2], -m[0][2]);
  }
  return pose;
}

}  // namespace

ets_Float3DMat vde_poseMat(const ets_Float3DVec& poseVec, vde_EulerConvention convention) {
  checkConvention(convention,
                  "ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention "
                  "conventionA )");
  return poseMatrix(poseVec, convention);
}

ets_Float3DVec vde_poseVec(const ets_Float3DMat& poseMat, vde_EulerConvention convention) {
  checkConvention(convention,
                  "ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention "
                  "conventionA )");
  return anglesOf(poseMat, convention);
}

ets_Float3DMat vde_rigidMat(const ets_FloatVec& rigidVec, vde_EulerConvention convention) {
  constexpr const char* kSignature =
      "ets_Float3DMat vde_rigidMat( const ets_FloatVec& rigidVecA, vde_EulerConvention "
      "conventionA )";
  if (rigidVec.size() < 4) throw ert_Error("%s:\nrigidVecA.size() < 4", kSignature);
  checkConvention(convention, kSignature);
  ets_Float3DMat mat = poseMatrix({rigidVec[0], rigidVec[1], rigidVec[2]}, convention);
  return mat *= rigidVec[3];
}

ets_FloatVec vde_rigidVec(const ets_Float3DMat& rigidMat, vde_EulerConvention convention) {
  checkConvention(convention,
                  "ets_FloatVec vde_rigidVec( const ets_Float3DMat& rigidMatA, vde_EulerConvention "
                  "conventionA )");
  const ets_Float3DVec angles = anglesOf(rigidMat, convention);
  const float determinant = rigidMat.det();
  ets_FloatVec rigid;
  rigid.size(4);
  rigid[0] = angles.x;
  rigid[1] = angles.y;
  rigid[2] = angles.z;
  rigid[3] = static_cast<float>(std::pow(static_cast<double>(determinant), 1.0 / 3));
  return rigid;
}

void vde_mirrorPoseMat(ets_Float3DMat& poseMat, vde_EulerConvention convention) {
  const ets_Float3DVec pose = vde_poseVec(poseMat, convention);
  poseMat = vde_poseMat({pose.x, -pose.y, pose.z}, convention);
}

ets_Float3DVec vde_ulsToCenter(const ets_Float3DVec& uls, int32_t width, int32_t height) {
  return {uls.x + uls.z * (width >> 1), uls.y + uls.z * (height >> 1), uls.z};
}

ets_Float3DVec vde_centerToUls(const ets_Float3DVec& center, int32_t width, int32_t height) {
  return {center.x - center.z * (width >> 1), center.y - center.z * (height >> 1), center.z};
}

void vde_PoseEstimator::describe(ebs_Schema<Self>&) {}

void vde_PoseEstimator::process(const egp_SpatialGraph&, ets_Float3DMat&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_PoseEstimator::process( const egp_SpatialGraph& graphA, "
                  "ets_Float3DMat& outPoseMatA ) const",
                  className());
}

void vde_PoseEstimator::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                ets_Float3DMat& poseMat) const {
  if (const auto* bytes = ebs_cast<eim_ByteImage>(&image)) {
    process(*bytes, graph, poseMat);
  } else {
    process(graph, poseMat);
  }
}

void vde_LinearPoseEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph = ", &Self::refGraphE);
}

void vde_LinearPoseEstimator::process(const egp_SpatialGraph& graph,
                                      ets_Float3DMat& poseMat) const {
  const auto* model = refGraphE.as<egp_SpatialGraph>();
  if (!model) {
    throw ert_Error("%s:\nref graph missing",
                    "void vde_LinearPoseEstimator::process( const egp_SpatialGraph& graphA, "
                    "ets_Float3DMat& outPoseMatA ) const");
  }
  poseMat = egp_rigidAlt3D(*model, graph).mat;
  const ets_Float3DVec first = poseMat.row(0);
  const float length = std::sqrt(first * first);
  if (length > 0) poseMat *= 1 / length;
}

}  // namespace pictor
