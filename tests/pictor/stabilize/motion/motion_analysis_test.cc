#include "pictor/stabilize/motion/motion_analysis.h"

#include <gmock/gmock.h>

#include "pictor/stabilize/motion/analysis_policy.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using Options = MotionAnalysisOptions;
using ::testing::ElementsAre;

const cv::Size kSize(400, 300);

enum Disturbance { kNone, kMovingPatch, kExposureStep };

// Where the patch shows as it crosses the canvas at a steady pace.
cv::Rect PatchAt(int frame) {
  const Homography view = ShakyView(frame);
  return {90 + 6 * frame - int(view.h_02()), 210 - 4 * frame - int(view.h_12()), 100, 100};
}

std::vector<cv::Mat> Burst(int num_frames, Disturbance disturbance) {
  static const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  static const cv::Mat patch = MakeCanvas(PatchAt(0).size(), 2);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < num_frames; ++i) {
    cv::Mat frame = CutFrame(canvas, ShakyView(i), kSize);
    if (disturbance == kMovingPatch) patch.copyTo(frame(PatchAt(i)));
    if (disturbance == kExposureStep && i >= num_frames / 2) frame *= 1.2;
    frames.push_back(frame);
  }
  return frames;
}

struct Analysis {
  Analysis(const Options& options, const std::vector<cv::Mat>& frames) {
    MotionAnalysis analysis(options, kSize.width, kSize.height);
    const auto collect = [&](bool flush) {
      const int count = analysis.GetResults(flush, &features, &motions,
                                            options.compute_saliency() ? &saliency : nullptr);
      if (count > 0) batch_sizes.push_back(count);
    };
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_TRUE(analysis.AddFrame(frames[i], i));
      collect(false);
    }
    collect(true);
    collect(true);
  }

  MotionAnalysis::Results<RegionFlowFeatureList> features;
  MotionAnalysis::Results<CameraMotion> motions;
  MotionAnalysis::Results<SalientPointFrame> saliency;
  std::vector<int> batch_sizes;
};

class AnalysisOfABurst : public ::testing::TestWithParam<std::tuple<int, Disturbance>> {};

TEST_P(AnalysisOfABurst, GivesBackTheCameraPathToAFractionOfAPixel) {
  const auto [policy, disturbance] = GetParam();
  Options options;
  options.set_analysis_policy(static_cast<Options::AnalysisPolicy>(policy));
  options.mutable_flow_options()->set_gain_correction(disturbance == kExposureStep);

  const Analysis analysis(options, Burst(6, disturbance));
  ASSERT_EQ(analysis.motions.size(), 6);
  for (int i = 1; i < 6; ++i) {
    const CameraMotion& motion = *analysis.motions[i];
    const Homography truth = MotionBetween(ShakyView(i), ShakyView(i - 1));
    EXPECT_EQ(motion.type(), CameraMotion::VALID) << i;
    EXPECT_LT(Disagreement(motion.homography(), truth, kSize), 0.5) << i;
    EXPECT_LT(Disagreement(HomographyAdapter::From(motion.linear_similarity()), truth, kSize), 0.7)
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EachPolicy, AnalysisOfABurst,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Values(kNone, kMovingPatch, kExposureStep)));

TEST(MotionAnalysis, HandsOutFullClipsAndFlushesTheRest) {
  Options options;
  options.set_estimation_clip_size(4);
  EXPECT_THAT(Analysis(options, Burst(10, kNone)).batch_sizes, ElementsAre(4, 4, 2));
}

TEST(MotionAnalysis, SaliencyLandsOnThePatchAndLagsByItsOverlap) {
  Options options;
  options.set_compute_saliency(true);
  options.set_estimation_clip_size(6);
  const Analysis analysis(options, Burst(25, kMovingPatch));
  EXPECT_THAT(analysis.batch_sizes, ElementsAre(4, 6, 6, 9));
  ASSERT_EQ(analysis.saliency.size(), 25);
  for (int i = 1; i < 25; ++i) {
    EXPECT_EQ(analysis.motions[i]->timestamp_usec(), i);
    EXPECT_EQ(analysis.features[i]->timestamp_usec(), i);
    ASSERT_EQ(analysis.saliency[i]->point_size(), 1) << i;
    const SalientPoint& point = analysis.saliency[i]->point(0);
    EXPECT_NEAR(point.norm_point_x() * kSize.width, PatchAt(i).x + 50, 20) << i;
    EXPECT_NEAR(point.norm_point_y() * kSize.height, PatchAt(i).y + 50, 20) << i;
  }
}

// The frames of context that smoothing needs are int(sigma x 1.65) in double precision: for a
// sigma of 3.030303 they are 4, as many as a selection radius of 4 keeps, where a float product
// would make them 5.
TEST(MotionAnalysis, SmoothingKeepsSigmaTimesOnePointSixFiveFramesOfContext) {
  const std::vector<cv::Mat> frames = Burst(14, kMovingPatch);
  Options smoothing;
  smoothing.set_compute_saliency(true);
  smoothing.set_estimation_clip_size(5);
  smoothing.set_select_saliency_inliers(false);
  smoothing.mutable_saliency_options()->set_filtering_sigma_time(3.030303f);
  Options selection = smoothing;
  selection.set_select_saliency_inliers(true);
  selection.set_filter_saliency(false);
  selection.mutable_saliency_options()->set_selection_frame_radius(4);
  EXPECT_EQ(Analysis(smoothing, frames).batch_sizes, Analysis(selection, frames).batch_sizes);
  selection.mutable_saliency_options()->set_selection_frame_radius(5);
  EXPECT_NE(Analysis(smoothing, frames).batch_sizes, Analysis(selection, frames).batch_sizes);
}

TEST(MotionAnalysis, TheThreeLoopModesGiveTheSameResults) {
  Options options;
  options.set_post_irls_smoothing(true);
  options.mutable_motion_options()->mutable_irls_initialization()->set_activated(true);
  options.mutable_motion_options()->set_mix_homography_estimation(
      MotionEstimationOptions::ESTIMATION_L2);
  std::vector<std::string> results;
  for (const int mode :
       {PARALLEL_INVOKER_NONE, PARALLEL_INVOKER_THREAD_POOL, PARALLEL_INVOKER_OPENMP}) {
    FLAGS_parallel_invoker_mode = mode;
    const Analysis analysis(options, Burst(5, kMovingPatch));
    std::string& bytes = results.emplace_back();
    for (const auto& list : analysis.features) list->AppendToString(&bytes);
    for (const auto& motion : analysis.motions) motion->AppendToString(&bytes);
  }
  EXPECT_TRUE(results[0] == results[1] && results[0] == results[2]);
}

TEST(MotionAnalysis, CanSubtractTheCameraAndMatchFartherBack) {
  Options options;
  options.set_subtract_camera_motion_from_features(true);
  options.set_multi_frame_track_index(5);
  TrackingOptions* tracking = options.mutable_flow_options()->mutable_tracking_options();
  tracking->set_tracking_policy(TrackingOptions::POLICY_MULTI_FRAME);
  tracking->set_multi_frames_to_track(2);

  const Analysis analysis(options, Burst(3, kNone));
  EXPECT_EQ(analysis.motions[1]->match_frame(), -1);
  EXPECT_EQ(analysis.motions[2]->match_frame(), -2);
  std::vector<float> flows;
  for (const auto& f : analysis.features[2]->feature()) flows.push_back(FeatureFlow(f).Norm());
  EXPECT_LT(SelectMedian(&flows), 0.2);
}

TEST(MotionAnalysis, TakesExtraFeaturesRejectsStraysAndRefusesBadFrames) {
  const std::vector<cv::Mat> frames = Burst(2, kNone);
  MotionAnalysis analysis({}, kSize.width, kSize.height);
  EXPECT_TRUE(analysis.AddFrame(frames[0], 0));
  EXPECT_FALSE(analysis.AddFrame(cv::Mat::zeros(kSize, CV_8UC4), 1));

  const Homography far_away = Shift(60, 0);
  const RegionFlowFeatureList extra = GridFeatures({20, 20}, 20, AsPointMap(Shift(45, 0)));
  RegionFlowFeatureList output;
  EXPECT_TRUE(analysis.AddFrameGeneric(frames[1], 1, {}, &far_away, &extra, &output));
  ASSERT_EQ(output.feature_size(), 1);
  EXPECT_EQ(output.feature(0).track_id(), 1048576);

  MotionAnalysis::Results<SalientPointFrame> saliency;
  EXPECT_DEATH(analysis.GetResults(true, nullptr, nullptr, &saliency), "and vice versa");
  EXPECT_EQ(analysis.GetResults(true), 2);
}

const RegionFlowComputationOptions& Flow(const Options& o) { return o.flow_options(); }
const TrackingOptions& Tracking(const Options& o) { return o.flow_options().tracking_options(); }
const MotionEstimationOptions& Motion(const Options& o) { return o.motion_options(); }

// A field of the options, as a number.
struct PresetValue {
  const char* field;
  double (*read)(const Options&);
  double value;
};

// clang-format off
#define PRESET_VALUE(field, path, value) \
  PresetValue{#path "." #field, [](const Options& o) -> double { return path.field(); }, value}
// clang-format on

// What the policies 1, 2 and 4 share, and policy 3 in part.
const PresetValue kLongTracks[] = {
    PRESET_VALUE(tracking_policy, Tracking(o), TrackingOptions::POLICY_LONG_TRACKS),
    PRESET_VALUE(internal_tracking_direction, Tracking(o), TrackingOptions::FORWARD),
    PRESET_VALUE(verify_long_features, Flow(o), false),
    PRESET_VALUE(reuse_irls_weights, Motion(o).long_feature_bias_options(), true),
};
const PresetValue kNoSpatialBias =
    PRESET_VALUE(use_spatial_bias, Motion(o).long_feature_bias_options(), false);

// Every value that a policy sets, over options that set nothing themselves; where a policy
// leaves a field that others set, the default it keeps.
TEST(AnalysisPolicy, EachPolicySetsItsPresetValues) {
  using Estimation = MotionEstimationOptions;
  using Flows = RegionFlowComputationOptions;
  const struct {
    Options::AnalysisPolicy policy;
    bool sharesLongTracks;
    std::vector<PresetValue> values;
  } kPolicies[] = {
      {Options::ANALYSIS_POLICY_LONG_FEATURE_BIAS,
       true,
       {
           PRESET_VALUE(estimation_clip_size, o, 32),
           PRESET_VALUE(min_inlier_fraction, Motion(o).similarity_bounds(), 0.15f),
           PRESET_VALUE(min_inlier_coverage, Motion(o).homography_bounds(), 0.25f),
           PRESET_VALUE(extraction_block_levels, Tracking(o), 3),
           PRESET_VALUE(use_cvx_tracking_algorithm, Tracking(o), true),
           PRESET_VALUE(downsample_mode, Flow(o), Flows::DOWNSAMPLE_BY_SCHEDULE),
           PRESET_VALUE(estimation_policy, Motion(o), Estimation::TEMPORAL_LONG_FEATURE_BIAS),
           PRESET_VALUE(feature_density_normalization, Motion(o), true),
           PRESET_VALUE(overlay_detection, Motion(o), true),
           PRESET_VALUE(domain_limited_normalization, Motion(o), true),
           PRESET_VALUE(use_input_irls_weights, Motion(o), true),
           PRESET_VALUE(activated, Motion(o).irls_initialization(), true),
           PRESET_VALUE(activated, Motion(o).long_feature_initialization(), true),
       }},
      {Options::ANALYSIS_POLICY_LOW_RESOLUTION,
       true,
       {
           PRESET_VALUE(estimation_clip_size, o, 16),
           PRESET_VALUE(estimation_policy, Motion(o), Estimation::TEMPORAL_LONG_FEATURE_BIAS),
           PRESET_VALUE(feature_density_normalization, Motion(o), true),
           PRESET_VALUE(domain_limited_normalization, Motion(o), true),
           PRESET_VALUE(activated, Motion(o).irls_initialization(), true),
           PRESET_VALUE(activated, Motion(o).long_feature_initialization(), true),
           PRESET_VALUE(inlier_threshold, Motion(o).similarity_bounds(), 2.0f),
           PRESET_VALUE(min_inlier_fraction, Motion(o).similarity_bounds(), 0.15f),
           PRESET_VALUE(tracking_window_size, Tracking(o), 8),
           PRESET_VALUE(tracking_iterations, Tracking(o), 8),
           PRESET_VALUE(use_cvx_tracking_algorithm, Tracking(o), true),
           PRESET_VALUE(fractional_tracking_distance, Tracking(o), 0.1f),
           PRESET_VALUE(reuse_features_max_frames, Tracking(o), 15),
           PRESET_VALUE(max_features, Tracking(o), 500),
           PRESET_VALUE(downsample_mode, Flow(o), Flows::DOWNSAMPLE_TO_MIN_SIZE),
           PRESET_VALUE(downsampling_size, Flow(o), 256),
           PRESET_VALUE(pre_blur_sigma, Flow(o), 0),
           PRESET_VALUE(ransac_rounds_per_block, Flow(o), 10),
           PRESET_VALUE(max_motion_layers, Flow(o), 1),
           PRESET_VALUE(compute_consistency, Flow(o).visual_consistency_options(), false),
           PRESET_VALUE(homography_exact_solve, Motion(o), false),
           PRESET_VALUE(homography_double_precision, Motion(o), false),
       }},
      {Options::ANALYSIS_POLICY_SINGLE_FRAME_BATCH,
       false,
       {
           PRESET_VALUE(corner_extraction_method, Tracking(o), TrackingOptions::EXTRACTION_HARRIS),
           PRESET_VALUE(estimation_policy, Motion(o), Estimation::TEMPORAL_IRLS_MASK),
           PRESET_VALUE(feature_density_normalization, Motion(o), true),
           PRESET_VALUE(domain_limited_normalization, Motion(o), true),
           PRESET_VALUE(activated, Motion(o).irls_initialization(), true),
           PRESET_VALUE(rounds, Motion(o).irls_initialization(), 50),
           PRESET_VALUE(min_inlier_fraction, Motion(o).similarity_bounds(), 0.15f),
           PRESET_VALUE(tracking_window_size, Tracking(o), 8),
           PRESET_VALUE(tracking_iterations, Tracking(o), 8),
           PRESET_VALUE(reuse_features_min_survival, Tracking(o), 0.6f),
           PRESET_VALUE(adaptive_tracking_distance, Tracking(o), true),
           PRESET_VALUE(fractional_tracking_distance, Tracking(o), 0.1f),
           PRESET_VALUE(max_features, Tracking(o), 240),
           PRESET_VALUE(reuse_features_max_frames, Tracking(o), 10),
           PRESET_VALUE(use_cvx_tracking_algorithm, Tracking(o), true),
           PRESET_VALUE(ransac_rounds_per_block, Flow(o), 10),
           PRESET_VALUE(pre_blur_sigma, Flow(o), 0),
           PRESET_VALUE(max_motion_layers, Flow(o), 1),
           PRESET_VALUE(compute_consistency, Flow(o).visual_consistency_options(), false),
           PRESET_VALUE(homography_exact_solve, Motion(o), false),
           PRESET_VALUE(homography_double_precision, Motion(o), false),
           PRESET_VALUE(estimation_clip_size, o, 1),
           PRESET_VALUE(use_spatial_bias, Motion(o).long_feature_bias_options(), true),
           PRESET_VALUE(activated, Motion(o).long_feature_initialization(), false),
       }},
      {Options::ANALYSIS_POLICY_LARGE_MOTION,
       true,
       {
           PRESET_VALUE(estimation_clip_size, o, 64),
           PRESET_VALUE(max_motion_stdev, Motion(o).translation_bounds(), 0.15f),
           PRESET_VALUE(frac_max_motion_magnitude, Motion(o).translation_bounds(), 0.25f),
           PRESET_VALUE(max_acceleration, Motion(o).translation_bounds(), 60),
           PRESET_VALUE(min_inlier_fraction, Motion(o).similarity_bounds(), 0.02f),
           PRESET_VALUE(upper_scale, Motion(o).similarity_bounds(), 2.0f),
           PRESET_VALUE(min_inliers, Motion(o).similarity_bounds(), 5),
           PRESET_VALUE(lower_scale, Motion(o).similarity_bounds(), 0.5f),
           PRESET_VALUE(limit_rotation, Motion(o).similarity_bounds(), 0.5f),
           PRESET_VALUE(lower_scale, Motion(o).homography_bounds(), 0.5f),
           PRESET_VALUE(limit_rotation, Motion(o).homography_bounds(), 0.5f),
           PRESET_VALUE(upper_scale, Motion(o).homography_bounds(), 2.0f),
           PRESET_VALUE(limit_perspective, Motion(o).homography_bounds(), 0.004f),
           PRESET_VALUE(min_inlier_coverage, Motion(o).homography_bounds(), 0.1f),
           PRESET_VALUE(similarity_outlier_threshold, Motion(o), 0.02f),
           PRESET_VALUE(irls_motion_magnitude_fraction, Motion(o), 0.2f),
           PRESET_VALUE(extraction_block_levels, Tracking(o), 3),
           PRESET_VALUE(use_cvx_tracking_algorithm, Tracking(o), true),
           PRESET_VALUE(inlier_threshold, Flow(o), 4.0f),
           PRESET_VALUE(downsample_mode, Flow(o), Flows::DOWNSAMPLE_BY_SCHEDULE),
           PRESET_VALUE(relative_inlier_threshold, Flow(o), 0.2f),
           PRESET_VALUE(estimation_policy, Motion(o), Estimation::TEMPORAL_LONG_FEATURE_BIAS),
           PRESET_VALUE(feature_density_normalization, Motion(o), true),
           PRESET_VALUE(use_input_irls_weights, Motion(o), true),
           PRESET_VALUE(activated, Motion(o).irls_initialization(), true),
           PRESET_VALUE(activated, Motion(o).long_feature_initialization(), true),
           PRESET_VALUE(min_length_percentile, Motion(o).long_feature_initialization(), 0.975f),
           PRESET_VALUE(upweight_multiplier, Motion(o).long_feature_initialization(), 50),
           PRESET_VALUE(overlay_detection, Motion(o), false),
           PRESET_VALUE(domain_limited_normalization, Motion(o), false),
       }},
  };
  for (const auto& [policy, sharesLongTracks, values] : kPolicies) {
    Options options;
    options.set_analysis_policy(policy);
    const Options preset = ApplyAnalysisPolicy(options);
    std::vector<PresetValue> expected(std::begin(kLongTracks), std::end(kLongTracks));
    if (sharesLongTracks) expected.push_back(kNoSpatialBias);
    expected.insert(expected.end(), values.begin(), values.end());
    for (const PresetValue& value : expected) {
      EXPECT_EQ(static_cast<float>(value.read(preset)), static_cast<float>(value.value))
          << "policy " << policy << ": " << value.field;
    }
  }
}

#undef PRESET_VALUE

// Every policy, the one that presets nothing too, hands on the nested option messages made, so
// that a caller reading or writing the options finds them there.
TEST(AnalysisPolicy, EveryPolicyMakesTheNestedOptionMessages) {
  for (const auto policy :
       {Options::ANALYSIS_POLICY_AS_CONFIGURED, Options::ANALYSIS_POLICY_LONG_FEATURE_BIAS,
        Options::ANALYSIS_POLICY_LOW_RESOLUTION, Options::ANALYSIS_POLICY_SINGLE_FRAME_BATCH,
        Options::ANALYSIS_POLICY_LARGE_MOTION}) {
    Options options;
    options.set_analysis_policy(policy);
    const Options preset = ApplyAnalysisPolicy(options);
    const MotionEstimationOptions& motion = preset.motion_options();
    EXPECT_TRUE(preset.has_flow_options() && preset.flow_options().has_tracking_options() &&
                preset.has_motion_options() && motion.has_long_feature_bias_options() &&
                motion.has_translation_bounds() && motion.has_similarity_bounds() &&
                motion.has_homography_bounds())
        << "policy " << policy;
  }
}

TEST(AnalysisPolicy, ExplicitOptionsBeatThePreset) {
  Options options;
  options.set_analysis_policy(Options::ANALYSIS_POLICY_LONG_FEATURE_BIAS);
  EXPECT_EQ(ApplyAnalysisPolicy(options).estimation_clip_size(), 32);
  options.set_estimation_clip_size(16);
  EXPECT_EQ(ApplyAnalysisPolicy(options).estimation_clip_size(), 16);

  // Down in the sub-messages too, field by field: what the caller leaves comes from the preset.
  Options low;
  low.set_analysis_policy(Options::ANALYSIS_POLICY_LOW_RESOLUTION);
  low.mutable_flow_options()->mutable_tracking_options()->set_max_features(100);
  low.mutable_motion_options()->mutable_similarity_bounds()->set_inlier_threshold(7);
  const Options merged = ApplyAnalysisPolicy(low);
  EXPECT_EQ(merged.flow_options().tracking_options().max_features(), 100);
  EXPECT_EQ(merged.flow_options().tracking_options().tracking_window_size(), 8);
  EXPECT_EQ(merged.motion_options().similarity_bounds().inlier_threshold(), 7.0f);
  EXPECT_EQ(merged.motion_options().similarity_bounds().min_inlier_fraction(), 0.15f);

  // The preset detects overlays, which takes descriptors.
  options.mutable_flow_options()->set_image_format(RegionFlowComputationOptions::FORMAT_RGBA);
  EXPECT_DEATH(MotionAnalysis(options, 64, 64), "only support RGB");
}

}  // namespace
}  // namespace video::stabilization
