#include "pictor/stabilize/motion/estimation/motion_estimation.h"

#include "pictor/stabilize/motion/estimation/mixture_estimator.h"

#include <gmock/gmock.h>

#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/mixture_models.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using Options = MotionEstimationOptions;
using Lists = std::vector<RegionFlowFeatureList>;

const cv::Size kSize(640, 480);
const cv::Rect2f kObject(80, 100, 260, 240);

std::vector<CameraMotion> Estimate(const Options& options, Lists* lists, bool smooth = false) {
  std::vector<RegionFlowFeatureList*> pointers;
  for (RegionFlowFeatureList& list : *lists) pointers.push_back(&list);
  std::vector<CameraMotion> motions;
  MotionEstimation(options, kSize.width, kSize.height).EstimateMotions(smooth, &pointers, &motions);
  return motions;
}

CameraMotion EstimateOne(const Options& options, const RegionFlowFeatureList& list) {
  Lists lists = {list};
  return Estimate(options, &lists)[0];
}

// Moves the features inside `area` by `own_flow` on top of the camera's motion.
PointMap WithObject(const Homography& camera, Vector2f own_flow, cv::Rect2f area = kObject) {
  return [=](Vector2f p) {
    return AsPointMap(camera)(p) + (area.contains({p.x, p.y}) ? own_flow : Vector2f());
  };
}

// Tracks that follow `motion` from frame to frame, so that they can be matched over any stride.
Lists FollowTracks(int num_frames, const PointMap& motion) {
  Lists lists(num_frames, GridFeatures(kSize, 32, motion));
  for (int k = num_frames - 2; k >= 0; --k) {
    for (int j = 0; j < lists[k].feature_size(); ++j) {
      const RegionFlowFeature& later = lists[k + 1].feature(j);
      SetFeatureMotion(FeatureMatchLocation(later), FeatureFlow(later),
                       lists[k].mutable_feature(j));
    }
  }
  return lists;
}

Options WithMixture() {
  Options options;
  options.set_mix_homography_estimation(Options::ESTIMATION_IRLS);
  return options;
}

// Each row is exposed a little later, by a camera that swings meanwhile.
Vector2f RollingShutter(Vector2f p) { return p + Vector2f{4 + 5 * std::sin(p.y / 90), 1}; }

TEST(MotionEstimation, RecoversEachModelWithEverySolver) {
  const std::function<void(Options&)> variants[] = {
      [](auto&) {},
      [](auto& o) { o.set_homography_exact_solve(false); },
      [](auto& o) {
        o.set_homography_exact_solve(false), o.set_homography_double_precision(false);
      },
      [](auto& o) { o.set_homography_projective_reweighting(true); },
      [](auto& o) { o.set_irls_inverse_residual_weights(false); },
      [](auto& o) { o.set_homography_estimation(Options::ESTIMATION_L2); }};
  const Homography similarity =
      HomographyAdapter::From(LinearSimilarityAdapter::FromParameters(5, -3, 1.02, 0.03));
  const Homography affine = HomographyAdapter::FromParameters(1.004, 0.003, 2, 0, 0.999, 1, 0, 0);
  const Homography tilt = HomographyAdapter::FromParameters(1.01, 0, 2, 0, 1.01, 1, 2e-5, -1e-5);

  for (const auto& variant : variants) {
    SCOPED_TRACE(&variant - variants);
    Options options;
    options.set_affine_estimation(Options::ESTIMATION_IRLS);
    variant(options);
    const auto estimate = [&](const Homography& truth) {
      const CameraMotion motion =
          EstimateOne(options, GridFeatures(kSize, 20, AsPointMap(truth), 0.05));
      EXPECT_EQ(motion.type(), CameraMotion::VALID);
      EXPECT_LT(Disagreement(motion.homography(), truth, kSize), 0.1);
      EXPECT_GT(motion.homography_inlier_coverage(), 0.8);
      return motion;
    };
    const auto off_by = [](const auto& model, const Homography& truth) {
      return Disagreement(HomographyAdapter::From(model), truth, kSize);
    };
    const CameraMotion shifted = estimate(Shift(3, -4));
    EXPECT_LT(off_by(shifted.translation(), Shift(3, -4)), 0.02);
    EXPECT_NEAR(shifted.average_magnitude(), 5, 0.02);
    EXPECT_LT(off_by(estimate(similarity).linear_similarity(), similarity), 0.05);
    EXPECT_LT(off_by(estimate(affine).affine(), affine), 0.1);
    estimate(tilt);
  }
}

TEST(MotionEstimation, EveryPolicyLooksPastPlantedOutliers) {
  for (int policy = Options::EstimationPolicy_MIN; policy <= Options::EstimationPolicy_MAX;
       ++policy) {
    for (const bool priors : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "policy " << policy << ", priors " << priors);
      Options options;
      options.set_estimation_policy(static_cast<Options::EstimationPolicy>(policy));
      options.mutable_irls_initialization()->set_activated(priors ||
                                                           policy == Options::TEMPORAL_IRLS_MASK);
      options.mutable_long_feature_initialization()->set_activated(priors);
      options.set_feature_density_normalization(priors);
      options.mutable_long_feature_bias_options()->set_reuse_irls_weights(priors);
      options.mutable_long_feature_bias_options()->set_total_rounds(priors ? 2 : 1);
      options.mutable_joint_track_estimation()->set_motion_stride(2);
      options.mutable_joint_track_estimation()->set_temporal_smoothing(priors);

      Lists lists = FollowTracks(6, WithObject(Shift(2, 1), {-7, 4}));
      const std::vector<CameraMotion> motions = Estimate(options, &lists);
      for (const CameraMotion& motion : motions) {
        EXPECT_EQ(motion.type(), CameraMotion::VALID);
        EXPECT_LT(Disagreement(motion.homography(), Shift(2, 1), kSize), 0.05);
      }
      for (const RegionFlowFeature& feature : lists.back().feature()) {
        ASSERT_EQ(feature.irls_weight() < 0.3, kObject.contains({feature.x(), feature.y()}));
      }
    }
  }
}

TEST(MotionEstimation, TemporalPoliciesRememberTheBackgroundWhenAnObjectTakesOver) {
  const auto follows_camera = [](Options::EstimationPolicy policy) {
    Options options;
    options.set_estimation_policy(policy);
    options.mutable_irls_initialization()->set_activated(true);
    options.mutable_long_feature_bias_options()->set_use_spatial_bias(false);

    // The object's 55 % of the tracks first scatter, and then move as one.
    const cv::Rect2f object(0, 0, 360, 480);
    Lists lists;
    for (int k = 0; k < 8; ++k) {
      const PointMap rigid = WithObject(Shift(3, 1), {-9, 6}, object);
      lists.push_back(GridFeatures(kSize, 32, [&](Vector2f p) {
        const bool scatters = k < 7 && object.contains({p.x, p.y});
        return rigid(p) +
               (scatters ? Vector2f{6 * std::sin(p.x * p.y), 6 * std::cos(p.x + p.y)} : Vector2f());
      }));
    }
    return std::abs(Estimate(options, &lists).back().translation().dx() - 3) < 0.1;
  };
  EXPECT_FALSE(follows_camera(Options::PER_FRAME));
  EXPECT_TRUE(follows_camera(Options::TEMPORAL_IRLS_MASK));
  EXPECT_TRUE(follows_camera(Options::TEMPORAL_LONG_FEATURE_BIAS));
}

TEST(MotionEstimation, TheBiasPolicyTakesStillFramesButOnlyLongTracks) {
  Options options;
  options.set_estimation_policy(Options::TEMPORAL_LONG_FEATURE_BIAS);
  Lists lists(4, GridFeatures(kSize, 40, AsPointMap(Homography())));
  for (RegionFlowFeatureList& list : lists) list.set_is_duplicated(true);
  for (const CameraMotion& motion : Estimate(options, &lists)) {
    EXPECT_EQ(motion.type(), CameraMotion::VALID);
    EXPECT_EQ(motion.flags(), CameraMotion::FLAG_DUPLICATED);
  }
  lists[1].set_long_tracks(false);
  EXPECT_DEATH(Estimate(options, &lists), "requires tracking with long tracks");
}

TEST(MotionEstimation, AMixtureFitsARowDependentShearBetterThanTheHomography) {
  const auto mean_residual = [](const CameraMotion& motion) {
    RegionFlowFeatureList list = GridFeatures(kSize, 24, RollingShutter);
    std::vector<RegionFlowFeatureList*> lists = {&list};
    SubtractCameraMotionFromFeatures({motion}, &lists);
    float sum = 0;
    for (const RegionFlowFeature& feature : list.feature()) sum += FeatureFlow(feature).Norm();
    return sum / list.feature_size();
  };
  const RegionFlowFeatureList list = GridFeatures(kSize, 24, RollingShutter, 0.05);
  const float of_homography = mean_residual(EstimateOne({}, list));

  for (const auto mode :
       {Options::FULL_MIXTURE, Options::TRANSLATION_MIXTURE, Options::SIMILARITY_MIXTURE}) {
    Options options = WithMixture();
    options.set_mixture_model_mode(mode);
    options.set_reject_similarity_outliers(false);
    const CameraMotion motion = EstimateOne(options, list);
    EXPECT_EQ(motion.type(), CameraMotion::VALID);
    EXPECT_EQ(motion.mixture_homography_spectrum_size(), 3);
    EXPECT_LT(mean_residual(motion), of_homography / 5) << mode;
    EXPECT_GT(motion.rolling_shutter_guess(), 1.3);
  }

  const auto rigid = GridFeatures(kSize, 24, AsPointMap(Shift(3, 1)), 0.05);
  EXPECT_NEAR(EstimateOne(WithMixture(), rigid).rolling_shutter_guess(), 1, 0.05);
}

// The pipeline clears the spectrum after a failed level; the estimator itself only fills it.
TEST(MotionEstimation, ALevelPastTheSpectrumsEndFillsTheGapWithEmptyMixtures) {
  const EstimationContext context(WithMixture(), kSize.width, kSize.height);
  const MixtureEstimator estimator(context);
  const FlowFrame flow = context.Normalize(GridFeatures(kSize, 40, RollingShutter));
  ClipFrame frame;
  EstimateModelOptions level{MOTION_MIXTURE_HOMOGRAPHY, CameraMotion::VALID};
  const struct {
    bool has_features;
    int spectrum_size;
  } steps[] = {{true, 1}, {false, 1}, {true, 3}};
  for (const auto& step : steps) {
    frame.flow = step.has_features ? flow : FlowFrame();
    EXPECT_EQ(estimator.EstimateMixtureHomographyIRLS({1, false}, level, &frame),
              step.has_features);
    EXPECT_EQ(frame.motion.mixture_homography_spectrum_size(), step.spectrum_size);
    ++level.mixture_level;
  }
  const int num_mixtures = WithMixture().num_mixtures();
  EXPECT_EQ(frame.motion.mixture_homography_spectrum(0).model_size(), num_mixtures);
  EXPECT_EQ(frame.motion.mixture_homography_spectrum(1).model_size(), 0);
  EXPECT_EQ(frame.motion.mixture_homography_spectrum(2).model_size(), num_mixtures);
}

// The fit of a skew-rotation mixture solves, in single precision and by singular-value
// decomposition, the stacked rows of its features (the y equation negated, then the x equation)
// and then its smoothness rows, over the shared h00 h11 h20 h21 and each band's h01 h10 h02 h12.
TEST(MotionEstimation, AMixtureIsTheSolutionOfItsStackedRows) {
  Options options = WithMixture();
  options.set_mixture_model_mode(Options::SIMILARITY_MIXTURE);
  const EstimationContext context(options, kSize.width, kSize.height);
  const MixtureEstimator estimator(context);
  ClipFrame frame;
  frame.flow = context.Normalize(GridFeatures(kSize, 40, RollingShutter));
  EstimateModelOptions level{MOTION_MIXTURE_HOMOGRAPHY, CameraMotion::VALID};
  level.mixture_regularizer = 0.01f;
  const FlowFrame fitted = frame.flow;  // The fit reweights the frame's features afterwards.
  ASSERT_TRUE(estimator.EstimateMixtureHomographyIRLS({1, false}, level, &frame));

  const int n = options.num_mixtures();
  const MixtureRowWeights row_weights(kSize.height, 0, kSize.height * options.mixture_row_sigma(),
                                      kSize.height / context.normalized_domain.y, n);
  const auto& features = fitted.features;
  const int num_features = static_cast<int>(features.size());
  cvx::Mat a = cvx::Mat::zeros(2 * num_features + 4 * (n - 1), 4 + 4 * n, CV_32F);
  cvx::Mat b = cvx::Mat::zeros(a.rows, 1, CV_32F);
  const double weight_sum = fitted.SumWeights();
  for (int j = 0; j < num_features; ++j) {
    const FlowFeature& f = features[j];
    const auto w = static_cast<float>(f.weight / (weight_sum + 1e-6));  // No colour spread.
    const float x = f.position.x * w, y = f.position.y * w;
    const Vector2f match = f.Match();
    const float* r = row_weights.RowWeightsBoundChecked(f.position.y);
    float* const y_row = a.ptr<float>(2 * j);
    float* const x_row = a.ptr<float>(2 * j + 1);
    y_row[1] = -y, y_row[2] = x * match.y, y_row[3] = y * match.y;
    x_row[0] = x, x_row[2] = -x * match.x, x_row[3] = -y * match.x;
    for (int k = 0; k < n; ++k) {
      y_row[5 + 4 * k] = -x * r[k], y_row[7 + 4 * k] = -w * r[k];
      x_row[4 + 4 * k] = y * r[k], x_row[6 + 4 * k] = w * r[k];
    }
    b.at<float>(2 * j) = -match.y * w;
    b.at<float>(2 * j + 1) = match.x * w;
  }
  for (int k = 0; k + 1 < n; ++k) {
    for (int p = 0; p < 4; ++p) {
      float* const row = a.ptr<float>(2 * num_features + 4 * k + p);
      row[4 + 4 * k + p] = level.mixture_regularizer;
      row[8 + 4 * k + p] = -level.mixture_regularizer;
    }
  }
  cvx::Mat u(a.cols, 1, CV_32F);
  ASSERT_TRUE(cvx::solve(a, b, u, cv::DECOMP_SVD));

  const MixtureHomography& mixture = frame.motion.mixture_homography_spectrum(0);
  ASSERT_EQ(mixture.model_size(), n);
  for (int k = 0; k < n; ++k) {
    const auto at = [&](int column) { return u.at<float>(column); };
    const float h[] = {at(0), at(4 + 4 * k), at(6 + 4 * k), at(5 + 4 * k),
                       at(1), at(7 + 4 * k), at(2),         at(3)};
    const Homography expected =
        context.ModelToPixels(HomographyAdapter::FromFloatPointer(h, false));
    EXPECT_EQ(HomographyAdapter::GetParameters(mixture.model(k)),
              HomographyAdapter::GetParameters(expected))
        << k;
  }
}

// 0.7 + 0.3 min(c / 25.6, 1) in float, with c / 25.6 taken as c times 5 / 128, which the last two
// cases tell from a division by the float nearest 25.6 (0.784644485 and 0.864249945).
TEST(MotionEstimation, TheTextureFactorScalesTheColourSpreadByFiveOver128) {
  const std::pair<float, float> cases[] = {
      {-1, 1},
      {0, 0.7f},
      {12.8f, 0.85f},
      {25.6f, 1},
      {300, 1},
      {7.223f, 0.784644544f},
      {14.016f, 0.864250004f},
  };
  for (const auto& [spread, factor] : cases) EXPECT_EQ(MixtureTextureFactor(spread), factor);
}

TEST(MotionEstimation, FallsBackToTheLastModelThatCanBeTrusted) {
  const auto only_in = [](cv::Rect2f area, int step) {
    RegionFlowFeatureList list = GridFeatures(kSize, step, AsPointMap(Shift(3, 1)), 0.3);
    auto& all = *list.mutable_feature();
    const auto outside = [&](const RegionFlowFeature& f) { return !area.contains({f.x(), f.y()}); };
    all.erase(std::remove_if(all.begin(), all.end(), outside), all.end());
    return list;
  };
  const std::pair<RegionFlowFeatureList, CameraMotion::Type> cases[] = {
      {only_in({0, 0, 640, 480}, 20), CameraMotion::VALID},
      {only_in({0, 0, 640, 230}, 20), CameraMotion::UNSTABLE_HOMOG},  // No mixture below.
      {only_in({0, 0, 200, 150}, 10), CameraMotion::UNSTABLE_SIM},    // Too little coverage.
      {only_in({0, 0, 100, 100}, 20), CameraMotion::UNSTABLE},        // 25 features.
      {only_in({0, 0, 40, 20}, 20), CameraMotion::INVALID}};          // 2 features.
  for (const auto& [list, type] : cases) {
    const CameraMotion motion = EstimateOne(WithMixture(), list);
    EXPECT_EQ(motion.type(), type);
    const Homography expected = type == CameraMotion::INVALID ? Homography() : Shift(3, 1);
    EXPECT_LT(Disagreement(motion.homography(), expected, kSize), 0.7) << type;
    EXPECT_EQ(motion.mixture_homography_spectrum().empty(), type != CameraMotion::VALID);
  }
}

TEST(MotionEstimation, DegenerateFeaturesGiveNoModelAboveTheTranslation) {
  RegionFlowFeatureList list;
  for (int i = 0; i < 40; ++i) SetFeatureMotion({0, 0}, {2, 1}, list.add_feature());
  const CameraMotion motion = EstimateOne({}, list);
  EXPECT_EQ(motion.type(), CameraMotion::UNSTABLE);
  EXPECT_LT(Disagreement(motion.homography(), Shift(2, 1), kSize), 1e-3);

  list.mutable_feature(0)->set_dx(NAN);
  EXPECT_EQ(EstimateOne({}, list).type(), CameraMotion::INVALID);
}

TEST(MotionEstimation, MarksEmptyFramesJumpsAndCuts) {
  Lists lists(9, GridFeatures(kSize, 40, AsPointMap(Shift(1, 0))));
  lists[2] = GridFeatures(kSize, 40, AsPointMap(Shift(30, 0)));
  for (RegionFlowFeatureList& list : lists) list.set_visual_consistency(0.01);
  lists[0].Clear();
  lists[5].set_visual_consistency(0.1);
  lists[6].set_visual_consistency(0.1);
  std::string types, cuts;
  for (const CameraMotion& motion : Estimate({}, &lists)) {
    types += '0' + motion.type();
    cuts += HasFlag(motion, CameraMotion::FLAG_SHOT_BOUNDARY) ? 'x' : '.';
  }
  EXPECT_EQ(types, "004000000");
  EXPECT_EQ(cuts, "x....x...");

  Options options;
  options.set_mark_empty_frames_valid(false);
  EXPECT_EQ(EstimateOne(options, {}).type(), CameraMotion::INVALID);
}

TEST(MotionEstimation, ExcludesAStaticOverlay) {
  Options options;
  options.set_overlay_detection(true);
  const cv::Rect2f logo(64, 48, 128, 48);
  Lists lists(10, GridFeatures(kSize, 16, WithObject(Shift(4, 0), {-4, 0}, logo)));
  const std::vector<CameraMotion> motions = Estimate(options, &lists);
  EXPECT_THAT(motions[8].overlay_indices(), ::testing::ElementsAre(11, 12));
  EXPECT_THAT(motions[7].overlay_indices(), ::testing::ElementsAre(-7));
  for (const RegionFlowFeature& feature : lists[3].feature()) {
    ASSERT_EQ(feature.irls_weight() == 0, logo.contains({feature.x(), feature.y()}));
  }
}

TEST(MotionEstimation, SmoothingSpreadsAnErrorAlongItsTrackOnly) {
  Lists lists(3, GridFeatures(kSize, 40, AsPointMap(Homography())));
  lists[1].mutable_feature(50)->set_dx(3);
  Estimate({}, &lists, /*smooth=*/true);
  for (const RegionFlowFeatureList& list : lists) {
    EXPECT_NEAR(1 / list.feature(50).irls_weight(), 1, 0.4);  // 3 pixels over three frames.
    EXPECT_NEAR(list.feature(52).irls_weight(), 100, 0.1);
  }
}

TEST(MotionEstimation, CanProjectDownAndLeaveTheWeightsAlone) {
  Options options;
  options.set_project_valid_motions_down(true);
  options.set_output_refined_irls_weights(false);
  const auto zoom_about_center = LinearSimilarityAdapter::FromParameters(-6.4, -4.8, 1.02, 0);
  Lists lists = {GridFeatures(kSize, 30, AsPointMap(zoom_about_center))};
  const std::string before = lists[0].SerializeAsString();
  const TranslationModel shift = Estimate(options, &lists)[0].translation();
  EXPECT_LT(std::hypot(shift.dx(), shift.dy()), 0.01);
  EXPECT_EQ(lists[0].SerializeAsString(), before);
}

TEST(MotionEstimation, TakesTheBlockForm) {
  RegionFlowFrame blocks;
  *blocks.add_region_flow()->mutable_feature() =
      GridFeatures(kSize, 40, AsPointMap(Shift(2, 0))).feature();
  CameraMotion motion;
  MotionEstimation({}, kSize.width, kSize.height).EstimateMotion(blocks, nullptr, nullptr, &motion);
  EXPECT_LT(Disagreement(motion.homography(), Shift(2, 0), kSize), 0.01);
}

TEST(MotionEstimation, InvalidOptionsAreFatal) {
  const std::pair<std::function<void(Options&)>, const char*> cases[] = {
      {[](auto& o) { o.set_linear_similarity_estimation(o.ESTIMATION_LS_NONE); }, "similarity to"},
      {[](auto& o) { o.set_homography_estimation(o.ESTIMATION_NONE); }, "requires homography"},
      {[](auto& o) { o.set_estimate_similarity(true); }, "estimate_similarity is deprecated"},
      {[](auto& o) { o.set_estimation_policy(o.TEMPORAL_IRLS_MASK); }, "has to be activated"},
      {[](auto& o) { o.set_mixture_regularizer_levels(11); }, "Only up to 10"},
      {[](auto& o) { o.set_mixture_regularizer_levels(2.5); }, "spectrum_size"}};
  for (const auto& [change, text] : cases) {
    Options options = WithMixture();
    change(options);
    EXPECT_DEATH(EstimateOne(options, GridFeatures(kSize, 30, AsPointMap(Shift(1, 0)))), text);
  }
}

}  // namespace
}  // namespace video::stabilization
