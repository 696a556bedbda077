#include "pictor/stabilize/motion/flow/gain_correction.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/tone/tone_matches.h"
#include "pictor/stabilize/tone/tone_models.h"

namespace video::stabilization {
namespace {

using Options = RegionFlowComputationOptions;

constexpr int kMinFrameSide = 10;
constexpr int kIrlsIterations = 5;

// The limits of taking the gain from the frames' means alone.
constexpr float kMinInputMean = 5;
constexpr float kMaxRatioOfMeans = 1.12f;

// The patches are so large that the motion between the frames hardly changes what they hold.
std::optional<GainBiasModel> EstimateFromPatches(const Options& options, const cvx::Mat& reference,
                                                 const cvx::Mat& input) {
  RegionFlowFeatureList grid;
  MakeZeroMotionGrid(input.cols, input.rows, options.gain_correction_patch_size(),
                     options.gain_correction_grid_step(), options.gain_correction_grid_step(),
                     &grid);
  ToneMatchOptions match_options;
  match_options.set_patch_radius(grid.distance_from_border() - 1);
  if (match_options.patch_radius() < 1) return std::nullopt;

  ClipMask reference_mask;
  ClipMask input_mask;
  ComputeClipMask<1>({}, reference, &reference_mask);
  ComputeClipMask<1>({}, input, &input_mask);
  ColorToneMatches matches;
  ComputeToneMatches<1>(match_options, grid, input, reference, input_mask, reference_mask,
                        &matches);
  if (2 * matches[0].size() <= grid.feature_size()) return std::nullopt;

  GainBiasModel model;
  EstimateGainBiasModel(kIrlsIterations, &matches, &model);
  if (!IsStableGainBiasModel(options.gain_bias_bounds(), model, matches)) return std::nullopt;
  return model;
}

}  // namespace

void ApplyGainBiasPreset(Options* options) {
  static constexpr struct {
    Options::GainBiasPreset name;
    float min_inlier_weight, lower_gain, upper_gain, max_bias;
  } kPresets[] = {{Options::GAIN_BIAS_NARROW, 0.2f, 0.8f, 1.2f, 0.2f},
                  {Options::GAIN_BIAS_WIDE, 0.15f, 0.33f, 3.0f, 0.5f},
                  {Options::GAIN_BIAS_MEDIUM, 0.1f, 0.4f, 2.5f, 0.6f}};
  for (const auto& preset : kPresets) {
    if (preset.name != options->gain_bias_preset()) continue;
    ToneEstimationOptions::GainBiasBounds* bounds = options->mutable_gain_bias_bounds();
    bounds->set_min_inlier_fraction(0.6f);
    bounds->set_min_inlier_weight(preset.min_inlier_weight);
    bounds->set_lower_gain(preset.lower_gain);
    bounds->set_upper_gain(preset.upper_gain);
    bounds->set_lower_bias(-preset.max_bias);
    bounds->set_upper_bias(preset.max_bias);
  }
}

bool GainCorrectFrame(const Options& options, const cvx::Mat& reference_frame,
                      const cvx::Mat& input_frame, float reference_mean, float input_mean,
                      cvx::Mat* calibrated_frame) {
  CHECK(calibrated_frame);
  CHECK_EQ(reference_frame.rows, input_frame.rows);
  CHECK_EQ(reference_frame.cols, input_frame.cols);
  if (std::min(input_frame.rows, input_frame.cols) < kMinFrameSide) return false;

  std::optional<GainBiasModel> model;
  if (options.fast_gain_correction()) {
    if (input_mean < kMinInputMean) return false;
    const float ratio = reference_mean / input_mean;
    const auto& bounds = options.gain_bias_bounds();
    if (ratio < bounds.lower_gain() || ratio > bounds.upper_gain()) return false;
    if (ratio <= kMaxRatioOfMeans) model.emplace().set_gain_c1(ratio);
  }
  if (!model) model = EstimateFromPatches(options, reference_frame, input_frame);
  if (!model) return false;

  GainBiasModelAdapter::TransformImage<1>(*model, /*log_domain=*/false,
                                          /*normalize=*/true, input_frame, calibrated_frame);
  return true;
}

void MakeZeroMotionGrid(int width, int height, float diameter_fraction, float step_x_fraction,
                        float step_y_fraction, RegionFlowFeatureList* list) {
  const float diagonal = std::hypot(width, height);
  const int diameter =
      std::min(Truncate(diagonal * diameter_fraction), std::min(width, height) / 2 - 1);
  const int radius = std::max(diameter / 2, 1);
  // A step beyond the frame gives the same single column or row as the frame's width or height
  // does, and keeps the position from overflowing.
  const int step_x = std::clamp(Truncate(width * step_x_fraction), 1, std::max(width, 1));
  const int step_y = std::clamp(Truncate(height * step_y_fraction), 1, std::max(height, 1));

  list->Clear();
  list->set_frame_width(width);
  list->set_frame_height(height);
  list->set_distance_from_border(radius);
  for (int y = radius; y < height - radius; y += step_y) {
    for (int x = radius; x < width - radius; x += step_x) {
      SetFeatureMotion({float(x), float(y)}, {}, list->add_feature());
    }
  }
}

}  // namespace video::stabilization
