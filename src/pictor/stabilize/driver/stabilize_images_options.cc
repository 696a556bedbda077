#include "pictor/stabilize/driver/stabilize_images_options.h"

#include <string>

#include "base/logging.h"
#include "base/packet.h"

namespace video::stabilization {
namespace {

// The packet framework knows the plain types by these names from start-up on.
[[maybe_unused]] const bool kPlainTypeNamesEntered = [] {
  // Named by the path within the sources: the compiler's name for the file is the path that the
  // build happened to use.
  const std::string location =
      "pictor/stabilize/driver/stabilize_images_options.cc:" + std::to_string(__LINE__);
  morvane::RegisterPacketTypeName<std::string>("string", location);
  morvane::RegisterPacketTypeName<bool>("bool", location);
  morvane::RegisterPacketTypeName<char>("char", location);
  morvane::RegisterPacketTypeName<int>("int", location);
  return true;
}();

void ApplyGeneralPreset(StabilizeImagesOptions* options) {
  auto* analysis = options->mutable_motion_analysis_options();
  analysis->set_estimation_clip_size(1);
  auto* flow = analysis->mutable_flow_options();
  flow->set_inlier_threshold_fraction(0.002f);
  flow->set_downsample_mode(RegionFlowComputationOptions::DOWNSAMPLE_TO_MAX_SIZE);
  flow->set_downsampling_size(2048);
  flow->set_track_grid_points_first_frame(true);
  flow->set_gain_correction(options->gain_correction());
  flow->set_gain_bias_preset(RegionFlowComputationOptions::GAIN_BIAS_MEDIUM);
  auto* tracking = flow->mutable_tracking_options();
  tracking->set_scale_feature_distance(false);
  tracking->set_min_feature_distance(0.007f);
  tracking->set_extraction_block_levels(3);
  tracking->set_extraction_min_level_size(128);
  tracking->mutable_min_eig_val_settings()->set_absolute_threshold(0.0008f);

  auto* motion = analysis->mutable_motion_options();
  motion->set_mark_empty_frames_valid(false);
  motion->set_overlay_detection(false);
  motion->set_similarity_outlier_threshold(0.004f);
  auto* translation = motion->mutable_translation_bounds();
  translation->set_max_acceleration(500);
  translation->set_frac_max_motion_magnitude(0.2f);
  auto* similarity = motion->mutable_similarity_bounds();
  similarity->set_frac_inlier_threshold(0.004f);
  similarity->set_lower_scale(0.71f);
  similarity->set_upper_scale(1.4f);
  similarity->set_inlier_threshold(2);
  similarity->set_min_inliers(60);
  auto* homography = motion->mutable_homography_bounds();
  homography->set_frac_registration_threshold(0.001f);
  homography->set_lower_scale(0.71f);
  homography->set_min_inlier_coverage(0.25f);
  homography->set_upper_scale(1.4f);
  homography->set_frac_inlier_threshold(0.003f);

  auto* stabilizer = options->mutable_stabilizer_options();
  stabilizer->set_clip_size(-1);
  auto* stabilization = stabilizer->mutable_motion_stabilization_options();
  stabilization->set_auto_crop(true);
  stabilization->set_auto_crop_downsampling(1);
  stabilization->set_auto_crop_step(0.04f);
  stabilization->set_auto_crop_objective_threshold(0.00005f);
  stabilization->set_auto_crop_objective_ratio(10);
  stabilization->set_max_auto_crop_scale(options->max_auto_crop_scale());
  stabilization->set_min_auto_crop_scale(options->min_auto_crop_scale());
  auto* path = stabilization->mutable_optimal_space_time_path_options();
  path->set_centered_frame_weight(0.1f);
  path->set_frame_border_fraction(0.005f);
  path->set_close_loop(options->close_loop());
  auto* objective = path->mutable_stabilization_objective();
  objective->set_velocity_weight(options->stabilization_objective().velocity_weight());
  objective->set_acceleration_weight(options->stabilization_objective().acceleration_weight());
  objective->set_jerk_weight(options->stabilization_objective().jerk_weight());
  stabilizer->mutable_motion_filter_options()
      ->mutable_type_propagation_options()
      ->set_propagation_radius(0);
  auto* crop_length = stabilizer->mutable_crop_length_recommendation_options();
  crop_length->set_search_end_distortion(0.05f);
  crop_length->set_search_start_distortion(0.003f);
  crop_length->set_default_search_start(1);
  crop_length->set_min_interval(1);

  auto* wrapper = options->mutable_cropper_wrapper_options();
  wrapper->set_output_at_frame_size(false);
  wrapper->set_visualize_input_frames(options->debug_mode());
  wrapper->set_visualize_features(options->debug_mode());
  wrapper->set_visualize_warped_points(options->debug_mode());
  auto* cropper = wrapper->mutable_cropper_options();
  cropper->set_bicubic_interpolation(true);
  auto* wobble = cropper->mutable_wobble_suppression_options();
  wobble->set_max_residual_displacement(0.5f);
  wobble->set_downsample_mode(WobbleSuppressionOptions::DOWNSAMPLE_BY_FACTOR);
  wobble->set_downsample_factor(2);
  wobble->set_max_residual_in_pixels(true);
  wobble->set_key_frame_margin(0.01f);
  wobble->set_propagate_displacements(true);
}

void ApplyShortClipPreset(StabilizeImagesOptions* options) {
  options->set_close_loop(true);
  options->set_selection_mode(StabilizeImagesOptions::SELECTION_FRAMES);
  auto* criterion = options->mutable_frame_selection_options()->add_criteria();
  criterion->set_sampling_rate(1);
  criterion->set_bandwidth(30);
  criterion->set_search_radius(0);
  auto* evaluator = criterion->mutable_solution_evaluator();
  evaluator->set_class_name("ShortClipSolutionEvaluator");
  auto* short_clip =
      evaluator->mutable_options()->MutableExtension(ShortClipSolutionEvaluatorOptions::ext);
  short_clip->set_tail_fraction(0.5f);
  short_clip->set_median_score_step(5);
  short_clip->set_absolute_bound(10);
  short_clip->set_num_bound_levels(2);
  short_clip->set_max_backtrack_steps(3);

  auto* analysis = options->mutable_motion_analysis_options();
  analysis->set_analysis_policy(MotionAnalysisOptions::ANALYSIS_POLICY_LOW_RESOLUTION);
  analysis->set_estimation_clip_size(64);
  auto* flow = analysis->mutable_flow_options();
  flow->set_gain_bias_preset(RegionFlowComputationOptions::GAIN_BIAS_MEDIUM);
  flow->set_gain_correction(true);
  flow->set_fast_gain_correction(true);
  flow->set_verify_gain_correction(false);
  flow->set_gain_correction_min_ratio(1.08f);
  flow->set_gain_correction_bright_reference(true);

  auto* cropper = options->mutable_cropper_wrapper_options()->mutable_cropper_options();
  cropper->set_sharpen_output(false);
  auto* wobble = cropper->mutable_wobble_suppression_options();
  wobble->set_downsample_max_size(128);
  wobble->set_grid_spacing(60);
  wobble->set_enable_displacements(true);
  wobble->set_key_frame_margin(0.02f);
  wobble->set_downsample_mode(WobbleSuppressionOptions::DOWNSAMPLE_TO_MAX_SIZE);
  wobble->set_use_fixed_point_maps(true);
  wobble->set_max_residual_displacement(0.4f);
  wobble->set_max_residual_in_pixels(true);

  auto* stabilizer = options->mutable_stabilizer_options();
  stabilizer->set_clip_size(-1);
  auto* stabilization = stabilizer->mutable_motion_stabilization_options();
  stabilization->set_max_auto_crop_scale(0.95f);
  stabilization->set_auto_crop(true);
  stabilization->set_min_auto_crop_scale(0.83f);
  stabilization->set_auto_crop_step(0.03f);
  stabilization->set_auto_crop_objective_threshold(0.00005f);
  auto* path = stabilization->mutable_optimal_space_time_path_options();
  path->set_centered_frame_weight(0.1f);
  path->set_downsampling_factor(2);
  auto* bounds = path->mutable_stabilization_bounds();
  bounds->set_min_scale(0.975f);
  bounds->set_max_scale(1.125f);
}

}  // namespace

void StabilizeImagesPreset(int type, StabilizeImagesOptions* options) {
  if (type == kGeneralPreset) ApplyGeneralPreset(options);
  if (type == kShortClipPreset) ApplyShortClipPreset(options);
}

}  // namespace video::stabilization

namespace video::stabilization {

void StabilizeImagesJniOptions(bool use_frame_selection, bool debug_mode,
                               StabilizeImagesOptions* options) {
  StabilizeImagesPreset(kShortClipPreset, options);
  options->set_selection_mode(use_frame_selection ? StabilizeImagesOptions::SELECTION_FRAMES
                                                  : StabilizeImagesOptions::SELECTION_NONE);
  options->mutable_cropper_wrapper_options()
      ->mutable_cropper_options()
      ->mutable_wobble_suppression_options()
      ->set_use_fixed_point_maps(false);
  options->set_debug_mode(debug_mode);
  options->mutable_motion_analysis_options()->mutable_flow_options()->set_image_format(
      RegionFlowComputationOptions::FORMAT_RGBA);
  auto* criteria = options->mutable_frame_selection_options()->mutable_criteria();
  if (criteria->size() == 1) {
    criteria->Mutable(0)
        ->mutable_solution_evaluator()
        ->mutable_options()
        ->MutableExtension(ShortClipSolutionEvaluatorOptions::ext)
        ->set_tail_fraction(1.0f);
  } else {
    LOG(ERROR) << "Expecting at least one criterion!";
  }
  options->mutable_stabilizer_options()
      ->mutable_motion_stabilization_options()
      ->mutable_optimal_space_time_path_options()
      ->set_downsampling_factor(1);
}

}  // namespace video::stabilization
