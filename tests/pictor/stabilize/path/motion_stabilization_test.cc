#include "pictor/stabilize/path/motion_stabilization.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "pictor/stabilize/crop/cropper_util.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

CameraMotion MotionOf(float dx, float dy, float a = 1, float b = 0) {
  CameraMotion motion;
  *motion.mutable_translation() = TranslationAdapter::FromParameters(dx, dy);
  *motion.mutable_linear_similarity() = LinearSimilarityAdapter::FromParameters(dx, dy, a, b);
  *motion.mutable_affine() = AffineAdapter::From(motion.linear_similarity());
  *motion.mutable_homography() = HomographyAdapter::From(motion.linear_similarity());
  return motion;
}

std::vector<CameraMotion> Jitter(int n, float amplitude, int seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-amplitude, amplitude);
  std::vector<CameraMotion> motions;
  for (int i = 0; i < n; ++i) motions.push_back(MotionOf(jitter(random), jitter(random)));
  return motions;
}

// Where frame i's crop shows the scene point that the first frame shows at p: the stabilised view
// of a jittering camera should hardly move.
Vector2f StabilisedPoint(const std::vector<CameraMotion>& motions,
                         const std::vector<AffineModel>& crops, int i, Vector2f p) {
  AffineModel camera;
  for (int k = 1; k <= i; ++k) camera = AffineAdapter::Compose(camera, motions[k].affine());
  return AffineAdapter::TransformPoint(AffineAdapter::Compose(camera, crops[i]), p);
}

TEST(MotionStabilization, JitterWithinTheSlackIsRemovedForEveryType) {
  const std::vector<CameraMotion> motions = Jitter(30, 8, 4);
  for (auto type : {MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION,
                    MotionStabilizationOptions::STABILIZED_TYPE_SIMILARITY,
                    MotionStabilizationOptions::STABILIZED_TYPE_AFFINE,
                    MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING}) {
    MotionStabilizationOptions options;
    options.set_stabilized_type(type);
    MotionStabilization stabilization(options, kWidth, kHeight);
    std::vector<AffineModel> crops;
    const Vector2f scale =
        stabilization.ComputeStabilizedPath(motions, 0, 0, nullptr, &crops, nullptr, nullptr);
    EXPECT_EQ(scale.x, 0.75f);
    ASSERT_EQ(crops.size(), 30u);
    const Vector2f first = StabilisedPoint(motions, crops, 0, {320, 240});
    for (int i = 1; i < 30; ++i) {
      const Vector2f p = StabilisedPoint(motions, crops, i, {320, 240});
      EXPECT_LT((p - first).Norm(), 1.0f) << type << " " << i;
    }
  }
}

// A path that cannot be trusted gives way to the identity: every frame is cropped where it stands,
// and the next batch is tied to that.
TEST(MotionStabilization, FallsBackToIdentityPaths) {
  const auto is_identity = [](const AffineModel& crop) {
    return crop.dx() == 0 && crop.dy() == 0 && crop.a() == 1 && crop.b() == 0 && crop.c() == 0 &&
           crop.d() == 1;
  };
  MotionStabilizationOptions options;
  options.set_min_transform_determinant(1.5f);  // above a translation's 1: never invertible enough
  MotionStabilization stabilization(options, kWidth, kHeight);
  std::vector<AffineModel> crops;
  const std::string log = Logged([&] {
    stabilization.ComputeStabilizedPath(Jitter(12, 8, 3), 0, 4, nullptr, &crops, nullptr, nullptr);
  });
  EXPECT_THAT(log, ::testing::HasSubstr("Solution is not invertable, falling back to identity."));
  ASSERT_EQ(crops.size(), 12u);
  for (const AffineModel& crop : crops) EXPECT_TRUE(is_identity(crop)) << crop.ShortDebugString();

  // Motions the solver cannot state leave it without a solution.
  std::vector<CameraMotion> broken = Jitter(12, 8, 5);
  broken[6] = MotionOf(NAN, 0);
  MotionStabilization unsolvable(MotionStabilizationOptions(), kWidth, kHeight);
  const std::string unsolved = Logged(
      [&] { unsolvable.ComputeStabilizedPath(broken, 0, 0, nullptr, &crops, nullptr, nullptr); });
  EXPECT_THAT(unsolved, ::testing::HasSubstr("Could not find optimal solution via "
                                             "ComputeOptimalSpaceTimePath. Returning identity "
                                             "transforms."));
  ASSERT_EQ(crops.size(), 12u);
  for (const AffineModel& crop : crops) EXPECT_TRUE(is_identity(crop)) << crop.ShortDebugString();
}

TEST(MotionStabilization, KeepsLookAheadFramesPending) {
  MotionStabilization stabilization(MotionStabilizationOptions(), kWidth, kHeight);
  std::vector<AffineModel> crops;
  std::vector<CameraMotion> handed_out;
  const std::vector<CameraMotion> first = Jitter(10, 4, 1);
  const std::string log = Logged([&] {
    stabilization.ComputeStabilizedPath(first, 20, 4, nullptr, &crops, &handed_out, nullptr);
  });
  EXPECT_THAT(log, ::testing::HasSubstr("1/3 of the number of camera models."));
  EXPECT_EQ(crops.size(), 7u);
  ASSERT_EQ(handed_out.size(), 7u);
  EXPECT_EQ(handed_out[6].translation().dx(), first[6].translation().dx());
  // The next batch starts with the three frames kept back.
  stabilization.ComputeStabilizedPath(Jitter(5, 4, 2), 0, 0, nullptr, &crops, &handed_out, nullptr);
  EXPECT_EQ(crops.size(), 8u);
  EXPECT_EQ(handed_out[0].translation().dx(), first[7].translation().dx());
}

TEST(MotionStabilization, RetargetingMovesTheWindowToTheSalientPoints) {
  MotionStabilizationOptions options;
  options.set_crop_scale_x(0.5f);
  options.set_crop_scale_y(1);
  MotionStabilization stabilization(options, kWidth, kHeight);
  std::deque<SalientPointFrame> saliency(12);
  for (SalientPointFrame& frame : saliency) {
    SalientPoint* point = frame.add_point();
    point->set_norm_point_x(0.2f);
    point->set_norm_point_y(0.5f);
    point->set_left(0.1f);
    point->set_right(0.1f);
  }
  std::vector<AffineModel> crops;
  const Vector2f scale = stabilization.ComputeRetargetedPath(0, 0, saliency, &crops);
  EXPECT_EQ(scale.x, 0.5f);
  ASSERT_EQ(crops.size(), 12u);
  // The window's centre moves into the left half of the frame.
  EXPECT_LT(AffineAdapter::TransformPoint(crops[11], {320, 240}).x, 320 - 40);
}

TEST(MotionStabilization, AutomaticCropFindsTheLargestWindowThatPays) {
  MotionStabilizationOptions options;
  options.set_auto_crop(true);
  MotionStabilization still(options, kWidth, kHeight);
  std::vector<AffineModel> crops;
  // A still camera leaves no residual at the largest scale.
  Vector2f scale =
      still.ComputeStabilizedPath(Jitter(12, 0, 1), 0, 0, nullptr, &crops, nullptr, nullptr);
  EXPECT_FLOAT_EQ(scale.x, 0.95f);
  EXPECT_FLOAT_EQ(scale.y, 0.95f);
  // The crop transforms already hold the scale: the base window through them is the 0.95 window,
  // which the path's preference for larger crops widens up to the margin of 2 % of the frame.
  const CenteredCrop base(0.75f, 0.75f, kWidth, kHeight);
  const Vector2f corner = AffineAdapter::TransformPoint(crops[3], base.Map({0, 0}));
  EXPECT_GE(corner.x, kWidth * 0.02f - 0.1f);
  EXPECT_LE(corner.x, kWidth * 0.025f + 0.1f);
  EXPECT_GE(corner.y, kHeight * 0.02f - 0.1f);
  EXPECT_LE(corner.y, kHeight * 0.025f + 0.1f);

  // A shaking camera needs a smaller window.
  MotionStabilization shaky(options, kWidth, kHeight);
  scale = shaky.ComputeStabilizedPath(Jitter(30, 25, 3), 0, 0, nullptr, &crops, nullptr, nullptr);
  EXPECT_LT(scale.x, 0.95f);
  EXPECT_GE(scale.x, 0.75f);
}

TEST(MotionStabilization, RefusesWhatItCannotDo) {
  MotionStabilizationOptions translation;
  translation.set_stabilized_type(MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION);
  translation.set_auto_crop(true);
  std::vector<AffineModel> crops;
  EXPECT_DEATH(MotionStabilization(translation, kWidth, kHeight)
                   .ComputeStabilizedPath(Jitter(5, 1, 1), 0, 0, nullptr, &crops, nullptr, nullptr),
               "Auto-crop is not supported for STABILIZED_TYPE_TRANSLATION");
  std::vector<CameraMotion> motions = Jitter(5, 1, 1);
  motions[2].clear_linear_similarity();
  EXPECT_DEATH(MotionStabilization(MotionStabilizationOptions(), kWidth, kHeight)
                   .ComputeStabilizedPath(motions, 0, 0, nullptr, &crops, nullptr, nullptr),
               "model.has_linear_similarity()");

  MotionStabilizationOptions smoothing;
  smoothing.set_stabilized_type(MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING);
  MotionStabilization smoothed(smoothing, kWidth, kHeight);
  EXPECT_THAT(Logged([&] {
                smoothed.ComputeStabilizedPath(Jitter(40, 1, 1), 10, 4, nullptr, &crops, nullptr,
                                               nullptr);
              }),
              ::testing::HasSubstr("Set to at least 45"));
  // With auto crop the pre-smoothed type still warns of its look-ahead before it is refused.
  smoothing.set_auto_crop(true);
  EXPECT_DEATH(
      MotionStabilization(smoothing, kWidth, kHeight)
          .ComputeStabilizedPath(Jitter(40, 1, 1), 10, 4, nullptr, &crops, nullptr, nullptr),
      "Set to at least 45(.|\n)*Auto-crop is not supported");
}

TEST(MotionStabilization, GaussianSmoothingMirrorsAtTheEnds) {
  // Sigma 1 has radius 2; the rotations (1, 2, 3) extend to (2, 1, 1, 2, 3, 3, 2).
  std::vector<SimilarityModel> models;
  for (float r : {1.0f, 2.0f, 3.0f})
    models.push_back(SimilarityAdapter::FromParameters(5, 0, 1, r));
  GaussianSmoothModels(SimilarityAdapter::FromParameters(0, 0, 0, 1), nullptr, &models);
  const double w1 = std::exp(-0.5), w2 = std::exp(-2.0);
  const double norm = 1 + 2 * w1 + 2 * w2;
  EXPECT_NEAR(models[0].rotation(), (1 + w1 * (1 + 2) + w2 * (2 + 3)) / norm, 1e-5);
  EXPECT_NEAR(models[1].rotation(), 2, 1e-5);
  EXPECT_NEAR(models[2].rotation(), (3 + w1 * (2 + 3) + w2 * (1 + 2)) / norm, 1e-5);
  EXPECT_EQ(models[0].dx(), 5);  // A sigma of 0 leaves the parameter alone.

  std::vector<SimilarityModel> single{SimilarityAdapter::FromParameters(1, 2, 3, 4)};
  GaussianSmoothModels(SimilarityAdapter::FromParameters(1, 1, 1, 1), nullptr, &single);
  EXPECT_EQ(single[0].rotation(), 4);
}

TEST(MotionStabilization, PureTranslationsNeedNoPreTransforms) {
  MotionStabilizationOptions options;
  options.set_stabilized_type(MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING);
  const MotionStabilization stabilization(options, kWidth, kHeight);
  const std::vector<CameraMotion> motions = Jitter(8, 5, 2);
  std::vector<TranslationModel> translations;
  std::vector<AffineModel> pre_transforms;
  stabilization.ComputeSmoothedTranslations(motions, &translations, &pre_transforms);
  ASSERT_EQ(translations.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(translations[i].dx(), motions[i].translation().dx(), 1e-3) << i;
    EXPECT_NEAR(pre_transforms[i].a(), 1, 1e-6);
    EXPECT_NEAR(pre_transforms[i].dx(), 0, 1e-3);
  }

  // A steady roll is smoothed away into the pre-transforms, about the frame centre.
  std::vector<CameraMotion> rolling;
  for (int i = 0; i < 20; ++i) {
    const float angle = i % 2 ? 0.01f : -0.01f;
    rolling.push_back(MotionOf(0, 0, std::cos(angle), std::sin(angle)));
  }
  translations.clear();
  pre_transforms.clear();
  stabilization.ComputeSmoothedTranslations(rolling, &translations, &pre_transforms);
  const AffineModel& pre = pre_transforms[9];
  const Vector2f centre = AffineAdapter::TransformPoint(pre, {320, 240});
  EXPECT_NEAR(centre.x, 320, 1e-2);
  EXPECT_NEAR(centre.y, 240, 1e-2);
  EXPECT_GT(std::abs(pre.c()), 1e-3);
}

// Unsmoothed, a frame's pre-transform is what the path loses through the similarity conversion,
// whose rotation and scale are taken in double precision: for these turns a single-precision
// atan2 gives another last bit.
TEST(MotionStabilization, PreTransformsReadThePathInDoublePrecision) {
  MotionStabilizationOptions options;
  options.set_stabilized_type(MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING);
  options.set_gaussian_sigma(0);
  const MotionStabilization stabilization(options, kWidth, kHeight);
  for (const float angle :
       {0.00139999995f, 0.00490000006f, 0.0104999999f, 0.0230999999f, 0.0252f}) {
    const CameraMotion motion = MotionOf(3, -2, 1.01f * std::cos(angle), 1.01f * std::sin(angle));
    std::vector<TranslationModel> translations;
    std::vector<AffineModel> pre_transforms;
    stabilization.ComputeSmoothedTranslations({motion}, &translations, &pre_transforms);
    const LinearSimilarityModel& path = motion.linear_similarity();
    const LinearSimilarityModel lost = LinearSimilarityAdapter::Compose(
        LinearSimilarityAdapter::Invert(path),
        LinearSimilarityAdapter::From(SimilarityAdapter::From(path)));
    ASSERT_EQ(pre_transforms.size(), 1u);
    EXPECT_EQ(pre_transforms[0].a(), lost.a()) << angle;
    EXPECT_EQ(pre_transforms[0].c(), lost.b()) << angle;
  }
}

TEST(MotionStabilization, PathFramesContinueAcrossBatches) {
  const std::vector<CameraMotion> motions = Jitter(12, 3, 6);
  std::vector<AffineModel> crops(12);
  for (int i = 0; i < 12; ++i) crops[i] = AffineAdapter::FromParameters(i, -i, 1, 0, 0, 1);
  MotionStabilization one(MotionStabilizationOptions(), kWidth, kHeight);
  std::vector<StabilizedCameraPathFrame> all;
  one.ComputeCameraPathFrames(motions.begin(), motions.end(), crops, &all);
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0].stabilized_motion().SerializeAsString(),
            AffineAdapter::Compose3(AffineAdapter::Invert(crops[0]), motions[0].affine(), crops[0])
                .SerializeAsString());

  // Through two batches the accumulated camera path continues.
  MotionStabilization batches(MotionStabilizationOptions(), kWidth, kHeight);
  std::vector<AffineModel> batch_crops;
  std::vector<StabilizedCameraPathFrame> first, second;
  batches.ComputeStabilizedPath({motions.begin(), motions.begin() + 6}, 0, 0, nullptr, &batch_crops,
                                nullptr, &first);
  batches.ComputeStabilizedPath({motions.begin() + 6, motions.end()}, 0, 0, nullptr, &batch_crops,
                                nullptr, &second);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[0].camera_path().SerializeAsString(),
            AffineAdapter::Compose(first[5].camera_path(),
                                   AffineAdapter::From(motions[6].linear_similarity()))
                .SerializeAsString());

  std::vector<CameraMotion> invalid = motions;
  invalid[6].set_type(CameraMotion::INVALID);
  MotionStabilization restart(MotionStabilizationOptions(), kWidth, kHeight);
  std::vector<StabilizedCameraPathFrame> frames;
  restart.ComputeCameraPathFrames(invalid.begin(), invalid.end(), crops, &frames);
  EXPECT_EQ(frames[6].camera_path().SerializeAsString(), AffineModel().SerializeAsString());
  EXPECT_EQ(frames[6].motion_status(), StabilizedCameraPathFrame::MOTION_INVALID);
}

}  // namespace
}  // namespace video::stabilization
