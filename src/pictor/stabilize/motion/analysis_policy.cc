#include "pictor/stabilize/motion/analysis_policy.h"

namespace video::stabilization {
namespace {

// Builds a preset from the traits that several policies share.
class Preset {
 public:
  const MotionAnalysisOptions& options() const { return options_; }

  void LongFeatureBiasPolicy() {
    UseLongTracks();
    UseLongFeatureBias();
    TrackThoroughly();
    options_.set_estimation_clip_size(32);
    motion_.set_domain_limited_normalization(true);
    motion_.set_overlay_detection(true);
    homography_.set_min_inlier_coverage(0.25f);
  }

  void LowResolutionPolicy() {
    UseLongTracks();
    UseLongFeatureBias();
    SaveTime();
    flow_.set_downsample_mode(RegionFlowComputationOptions::DOWNSAMPLE_TO_MIN_SIZE);
    flow_.set_downsampling_size(256);
    tracking_.set_max_features(500);
    tracking_.set_reuse_features_max_frames(15);
    similarity_.set_inlier_threshold(2);
  }

  void SingleFrameBatchPolicy() {
    UseLongTracks();
    SaveTime();
    options_.set_estimation_clip_size(1);
    tracking_.set_corner_extraction_method(TrackingOptions::EXTRACTION_HARRIS);
    tracking_.set_max_features(240);
    tracking_.set_reuse_features_max_frames(10);
    tracking_.set_reuse_features_min_survival(0.6f);
    tracking_.set_adaptive_tracking_distance(true);
    motion_.set_estimation_policy(MotionEstimationOptions::TEMPORAL_IRLS_MASK);
    motion_.mutable_irls_initialization()->set_rounds(50);
  }

  void LargeMotionPolicy() {
    UseLongTracks();
    UseLongFeatureBias();
    TrackThoroughly();
    options_.set_estimation_clip_size(64);
    flow_.set_inlier_threshold(4);
    flow_.set_relative_inlier_threshold(0.2f);
    motion_.set_overlay_detection(false);
    motion_.set_similarity_outlier_threshold(0.02f);
    motion_.set_irls_motion_magnitude_fraction(0.2f);
    motion_.mutable_long_feature_initialization()->set_min_length_percentile(0.975f);
    motion_.mutable_long_feature_initialization()->set_upweight_multiplier(50);

    translation_.set_frac_max_motion_magnitude(0.25f);
    translation_.set_max_motion_stdev(0.15f);
    translation_.set_max_acceleration(60);

    AllowLargeZoomAndRotation(&similarity_);
    similarity_.set_min_inlier_fraction(0.02f);
    similarity_.set_min_inliers(5);

    AllowLargeZoomAndRotation(&homography_);
    homography_.set_limit_perspective(0.004f);
    homography_.set_min_inlier_coverage(0.1f);
  }

 private:
  void UseLongTracks() {
    tracking_.set_tracking_policy(TrackingOptions::POLICY_LONG_TRACKS);
    tracking_.set_internal_tracking_direction(TrackingOptions::FORWARD);
    tracking_.set_use_cvx_tracking_algorithm(true);
    flow_.set_verify_long_features(false);
    motion_.set_feature_density_normalization(true);
    motion_.mutable_irls_initialization()->set_activated(true);
    long_feature_bias_.set_reuse_irls_weights(true);
    similarity_.set_min_inlier_fraction(0.15f);
  }

  void UseLongFeatureBias() {
    motion_.set_estimation_policy(MotionEstimationOptions::TEMPORAL_LONG_FEATURE_BIAS);
    motion_.mutable_long_feature_initialization()->set_activated(true);
    long_feature_bias_.set_use_spatial_bias(false);
  }

  void TrackThoroughly() {
    tracking_.set_extraction_block_levels(3);
    flow_.set_downsample_mode(RegionFlowComputationOptions::DOWNSAMPLE_BY_SCHEDULE);
    motion_.set_use_input_irls_weights(true);
  }

  void SaveTime() {
    tracking_.set_tracking_window_size(8);
    tracking_.set_tracking_iterations(8);
    tracking_.set_fractional_tracking_distance(0.1f);
    flow_.set_pre_blur_sigma(0);
    flow_.set_ransac_rounds_per_block(10);
    flow_.set_max_motion_layers(1);
    flow_.mutable_visual_consistency_options()->set_compute_consistency(false);
    motion_.set_domain_limited_normalization(true);
    motion_.set_homography_exact_solve(false);
    motion_.set_homography_double_precision(false);
  }

  template <typename Bounds>
  static void AllowLargeZoomAndRotation(Bounds* bounds) {
    bounds->set_lower_scale(0.5f);
    bounds->set_upper_scale(2);
    bounds->set_limit_rotation(0.5f);
  }

  // These sub-messages are made for every policy, the one that sets nothing too. No stage asks
  // whether an options sub-message is present, so an absent one and an empty one read alike.
  MotionAnalysisOptions options_;
  RegionFlowComputationOptions& flow_ = *options_.mutable_flow_options();
  TrackingOptions& tracking_ = *flow_.mutable_tracking_options();
  MotionEstimationOptions& motion_ = *options_.mutable_motion_options();
  MotionEstimationOptions::LongFeatureBiasOptions& long_feature_bias_ =
      *motion_.mutable_long_feature_bias_options();
  MotionEstimationOptions::TranslationBounds& translation_ = *motion_.mutable_translation_bounds();
  MotionEstimationOptions::SimilarityBounds& similarity_ = *motion_.mutable_similarity_bounds();
  MotionEstimationOptions::HomographyBounds& homography_ = *motion_.mutable_homography_bounds();
};

}  // namespace

MotionAnalysisOptions ApplyAnalysisPolicy(const MotionAnalysisOptions& options) {
  Preset preset;
  switch (options.analysis_policy()) {
    case MotionAnalysisOptions::ANALYSIS_POLICY_AS_CONFIGURED:
      break;
    case MotionAnalysisOptions::ANALYSIS_POLICY_LONG_FEATURE_BIAS:
      preset.LongFeatureBiasPolicy();
      break;
    case MotionAnalysisOptions::ANALYSIS_POLICY_LOW_RESOLUTION:
      preset.LowResolutionPolicy();
      break;
    case MotionAnalysisOptions::ANALYSIS_POLICY_SINGLE_FRAME_BATCH:
      preset.SingleFrameBatchPolicy();
      break;
    case MotionAnalysisOptions::ANALYSIS_POLICY_LARGE_MOTION:
      preset.LargeMotionPolicy();
      break;
  }
  MotionAnalysisOptions result = preset.options();
  result.MergeFrom(options);
  return result;
}

}  // namespace video::stabilization
