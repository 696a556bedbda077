#include <gmock/gmock.h>

#include "pictor/stabilize/motion/estimation/inlier_coverage.h"
#include "pictor/stabilize/motion/estimation/input_weights.h"
#include "pictor/stabilize/motion/estimation/irls.h"
#include "pictor/stabilize/motion/estimation/joint_tracks.h"
#include "pictor/stabilize/motion/estimation/long_feature_bias.h"
#include "pictor/stabilize/motion/estimation/model_estimators.h"
#include "pictor/stabilize/motion/estimation/overlay_detection.h"
#include "pictor/stabilize/motion/estimation/stability.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;

class EstimationSteps : public ::testing::Test {
 protected:
  static MotionEstimationOptions Options() {
    MotionEstimationOptions options;
    options.mutable_long_feature_bias_options()->set_use_spatial_bias(false);
    return options;
  }

  // One feature per weight, on the tracks 0, 1, ...
  static FlowFrame FrameWith(const Weights& weights) {
    FlowFrame frame;
    for (const float weight : weights) frame.features.push_back({{}, {}, weight, frame.size()});
    return frame;
  }

  const EstimationContext context_{Options(), 800, 600};  // A diagonal of 1000.
};

// Random features of the normalised frame, with weights in (0.2, 2).
std::vector<FlowFeature> RandomFeatures(int count, uint64_t seed) {
  cv::RNG random(seed);
  std::vector<FlowFeature> features;
  for (int i = 0; i < count; ++i) {
    FlowFeature& f = features.emplace_back();
    f.position = {random.uniform(0.0f, 0.8f), random.uniform(0.0f, 0.6f)};
    f.flow = {random.uniform(-0.02f, 0.02f), random.uniform(-0.02f, 0.02f)};
    f.weight = random.uniform(0.2f, 2.0f);
  }
  return features;
}

// A similarity through two features solves w (Jx^T Jx + Jy^T Jy) u = w (dx Jx + dy Jy), summed
// over the features, in single precision: each feature's two rows are summed before its weight
// scales them.
TEST_F(EstimationSteps, SimilarityRowsAreSummedBeforeTheirWeightScalesThem) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    const std::vector<FlowFeature> pair = RandomFeatures(2, seed);
    cv::Matx44f matrix = cv::Matx44f::zeros();
    cv::Vec4f right_side = cv::Vec4f::all(0);
    for (FlowFeature f : pair) {
      f.weight = 1;  // as SimilarityThrough weighs them
      const auto [x, y] = f.position;
      const float jx[] = {1, 0, x, -y};
      const float jy[] = {0, 1, y, x};
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) matrix(i, j) += f.weight * (jx[i] * jx[j] + jy[i] * jy[j]);
      }
      const float products[] = {f.flow.x, f.flow.y, x * f.flow.x + y * f.flow.y,
                                x * f.flow.y - y * f.flow.x};
      for (int i = 0; i < 4; ++i) right_side[i] += products[i] * f.weight;
    }
    cv::Vec4f u;
    ASSERT_TRUE(cv::solve(matrix, right_side, u, cv::DECOMP_LU));
    const std::optional<LinearSimilarityModel> fitted = SimilarityThrough(pair[0], pair[1]);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(LinearSimilarityAdapter::GetParameters(*fitted),
              (LinearSimilarityAdapter::Parameters{u[0], u[1], 1 + u[2], u[3]}))
        << seed;
  }
}

// In double precision the solution stays in double until the model is made: the scale is 1 plus
// the deviation rounded once to a float, not the deviation's float plus 1.
TEST_F(EstimationSteps, SimilarityScaleIsRoundedOnceFromTheDoubleSolution) {
  int rounded_twice_differs = 0;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    ClipFrame frame;
    frame.flow.features = RandomFeatures(30, seed);
    cv::Matx44d matrix = cv::Matx44d::zeros();
    cv::Vec4d right_side = cv::Vec4d::all(0);
    for (const FlowFeature& f : frame.flow.features) {
      const double x = f.position.x;
      const double y = f.position.y;
      const double jx[] = {1, 0, x, -y};
      const double jy[] = {0, 1, y, x};
      for (int i = 0; i < 4; ++i) {
        for (int j = i; j < 4; ++j) matrix(i, j) += f.weight * (jx[i] * jx[j] + jy[i] * jy[j]);
        right_side[i] += f.weight * (jx[i] * double{f.flow.x} + jy[i] * double{f.flow.y});
      }
    }
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < i; ++j) matrix(i, j) = matrix(j, i);
    }
    cv::Vec4d u;
    ASSERT_TRUE(cv::solve(matrix, right_side, u, cv::DECOMP_LU));
    const LinearSimilarityModel expected = LinearSimilarityAdapter::FromParameters(
        float(u[0]), float(u[1]), float(1 + u[2]), float(u[3]));
    rounded_twice_differs += float(1 + u[2]) != 1 + float(u[2]);

    ASSERT_TRUE(EstimateLinearSimilarityIRLS(context_, {1, false}, &frame));
    EXPECT_EQ(LinearSimilarityAdapter::GetParameters(frame.motion.linear_similarity()),
              LinearSimilarityAdapter::GetParameters(context_.ModelToPixels(expected)))
        << seed;
  }
  EXPECT_GT(rounded_twice_differs, 0);  // the seeds reach the case
}

// The mean flow magnitude is the mean of the hypotenuses, each rounded once, of the middle 80 % of
// the features.
TEST_F(EstimationSteps, AverageMagnitudeAveragesHypotenusesOfTheMiddleFeatures) {
  int rounded_twice_differs = 0;
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    ClipFrame frame;
    frame.flow.features = RandomFeatures(20, seed);
    std::vector<float> magnitudes;
    for (const FlowFeature& f : frame.flow.features) {
      magnitudes.push_back(std::hypot(f.flow.x, f.flow.y));
      rounded_twice_differs +=
          magnitudes.back() != std::sqrt(f.flow.x * f.flow.x + f.flow.y * f.flow.y);
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    float sum = 0;
    for (int i = 2; i < 18; ++i) sum += magnitudes[i];
    EstimateAverageMagnitude(context_, &frame);
    EXPECT_EQ(frame.motion.average_magnitude(), context_.ToPixels(sum / 16)) << seed;
  }
  EXPECT_GT(rounded_twice_differs, 0);

  ClipFrame single;
  single.flow.features = RandomFeatures(1, 1);
  EstimateAverageMagnitude(context_, &single);
  EXPECT_FALSE(single.motion.has_average_magnitude());
}

// The affine fit adds J^T J and J^T t for the rows J and targets t scaled by the weight.
TEST_F(EstimationSteps, AffineRowsAreScaledByTheWeightBeforeTheyAreMultiplied) {
  ClipFrame frame;
  frame.flow.features = RandomFeatures(40, 3);
  cv::Matx<double, 6, 6> matrix = cv::Matx<double, 6, 6>::zeros();
  cv::Vec<double, 6> right_side = cv::Vec<double, 6>::all(0);
  for (const FlowFeature& f : frame.flow.features) {
    const double w = f.weight;
    const cv::Matx<double, 2, 6> rows(w, 0, w * f.position.x, w * f.position.y, 0, 0,  //
                                      0, w, 0, 0, w * f.position.x, w * f.position.y);
    const cv::Vec2d target(w * f.Match().x, w * f.Match().y);
    matrix += rows.t() * rows;
    right_side += rows.t() * target;
  }
  cv::Vec<double, 6> u;
  ASSERT_TRUE(cv::solve(matrix, right_side, u, cv::DECOMP_LU));
  const AffineModel expected = AffineAdapter::FromParameters(float(u[0]), float(u[1]), float(u[2]),
                                                             float(u[3]), float(u[4]), float(u[5]));
  ASSERT_TRUE(EstimateAffineIRLS(context_, 1, &frame));
  EXPECT_EQ(AffineAdapter::GetParameters(frame.motion.affine()),
            AffineAdapter::GetParameters(context_.ModelToPixels(expected)));
}

// Under projective reweighting a row's weight is w x (1 / (h20 x + h21 y + 1)): the two products
// in single precision, the rest in double for the stacked rows and in single for the normal
// equations; 0 where the denominator is within 1e-5 of 0.
TEST_F(EstimationSteps, ProjectiveRowWeightsScaleByTheReciprocalDenominator) {
  cv::RNG random(5);
  for (int i = 0; i < 500; ++i) {
    Homography previous;
    previous.set_h_20(random.uniform(-0.5f, 0.5f));
    previous.set_h_21(random.uniform(-0.5f, 0.5f));
    const FlowFeature f = RandomFeatures(1, i + 1)[0];
    const float x_term = previous.h_20() * f.position.x;
    const float y_term = previous.h_21() * f.position.y;
    const double stacked = double(x_term + y_term) + 1.0;
    const float normal = x_term + y_term + 1.0f;
    ASSERT_EQ(ProjectiveRowWeight(previous, f, true), f.weight * (1 / stacked)) << i;
    ASSERT_EQ(ProjectiveRowWeight(previous, f, false), double(f.weight * (1 / normal))) << i;
  }
  Homography degenerate;
  degenerate.set_h_20(-1);
  FlowFeature f;
  f.position = {1, 0.5f};
  EXPECT_EQ(ProjectiveRowWeight(degenerate, f, true), 0);
  EXPECT_EQ(ProjectiveRowWeight(degenerate, f, false), 0);
}

// Residuals are weighed in the units of the inverse of the diagonal scaling, with that inverse's
// rounding, and the motion scale multiplies their length.
TEST_F(EstimationSteps, ResidualsAreMappedThenMeasuredThenScaledByTheMotion) {
  EXPECT_EQ(context_.irls_scale, 999.99994f);  // 1 / (1 / 1000) rounds below 1000
  MotionEstimationOptions limited = Options();
  limited.set_domain_limited_normalization(true);
  EXPECT_EQ(EstimationContext(limited, 1920, 1080).irls_scale, 734.302368f);
  EXPECT_EQ(EstimationContext(limited, 1080, 1920).irls_scale, 734.302368f);
  EXPECT_EQ(EstimationContext(limited, 320, 240).irls_scale, 400);

  for (const bool inverse_residual : {true, false}) {
    MotionEstimationOptions options = Options();
    options.set_irls_inverse_residual_weights(inverse_residual);
    const EstimationContext context(options, 800, 600);
    const float a = context.irls_scale;
    const float motion_scale = 0.3f;
    ClipFrame frame;
    frame.flow.features = RandomFeatures(300, 11);
    const IrlsReweighting reweighting(context, {1, false}, motion_scale, &frame);
    const auto expected = [&](Vector2f mapped) -> float {
      const float error = motion_scale * mapped.Norm();
      return inverse_residual ? 1 / (1e-4f + error) : 1 / (std::sqrt(double{error}) + 1e-4);
    };

    const std::vector<FlowFeature> before = frame.flow.features;
    reweighting.Update(0, [](const FlowFeature& f) { return f.flow; });
    for (size_t j = 0; j < before.size(); ++j) {
      ASSERT_EQ(frame.flow.features[j].weight, expected(before[j].flow * a)) << j;
    }
    const auto shifted = [](const FlowFeature& f) { return f.position + Vector2f{0.01f, 0.02f}; };
    reweighting.UpdateWithMappedPoints(0, shifted);
    for (size_t j = 0; j < before.size(); ++j) {
      const Vector2f mapped = shifted(before[j]) * a - before[j].Match() * a;
      ASSERT_EQ(frame.flow.features[j].weight, expected(mapped)) << j;
    }
  }
}

// Each feature adds c r_k s to a block's column and r_k s to its share, c its weight, r_k the row
// weight, s its column share; a column with at least twice the least row weight scores the
// logistic of its mean.
TEST_F(EstimationSteps, MixtureCoverageAddsWeightTimesRowWeightTimesShare) {
  constexpr int kBands = 4;
  const MixtureRowWeights rows(600, 0, 0.1f * 600, 600 / context_.normalized_domain.y, kBands);
  FlowFrame frame;
  frame.features = RandomFeatures(60, 17);
  const float t = 2;
  const std::vector<float> coverage = MixtureInlierCoverage(context_, rows, frame, t, false);

  const float least = rows.WeightAtModelPosition(1.25f);
  std::vector<float> sums(kBands * kBands), shares(kBands * kBands);
  for (const FlowFeature& f : frame.features) {
    const float u = f.position.x * (kBands - 1) / context_.normalized_domain.x;
    const int left = static_cast<int>(u);
    const float fraction = u - left;
    const float* r = rows.RowWeightsBoundChecked(f.position.y);
    for (int k = 0; k < kBands; ++k) {
      if (r[k] <= least) continue;
      sums[k * kBands + left] += f.weight * r[k] * (1 - fraction);
      shares[k * kBands + left] += r[k] * (1 - fraction);
      sums[k * kBands + left + 1] += f.weight * r[k] * fraction;
      shares[k * kBands + left + 1] += r[k] * fraction;
    }
  }
  const float mid = 1.375f * t;
  for (int k = 0; k < kBands; ++k) {
    float score = 0;
    for (int c = 0; c < kBands; ++c) {
      const int i = k * kBands + c;
      if (shares[i] < 2 * least || shares[i] == 0) continue;
      score += 1 / (1 + std::exp(-2.1972245f / (mid - t) * (sums[i] / shares[i] - mid)));
    }
    EXPECT_EQ(coverage[k], score / kBands) << k;
  }
}

// The estimation works on the list as the list's own transformation maps it into the normalised
// domain: the feature and its match each mapped, the flow their difference.
TEST_F(EstimationSteps, FramesAreNormalisedAsTheirListsTransformation) {
  cv::RNG random(37);
  RegionFlowFeatureList list;
  for (int i = 0; i < 300; ++i) {
    RegionFlowFeature* f = list.add_feature();
    f->set_x(random.uniform(0.0f, 800.0f));
    f->set_y(random.uniform(0.0f, 600.0f));
    f->set_dx(random.uniform(-20.0f, 20.0f));
    f->set_dy(random.uniform(-20.0f, 20.0f));
  }
  RegionFlowFeatureList mapped = list;
  TransformRegionFlowFeatureList(context_.normalization_transform, &mapped);
  const FlowFrame frame = context_.Normalize(list);
  for (int i = 0; i < list.feature_size(); ++i) {
    ASSERT_EQ(frame.features[i].position, FeatureLocation(mapped.feature(i))) << i;
    ASSERT_EQ(frame.features[i].flow, FeatureFlow(mapped.feature(i))) << i;
  }
}

TEST_F(EstimationSteps, TranslationsAndSimilaritiesAreHeldToTheirBounds) {
  const FlowFrame frame = FrameWith(Weights(200, 1));
  const auto translation_stands = [&](float dx, float deviation) {
    return IsStableTranslation(context_, TranslationAdapter::FromParameters(dx, 0),
                               deviation * deviation, frame);
  };
  EXPECT_TRUE(translation_stands(100, 20));
  EXPECT_FALSE(translation_stands(200, 20));
  EXPECT_TRUE(translation_stands(200, 9));
  EXPECT_FALSE(translation_stands(0, 70));

  const auto similarity_stands = [&](float a, float b, int inliers) {
    return IsStableSimilarity(context_, LinearSimilarityAdapter::FromParameters(0, 0, a, b), frame,
                              inliers);
  };
  EXPECT_TRUE(similarity_stands(0.8, -0.25, 40));
  EXPECT_FALSE(similarity_stands(1.3, 0, 200));
  EXPECT_FALSE(similarity_stands(1, 0.26, 200));
  EXPECT_FALSE(similarity_stands(1, 0, 39));

  Homography tilted;
  tilted.set_h_20(0.0005);
  EXPECT_FALSE(IsStableHomography(context_, tilted, 0, 1));
}

TEST_F(EstimationSteps, MixturesTolerateOnlyShortRunsOfBadBands) {
  // '#' is covered, '.' is not, and '0' is empty.
  const std::pair<std::string, bool> cases[] = {
      {"...#######", true},  {"....######", false}, {"#....#####", true}, {"#.....####", false},
      {"######....", true},  {"#####.....", false}, {"##00######", true}, {"##000#####", false},
      {"00########", false}, {"#######000", false}};
  for (const auto& [bands, stable] : cases) {
    std::vector<float> coverage;
    for (const char band : bands) coverage.push_back(band == '#' ? 0.9 : band == '.' ? 0.4 : 0);
    EXPECT_EQ(IsStableMixture(context_, 0.4, coverage), stable) << bands;
  }
}

TEST_F(EstimationSteps, CoverageIsTheShareOfCellsWithHighWeights) {
  FlowFrame frame = context_.Normalize(GridFeatures({800, 600}, 10, AsPointMap(Homography())));
  EXPECT_NEAR(CoverageGrid(context_, frame).GridCoverage(1), 0.1, 1e-3);
  for (FlowFeature& feature : frame.features) feature.weight = feature.position.x < 0.4 ? 9 : 0.01;
  EXPECT_NEAR(CoverageGrid(context_, frame).GridCoverage(1), 0.5, 0.01);
}

TEST_F(EstimationSteps, IsolatedFeaturesAndLongTracksStartHeavier) {
  FlowFrame frame = FrameWith(Weights(5, 1));
  frame.features[4].position = context_.normalized_domain;
  Weights weights(5, 1);
  NormalizeFeatureDensity(context_, frame, &weights);
  EXPECT_NEAR(weights[0], 5 / 6.0, 1e-3);
  EXPECT_NEAR(weights[4], 10 / 6.0, 1e-3);

  RegionFlowFeatureList list = GridFeatures({40, 20}, 20, AsPointMap(Homography()));
  LongFeatureInfo info;
  info.AddFeatures(list);
  list.mutable_feature(1)->set_track_id(7);
  info.AddFeatures(list);
  weights = {2, 2};
  BoostLongFeatures(list, info, {0, 0.1, 1}, 5, &weights);
  EXPECT_THAT(weights, ElementsAre(10, 2));

  // A density grid without nodes has none for a feature, but a frame without features is fine.
  MotionEstimationOptions no_grid = Options();
  no_grid.set_feature_grid_size(0);
  const EstimationContext context(no_grid, 800, 600);
  weights.clear();
  NormalizeFeatureDensity(context, FlowFrame(), &weights);
  EXPECT_TRUE(weights.empty());
  weights = {1};
  EXPECT_DEATH(NormalizeFeatureDensity(context, FrameWith({1}), &weights),
               "Check failed: bin_idx < max_bins");
}

// Priors and starting weights as the initialisation rounds them: the position weighting in double
// precision, the density factor and the normalisation applied one after the other, and the track
// smoothing as a product of a temporal and a range factor.
TEST_F(EstimationSteps, InitialWeightsAndPriorsRoundAsTheirFormulas) {
  const Vector2f domain = context_.normalized_domain;
  for (const auto weighting : {MotionEstimationOptions::IRLS_WEIGHT_CENTER_GAUSSIAN,
                               MotionEstimationOptions::IRLS_WEIGHT_PERIMETER_GAUSSIAN}) {
    MotionEstimationOptions options = Options();
    options.set_irls_weighting(weighting);
    const EstimationContext context(options, 800, 600);
    for (const FlowFeature& f : RandomFeatures(200, 23)) {
      const double dx = f.position.x - double{domain.x} / 2;
      const double dy = f.position.y - double{domain.y} / 2;
      const double sx = 0.3 * domain.x;
      const double sy = 0.3 * domain.y;
      const double gamma = std::exp(-0.5 * (dx * dx / (sx * sx) + dy * dy / (sy * sy)));
      const double expected =
          weighting == MotionEstimationOptions::IRLS_WEIGHT_CENTER_GAUSSIAN ? gamma : 1 - gamma / 2;
      ASSERT_EQ(context.InitialIrlsWeight(f.position), float(expected));
    }
  }

  // All on one grid node: every density factor is a = 1 / sqrt(n), and the normalisation n / (n a
  // + 1e-6) follows it.
  constexpr int kCount = 37;
  FlowFrame frame = FrameWith(Weights(kCount, 1));
  Weights weights;
  cv::RNG random(31);
  for (int j = 0; j < kCount; ++j) weights.push_back(random.uniform(0.1f, 3.0f));
  const Weights given = weights;
  NormalizeFeatureDensity(context_, frame, &weights);
  const float a = 1 / std::sqrt(float{kCount});
  float sum = 0;
  for (int j = 0; j < kCount; ++j) sum += a;
  const float scale = kCount / (sum + 1e-6f);
  for (int j = 0; j < kCount; ++j) {
    float expected = given[j] * a;
    expected *= scale;
    ASSERT_EQ(weights[j], expected) << j;
  }

  const Weights track = {2, 0.5f, 3, 3.5f, 0.25f, 1, 4, 2.5f};
  const Weights smoothed = SmoothTrackWeights(track);
  const int m = track.size();
  const auto error_at = [&](int i) {
    const int index = i < 0 ? i + 12 : i >= m ? 2 * m - 1 - i : i;
    return 1 / (track[std::clamp(index, 0, m - 1)] + 1e-6);
  };
  for (int i = 0; i < m; ++i) {
    double s = 0;
    double e = 0;
    for (int d = -12; d <= 12; ++d) {
      const double k = std::exp(-d * d * 0.010204081);
      const double difference = error_at(i + d) - error_at(i);
      const double factor = k * std::exp(-2 * difference * difference);
      s += factor;
      e += factor * error_at(i + d);
    }
    EXPECT_EQ(smoothed[i], float(s / e)) << i;
  }
}

// A feature's overlay cell is side x position / extent, in that order: at x = 0.23999998 of a
// 640 x 480 frame (extent 0.79999995) that is column 3, where x / extent x side gives 2.
TEST_F(EstimationSteps, OverlayCellsScaleThePositionBeforeDividingByTheExtent) {
  const EstimationContext context(Options(), 640, 480);
  FlowFrame frame;
  for (int i = 0; i < 11; ++i) {
    FlowFeature& feature = frame.features.emplace_back();
    feature.position = {0x1.eb851cp-3f, 0.33f};  // row 5
    feature.color_stdev = 384;                   // fully textured
  }
  std::vector<int> cells;
  OverlayAnalysis(context, {TranslationAdapter::FromParameters(5, 0)}, {&frame}, &cells);
  EXPECT_THAT(cells, ElementsAre(53));
  EXPECT_THAT(frame.GetWeights(), Each(0));
}

TEST_F(EstimationSteps, JointClipsShareTheSmallestWeightAndSmoothShortTracks) {
  std::vector<ClipData> clips = {{{{FrameWith({0.2, 3})}}}, {{{FrameWith({0.9, 2})}}}};
  CombineJointTracks(false, &clips);
  for (const ClipData& clip : clips)
    EXPECT_THAT(clip.frames[0].flow.GetWeights(), ElementsAre(0.2f, 2));

  EXPECT_THAT(SmoothTrackWeights({4}), ElementsAre(FloatNear(4, 1e-3)));
  EXPECT_THAT(SmoothTrackWeights({4, 5, 4}), Each(FloatNear(4.1, 0.1)));
  EXPECT_NEAR(SmoothTrackWeights({4, 4, 0.1, 0.1})[2], 0.1, 1e-3);  // A step survives.
}

TEST_F(EstimationSteps, ABiasFollowsItsTrackRestartsAndIsForgotten) {
  LongFeatureBias bias(context_);
  const auto update = [&](const Weights& weights, bool duplicate = false) {
    FlowFrame frame = FrameWith(weights);
    frame.is_duplicated = duplicate;
    bias.UpdateFeatureBias(1, true, false, &frame);
    return frame.GetWeights();
  };
  update({1, 0.1});
  const FlowFrame probe = FrameWith({1, 1, 1});
  EXPECT_THAT(bias.BiasWeights(probe, 1), ElementsAre(FloatNear(std::exp(-0.5), 0.01), 0.1f, 1));
  EXPECT_THAT(bias.BiasWeights(probe, 2), Each(1));

  // One observation in ten gives the old bias the share 0.9 * 0.7 + 0.1 * 0.98.
  const float blended = 1 / (0.728 * 1 + 0.272 * 2);
  EXPECT_THAT(update({0.5, 5}), ElementsAre(FloatNear(blended, 1e-3), 5));
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(update({50}, true)[0], blended, 1e-3);
  EXPECT_GT(update({50}, true)[0], 1.2 * blended);
  EXPECT_EQ(bias.BiasWeights(probe, 1)[1], 1);
}

// A duplicated frame keeps its prior and weights as they are; any other frame is weighed by the
// biases of its tracks and is estimated with the full prior from then on.
TEST_F(EstimationSteps, TheBiasWeighsEveryFrameButADuplicatedOne) {
  LongFeatureBias bias(context_);
  FlowFrame seen = FrameWith({0.1f});
  bias.UpdateFeatureBias(1, true, false, &seen);
  const float track_weight = bias.BiasWeights(FrameWith({1}), 1)[0];
  ASSERT_LT(track_weight, 1);

  for (const bool duplicated : {false, true}) {
    ClipFrame frame;
    frame.flow = FrameWith({1, 1});
    frame.flow.is_duplicated = duplicated;
    frame.prior.priors = {0.5f, 0.5f};
    bias.BiasLongFeatures(1, &frame);
    EXPECT_EQ(frame.prior.use_full_prior, !duplicated);
    const float first = duplicated ? 1 : track_weight;
    EXPECT_THAT(frame.prior.priors, ElementsAre(FloatNear(0.5f * first, 1e-6), 0.5f));
    EXPECT_THAT(frame.flow.GetWeights(), ElementsAre(FloatNear(first, 1e-6), 1));
  }
}

}  // namespace
}  // namespace video::stabilization
