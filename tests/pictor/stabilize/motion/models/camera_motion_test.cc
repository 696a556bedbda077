#include "pictor/stabilize/motion/models/camera_motion.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);

CameraMotion MotionOf(float dx, float dy, float a, float b) {
  CameraMotion motion;
  *motion.mutable_translation() = TranslationAdapter::FromParameters(dx, dy);
  *motion.mutable_linear_similarity() = LinearSimilarityAdapter::FromParameters(dx, dy, a, b);
  *motion.mutable_homography() = HomographyAdapter::From(motion.linear_similarity());
  return motion;
}

TEST(CameraMotion, ReadsAsTheBestModelItHolds) {
  CameraMotion motion;
  motion.mutable_translation()->set_dx(3);
  MixtureHomography mixture;
  CameraMotionToMixtureHomography(motion, &mixture);
  ASSERT_EQ(mixture.model_size(), 1);
  EXPECT_EQ(mixture.model(0).h_02(), 3);
  motion.mutable_linear_similarity()->set_b(0.5);
  CameraMotionToMixtureHomography(motion, &mixture);
  EXPECT_EQ(mixture.model(0).h_01(), -0.5);
}

TEST(CameraMotion, ComposesModelsAndKeepsTheWorseFigures) {
  CameraMotion lhs = MotionOf(1, 0, 2, 0);
  CameraMotion rhs = MotionOf(10, 0, 1, 0);
  lhs.set_flags(2);
  rhs.set_flags(64);
  rhs.set_type(CameraMotion::UNSTABLE_SIM);
  lhs.set_match_frame(-1);
  rhs.set_match_frame(-1);
  lhs.set_homography_inlier_coverage(0.9);
  rhs.set_homography_inlier_coverage(0.5);
  rhs.mutable_mixture_homography();

  CameraMotion both;
  EXPECT_THAT(Logged([&] { both = ComposeCameraMotions(lhs, rhs); }),
              ::testing::HasSubstr("not closed under composition"));
  EXPECT_EQ(both.translation().dx(), 11);
  EXPECT_EQ(both.homography().h_02(), 21);
  EXPECT_FALSE(both.has_affine() || both.has_mixture_homography());
  EXPECT_EQ(both.type(), CameraMotion::UNSTABLE_SIM);
  EXPECT_EQ(both.flags(), 66);
  EXPECT_EQ(both.match_frame(), -2);
  EXPECT_EQ(both.homography_inlier_coverage(), 0.5);
  EXPECT_EQ(InvertCameraMotion(both).linear_similarity().dx(), -10.5);
}

TEST(CameraMotion, RefinementClosesTheLoopWithTheModelsThatCanBeTrusted) {
  std::vector<CameraMotion> motions = {MotionOf(99, 0, 1, 0), MotionOf(4, 1, 1.1, 0.1),
                                       MotionOf(-2, 5, 0.9, 0)};
  const CameraMotion round_trip = ComposeCameraMotions(ComposeCameraMotions(motions[1], motions[2]),
                                                       RefineCameraMotion(motions));
  EXPECT_LT(Disagreement(round_trip.homography(), {}, kSize), 1e-3);

  for (int type = CameraMotion::VALID; type <= CameraMotion::INVALID; ++type) {
    motions[2].set_type(static_cast<CameraMotion::Type>(type));
    const CameraMotion refined = RefineCameraMotion(motions);
    EXPECT_EQ(refined.homography().h_02() == 99, type >= CameraMotion::UNSTABLE_SIM);
    EXPECT_EQ(refined.linear_similarity().dx() == 99, type >= CameraMotion::UNSTABLE);
    EXPECT_EQ(refined.translation().dx(), type == CameraMotion::INVALID ? 99 : -2);
  }
}

TEST(CameraMotion, SubtractsAMixtureWithItsSigmaAsAFractionOfTheHeight) {
  std::vector<CameraMotion> motions(2);
  motions[0].set_mixture_row_sigma(0.25);
  *motions[0].mutable_mixture_homography()->add_model() = Shift(0, 0);
  *motions[0].mutable_mixture_homography()->add_model() = Shift(10, 0);
  motions[1].mutable_translation()->set_dy(2);

  // Two Gaussians of sigma 120 around the rows 120 and 360 blend as a logistic function.
  RegionFlowFeatureList sheared = GridFeatures(kSize, 40, [](Vector2f p) {
    return p + Vector2f{10 / (1 + std::exp((240 - p.y) / 60)), 0};
  });
  RegionFlowFeatureList shifted = GridFeatures(kSize, 40, AsPointMap(Shift(0, 2)));
  std::vector<RegionFlowFeatureList*> lists = {&sheared, &shifted};
  SubtractCameraMotionFromFeatures(motions, &lists);
  for (const RegionFlowFeatureList* list : lists) {
    for (const auto& feature : list->feature()) ASSERT_LT(FeatureFlow(feature).Norm(), 1e-3);
  }
}

TEST(CameraMotion, ResetsDeriveOnlyTheModelsThatArePresent) {
  CameraMotion motion = MotionOf(4, 1, 1.1, 0.1);
  motion.mutable_mixture_homography()->add_model()->set_h_20(1);
  ResetToTranslation(motion.translation(), &motion);
  EXPECT_EQ(motion.type(), CameraMotion::UNSTABLE);
  EXPECT_EQ(motion.linear_similarity().a(), 1);
  EXPECT_EQ(Disagreement(motion.mixture_homography().model(0), Shift(4, 1), kSize), 0);
  EXPECT_EQ(motion.mixture_homography().variation(), MixtureHomography::VARY_NONE);
  EXPECT_FALSE(motion.has_affine());

  ResetToIdentity(&motion, true);
  EXPECT_EQ(motion.type(), CameraMotion::VALID);
  EXPECT_TRUE(motion.has_homography());
  EXPECT_EQ(Disagreement(motion.homography(), {}, kSize), 0);
}

TEST(CameraMotion, SummarisesFlagsAndCoverage) {
  CameraMotion motion;
  motion.set_flags(0x13);
  motion.set_blurriness(0.5);
  EXPECT_EQ(CameraMotionFlagsToString(motion), "SHOT_BOUNDARY|BLURRY_FRAME 0.50|");
  motion.add_mixture_inlier_coverage(0.25);
  motion.add_mixture_inlier_coverage(0.75);
  EXPECT_EQ(InlierCoverage(motion, false), 0.5);
  EXPECT_EQ(InlierCoverage(motion, true), 1);
}

}  // namespace
}  // namespace video::stabilization
