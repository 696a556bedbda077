#include "pictor/face_toolkit/vde/pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr double kPi = 3.14159265358979323846;

// The standard right-handed rotations, in double.
struct Mat {
  double m[3][3];
  Mat operator*(const Mat& o) const {
    Mat r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};
Mat Rx(double a) { return {{{1, 0, 0}, {0, cos(a), -sin(a)}, {0, sin(a), cos(a)}}}; }
Mat Ry(double a) { return {{{cos(a), 0, sin(a)}, {0, 1, 0}, {-sin(a), 0, cos(a)}}}; }
Mat Rz(double a) { return {{{cos(a), -sin(a), 0}, {sin(a), cos(a), 0}, {0, 0, 1}}}; }

void ExpectNear(const ets_Float3DMat& got, const Mat& want, double tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << i << j;
}

TEST(PoseTest, MatricesAreTheProductsOfTheConventions) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 50; ++trial) {
    const double tilt = random() % 170 - 85.0;
    const double pan = random() % 170 - 85.0;
    const double roll = random() % 359 - 179.0;
    const double t = tilt * kPi / 180, p = pan * kPi / 180, r = roll * kPi / 180;
    const ets_Float3DVec pose(tilt, pan, roll);
    ExpectNear(vde_poseMat(pose, vde_CONVENTION_0), Rz(r) * Ry(-p) * Rx(-t), 1e-6);
    ExpectNear(vde_poseMat(pose, vde_CONVENTION_1), Rz(r) * Rx(-t) * Ry(-p), 1e-6);
  }
}

TEST(PoseTest, ConventionsRoundTrip) {
  std::mt19937 random(9);
  for (int trial = 0; trial < 200; ++trial) {
    const ets_Float3DVec pose(random() % 17998 / 100.0f - 89.99f,
                              random() % 17998 / 100.0f - 89.99f,
                              random() % 35999 / 100.0f - 179.99f);
    for (const auto convention : {vde_CONVENTION_0, vde_CONVENTION_1}) {
      const ets_Float3DVec back = vde_poseVec(vde_poseMat(pose, convention), convention);
      EXPECT_NEAR(back.x, pose.x, 2e-3) << convention;
      EXPECT_NEAR(back.y, pose.y, 2e-3) << convention;
      EXPECT_NEAR(back.z, pose.z, 2e-3) << convention;
    }
  }
}

TEST(PoseTest, GuardsAndSpecialPoses) {
  ExpectNear(vde_poseMat({0, 0, 90}, vde_CONVENTION_0), Rz(kPi / 2), 1e-6);
  // Pan 90 moves to 89.991 degrees; tilt 180 to 179.982.
  EXPECT_NEAR(vde_poseMat({0, 90, 0}, vde_CONVENTION_0).m[0][0], cos(89.991 * kPi / 180), 1e-6);
  EXPECT_NEAR(vde_poseMat({180, 0, 0}, vde_CONVENTION_0).m[1][1], cos(179.982 * kPi / 180), 1e-6);
  const ets_Float3DMat a = vde_poseMat({0, 30, 40}, vde_CONVENTION_0);
  const ets_Float3DMat b = vde_poseMat({0, 30, 40}, vde_CONVENTION_1);
  EXPECT_TRUE(a == b);
  EXPECT_TOOLKIT_ERROR(vde_poseMat({}, static_cast<vde_EulerConvention>(2)),
                       "unhandled convention '2'");
}

TEST(PoseTest, TheDegenerateLimitIsADouble) {
  // 1e-10 as a float lies just above 1e-10, so an element of that value is not degenerate.
  ets_Float3DMat matrix;
  matrix.m[0][0] = matrix.m[1][1] = 1;
  matrix.m[2][1] = -1;
  matrix.m[2][2] = 1e-10f;
  EXPECT_NEAR(vde_poseVec(matrix, vde_CONVENTION_0).x, 90, 1e-3);
  matrix.m[2][1] = 0;
  matrix.m[2][0] = 1;
  EXPECT_NEAR(vde_poseVec(matrix, vde_CONVENTION_1).y, 90, 1e-3);
  // Below it the degenerate answers stand.
  matrix.m[2][2] = 1e-11f;
  EXPECT_EQ(vde_poseVec(matrix, vde_CONVENTION_1).y, 180);
}

TEST(PoseTest, RigidFormsCarryTheScale) {
  ets_FloatVec rigid;
  rigid.size(4);
  rigid[0] = 10;
  rigid[1] = -20;
  rigid[2] = 30;
  rigid[3] = 2;
  const ets_FloatVec back = vde_rigidVec(vde_rigidMat(rigid, vde_CONVENTION_1), vde_CONVENTION_1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], rigid[i], 1e-4);
  rigid.size(3);
  EXPECT_TOOLKIT_ERROR(vde_rigidMat(rigid, static_cast<vde_EulerConvention>(5)),
                       "rigidVecA.size() < 4");
}

TEST(PoseTest, MirroringNegatesThePan) {
  ets_Float3DMat mat = vde_poseMat({5, 20, 10}, vde_CONVENTION_0);
  vde_mirrorPoseMat(mat, vde_CONVENTION_0);
  EXPECT_TRUE(mat == vde_poseMat({5, -20, 10}, vde_CONVENTION_0));
  const ets_Float3DVec center = vde_ulsToCenter({10, 20, 2}, 25, 10);
  EXPECT_EQ(center.x, 34);
  EXPECT_EQ(center.y, 30);
  EXPECT_EQ(vde_centerToUls(center, 25, 10).x, 10);
}

TEST(PoseTest, LinearEstimatorNeedsItsModel) {
  vde_LinearPoseEstimator estimator;
  ets_Float3DMat mat;
  EXPECT_TOOLKIT_ERROR(estimator.process(egp_SpatialGraph(), mat), "ref graph missing");
  EXPECT_TOOLKIT_ERROR(vde_PoseEstimator().process(egp_SpatialGraph(), mat),
                       "function is not implemented in vde_PoseEstimator");
}

}  // namespace
}  // namespace pictor
