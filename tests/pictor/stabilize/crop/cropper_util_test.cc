#include "pictor/stabilize/crop/cropper_util.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

CameraMotion StillMotion(CameraMotion::Type type = CameraMotion::VALID) {
  CameraMotion motion;
  *motion.mutable_linear_similarity() = LinearSimilarityModel();
  *motion.mutable_homography() = Homography();
  motion.set_type(type);
  return motion;
}

TEST(WarpGrid, LastColumnAndRowSitOnTheFramesLastPixel) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 100, 60, 32);
  EXPECT_EQ(grid.dim_x, 5);
  EXPECT_EQ(grid.dim_y, 3);
  EXPECT_EQ(grid.verts[4].x, 99);
  EXPECT_EQ(grid.verts[2 * 5].y, 59);
  EXPECT_EQ(grid.verts[3].x, 96);
}

TEST(WarpGrid, ExtendingTheBorderRestoresRegularCells) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 100, 60, 32);
  ExtendWarpGridBorder(&grid);
  for (int i = 0; i < grid.dim_y; ++i) {
    for (int k = 0; k < grid.dim_x; ++k) {
      EXPECT_NEAR(grid.verts[i * grid.dim_x + k].x, 32 * k, 1e-4) << i << " " << k;
      EXPECT_NEAR(grid.verts[i * grid.dim_x + k].y, 32 * i, 1e-4) << i << " " << k;
    }
  }
}

TEST(WarpGrid, ExtendingAGridOfFullCellsChangesNothing) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 97, 65, 32);
  const std::vector<Vector2f> before = grid.verts;
  ExtendWarpGridBorder(&grid);
  EXPECT_EQ(grid.verts, before);
}

TEST(WarpGrid, ExtendingFollowsATransformedGrid) {
  // A sheared grid keeps its shear in the extended border.
  WarpGrid grid;
  InitializeWarpGrid(&grid, 100, 60, 32);
  for (Vector2f& v : grid.verts) v = {v.x + 0.5f * v.y, v.y};
  ExtendWarpGridBorder(&grid);
  const Vector2f corner = grid.verts.back();
  EXPECT_NEAR(corner.x, 128 + 0.5f * 64, 1e-3);
  EXPECT_NEAR(corner.y, 64, 1e-3);
}

TEST(WarpGrid, ClampsEveryVertex) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 100, 60, 32);
  ClampWarpGrid(2, 3, 50, 90, &grid);
  EXPECT_EQ(grid.verts[0], (Vector2f{3, 2}));
  EXPECT_EQ(grid.verts.back(), (Vector2f{90, 50}));
}

TEST(CompactWarpGrid, HoldsDisplacementsOnlyWhereTheGridWasClamped) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 100, 60, 32);
  CompactWarpGrid compact;
  ToCompactWarpGrid(grid, &compact);
  ASSERT_EQ(compact.displacements.size(), 2u * 15);
  EXPECT_FLOAT_EQ(compact.extent_scale_x, 100.0f / 160);
  EXPECT_FLOAT_EQ(compact.extent_scale_y, 60.0f / 96);
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 5; ++k) {
      const uint16_t dx = compact.displacements[2 * (i * 5 + k)];
      const uint16_t dy = compact.displacements[2 * (i * 5 + k) + 1];
      EXPECT_EQ(dx, k == 4 ? FloatToHalf(-29.0f / 100) : 0) << k;
      EXPECT_EQ(dy, i == 2 ? FloatToHalf(-5.0f / 60) : 0) << i;
    }
  }
}

// Half the frame width is exactly 0.5 when divided by the width; times the float reciprocal of 82
// it would be 0.49999997, which the truncation writes as the half below 0.5.
TEST(CompactWarpGrid, DividesDisplacementsByTheFrameSize) {
  WarpGrid grid;
  InitializeWarpGrid(&grid, 82, 82, 82);
  grid.verts[0] += Vector2f{41, 41};
  CompactWarpGrid compact;
  ToCompactWarpGrid(grid, &compact);
  EXPECT_EQ(compact.displacements[0], 0x3800);
  EXPECT_EQ(compact.displacements[1], 0x3800);
}

TEST(FloatToHalf, TruncatesTheMantissa) {
  const struct {
    float value;
    uint16_t half;
  } cases[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},
      {1e6f, 0x7C00},  // Beyond the range: infinity.
      {-1e6f, 0xFC00},
      {1e-9f, 0x0000},  // Below the subnormals: zero.
      {-1e-9f, 0x8000},
      {5.9604645e-8f, 0x0001},                     // The smallest subnormal.
      {6.0975552e-5f, 0x03FF},                     // The largest subnormal.
      {1.0f + 1.0f / 1024 + 1.0f / 2048, 0x3C01},  // Rounding would give 0x3C02.
      {1.0f + 1.0f / 1024 - 1e-7f, 0x3C00},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
  EXPECT_EQ(FloatToHalf(std::numeric_limits<float>::infinity()), 0x7C00);
  EXPECT_GT(FloatToHalf(std::nanf("")) & 0x3FF, 0);
}

TEST(CenteredCrop, MapsTheFrameOntoItsCentredWindowAndBack) {
  const CenteredCrop crop(0.8f, 0.5f, 200, 100);
  EXPECT_FLOAT_EQ(crop.offset_x, 20);
  EXPECT_FLOAT_EQ(crop.offset_y, 25);
  const AffineModel forward = CenteredCropToAffine(crop);
  const Vector2f corner = AffineAdapter::TransformPoint(forward, {200, 100});
  EXPECT_FLOAT_EQ(corner.x, 180);
  EXPECT_FLOAT_EQ(corner.y, 75);
  const Vector2f back =
      AffineAdapter::TransformPoint(CenteredCropToAffineInverse(crop), crop.Map({37, 11}));
  EXPECT_NEAR(back.x, 37, 1e-4);
  EXPECT_NEAR(back.y, 11, 1e-4);
}

TEST(CenteredCrop, RefusesAScaleOfZero) {
  EXPECT_DEATH(CenteredCrop(0, 1, 10, 10), "Check failed: crop_scale_x > 0 ");
}

TEST(CameraModels, GatherTheRequestedKinds) {
  CameraMotion motion = StillMotion();
  motion.mutable_linear_similarity()->set_b(0.1f);
  motion.mutable_linear_similarity()->set_dx(4);
  const CameraMotionRefs motions{motion};
  std::vector<AffineModel> lower;
  GetLowerParamCameraModels(motions, CropModelOptions(), &lower);
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_FLOAT_EQ(lower[0].b(), -0.1f);
  EXPECT_FLOAT_EQ(lower[0].c(), 0.1f);
  EXPECT_FLOAT_EQ(lower[0].dx(), 4);

  CropModelOptions affine;
  affine.set_lower_param_camera_model(CropModelOptions::AFFINE);
  EXPECT_DEATH(GetLowerParamCameraModels(motions, affine, &lower),
               "Affine requested in CropperOptions but not present.");
}

TEST(CameraModels, TheLastValidMotionDecidesOnMixtures) {
  CropModelOptions options;
  options.set_higher_param_camera_model(CropModelOptions::MIXTURE_HOMOGRAPHY);
  std::vector<CameraMotion> motions(3, StillMotion());
  for (CameraMotion& motion : motions) {
    motion.mutable_mixture_homography()->add_model();
    motion.set_mixture_row_sigma(0.1f);
  }
  motions[0].set_mixture_spectrum_index(0);
  motions[2].set_type(CameraMotion::INVALID);
  std::vector<Homography> higher;
  CameraMixtures mixtures;
  const CameraMotionRefs refs(motions.begin(), motions.end());
  EXPECT_FALSE(GetHigherParamCameraModels(refs, options, &higher, &mixtures));
  EXPECT_EQ(higher.size(), 3u);
  EXPECT_EQ(mixtures.homography.size(), 3u);
  EXPECT_FLOAT_EQ(mixtures.row_sigma, 0.1f);

  motions[1].set_mixture_spectrum_index(2);
  const CameraMotionRefs again(motions.begin(), motions.end());
  CameraMixtures more;
  EXPECT_TRUE(GetHigherParamCameraModels(again, options, &higher, &more));

  motions[2].set_mixture_row_sigma(0.2f);
  const CameraMotionRefs uneven(motions.begin(), motions.end());
  EXPECT_DEATH(GetHigherParamCameraModels(uneven, options, &higher, &more),
               "Only camera motions with uniform mixture sigma");
}

TEST(CameraModels, AMotionWithoutTheRequestedKindIsFatal) {
  using Kinds = CropModelOptions;
  struct Case {
    Kinds::LowerParamCameraModel lower;
    Kinds::HigherParamCameraModel higher;
    void (*spoil)(CameraMotion*);
    const char* line;
  };
  const Case cases[] = {
      {Kinds::TRANSLATION, Kinds::HOMOGRAPHY, [](CameraMotion* m) { m->clear_translation(); },
       "Check failed: motion->get().has_translation() Translation requested in CropperOptions but "
       "not present."},
      {Kinds::LINEAR_SIMILARITY, Kinds::HOMOGRAPHY,
       [](CameraMotion* m) { m->clear_linear_similarity(); },
       "Check failed: motion->get().has_linear_similarity() LinearSimilarity requested in "
       "CropperOptions but not present."},
      {Kinds::AFFINE, Kinds::HOMOGRAPHY, [](CameraMotion* m) { m->clear_affine(); },
       "Check failed: motion->get().has_affine() Affine requested in CropperOptions but not "
       "present."},
      {Kinds::TRANSLATION, Kinds::HOMOGRAPHY, [](CameraMotion* m) { m->clear_homography(); },
       "Check failed: motion->get().has_homography() Homography requested in CropperOptions, but "
       "not present."},
      {Kinds::TRANSLATION, Kinds::MIXTURE_HOMOGRAPHY,
       [](CameraMotion* m) { m->clear_mixture_homography(); },
       "Check failed: motion->get().has_mixture_homography() Mixture Homography requested in "
       "CropperOptions, but not present."},
      {Kinds::TRANSLATION, Kinds::MIXTURE_HOMOGRAPHY,
       [](CameraMotion* m) { m->clear_homography(); },
       "Check failed: motion->get().has_homography() Homography required as fallback for "
       "mixtures."},
      {Kinds::TRANSLATION, Kinds::MIXTURE_HOMOGRAPHY,
       [](CameraMotion* m) { m->set_mixture_row_sigma(0); },
       "Check failed: motion->get().mixture_row_sigma() > 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CameraMotion motion = StillMotion();
    *motion.mutable_translation() = TranslationModel();
    *motion.mutable_affine() = AffineModel();
    motion.mutable_mixture_homography()->add_model();
    motion.set_mixture_row_sigma(0.1f);
    c.spoil(&motion);
    CropModelOptions options;
    options.set_lower_param_camera_model(c.lower);
    options.set_higher_param_camera_model(c.higher);
    const CameraMotionRefs motions{motion};
    std::vector<AffineModel> lower;
    std::vector<Homography> higher;
    CameraMixtures mixtures;
    EXPECT_DEATH(
        {
          GetLowerParamCameraModels(motions, options, &lower);
          GetHigherParamCameraModels(motions, options, &higher, &mixtures);
        },
        Quoted(c.line));
  }
  // Later mixture motions must agree with the first.
  CropModelOptions options;
  options.set_higher_param_camera_model(Kinds::MIXTURE_HOMOGRAPHY);
  std::vector<CameraMotion> motions(2, StillMotion());
  for (CameraMotion& motion : motions) {
    motion.mutable_mixture_homography()->add_model();
    motion.set_mixture_row_sigma(0.1f);
  }
  motions[1].mutable_mixture_homography()->add_model();
  const CameraMotionRefs refs(motions.begin(), motions.end());
  std::vector<Homography> higher;
  CameraMixtures mixtures;
  EXPECT_DEATH(GetHigherParamCameraModels(refs, options, &higher, &mixtures),
               Quoted("Check failed: num_mixture_models == "
                      "motion->get().mixture_homography().model_size() Only camera motions with "
                      "same number of mixtures are currently supported."));
}

class CropLength : public ::testing::Test {
 protected:
  std::vector<int> Keyframes(const std::vector<CameraMotion>& motions) {
    CropLengthRecommendation recommendation(options_, CropModelOptions(), 640, 480, 0.8f, 0.8f);
    return recommendation.ComputeKeyframes(motions, std::vector<AffineModel>(motions.size()));
  }
  int Interval(const std::vector<CameraMotion>& motions) {
    CropLengthRecommendation recommendation(options_, CropModelOptions(), 640, 480, 0.8f, 0.8f);
    const std::vector<AffineModel> crops(motions.size());
    return recommendation.BestCropInterval(CameraMotionRefs(motions.begin(), motions.end()),
                                           AffineModelRefs(crops.begin(), crops.end()));
  }
  CropLengthRecommendationOptions options_;
};

TEST_F(CropLength, ShortClipsSplitAfterTheirFirstFrame) {
  EXPECT_EQ(Interval(std::vector<CameraMotion>(2, StillMotion())), 1);
  options_.set_use_max_interval(true);
  EXPECT_EQ(Interval(std::vector<CameraMotion>(100, StillMotion())), 60);
}

TEST_F(CropLength, StopsSplittingAtTheMinimalInterval) {
  EXPECT_THAT(Keyframes(std::vector<CameraMotion>(5, StillMotion())), ::testing::ElementsAre(4));
  EXPECT_THAT(Keyframes(std::vector<CameraMotion>(4, StillMotion())), ::testing::IsEmpty());
}

TEST_F(CropLength, AnUnstableSecondFrameEndsTheSearchAtOnce) {
  std::vector<CameraMotion> motions(20, StillMotion());
  motions[1].set_type(CameraMotion::UNSTABLE_SIM);
  EXPECT_EQ(Interval(motions), 1);
}

TEST_F(CropLength, ADriftingCropPathEndsTheInterval) {
  // The camera pans while the crop path stands still: the sample points drift by 6 pixels a frame,
  // about 0.0075 of the diagonal, so the drift passes 0.05 after 7 frames and 0.15 after 20. The
  // mixtures say the same as the homographies.
  for (auto higher : {CropModelOptions::HOMOGRAPHY, CropModelOptions::MIXTURE_HOMOGRAPHY}) {
    std::vector<CameraMotion> motions(40, StillMotion());
    for (CameraMotion& motion : motions) {
      motion.mutable_linear_similarity()->set_dx(6);
      motion.mutable_homography()->set_h_02(6);
      for (int k = 0; k < 3; ++k)
        *motion.mutable_mixture_homography()->add_model() = motion.homography();
      motion.set_mixture_row_sigma(0.1f);
      motion.set_mixture_spectrum_index(0);
      motion.set_homography_inlier_coverage(1);
    }
    const std::vector<AffineModel> crops(motions.size());
    CropModelOptions models;
    models.set_higher_param_camera_model(higher);
    CropLengthRecommendation recommendation(options_, models, 640, 480, 0.8f, 0.8f);
    const int interval =
        recommendation.BestCropInterval(CameraMotionRefs(motions.begin(), motions.end()),
                                        AffineModelRefs(crops.begin(), crops.end()));
    EXPECT_GE(interval, 7) << higher;
    EXPECT_LT(interval, 20) << higher;
  }
}

}  // namespace
}  // namespace video::stabilization
