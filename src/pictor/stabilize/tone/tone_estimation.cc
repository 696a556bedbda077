#include "pictor/stabilize/tone/tone_estimation.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/support/downsampling.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/tone/tone_models.h"

namespace video::stabilization {

ToneEstimation::ToneEstimation(const ToneEstimationOptions& options, int frame_width,
                               int frame_height)
    : options_(options),
      original_width_(frame_width),
      original_height_(frame_height),
      downsample_scale_(1) {
  switch (options_.downsample_mode()) {
    case ToneEstimationOptions::DOWNSAMPLE_NONE:
      break;
    case ToneEstimationOptions::DOWNSAMPLE_BY_FACTOR:
      CHECK_GE(options_.downsample_factor(), 1);
      downsample_scale_ = options_.downsample_factor();
      break;
    case ToneEstimationOptions::DOWNSAMPLE_TO_MAX_SIZE:
      downsample_scale_ =
          DownsampleScale(std::max(frame_width, frame_height), options_.downsampling_size());
      break;
    case ToneEstimationOptions::DOWNSAMPLE_TO_MIN_SIZE:
      downsample_scale_ =
          DownsampleScale(std::min(frame_width, frame_height), options_.downsampling_size());
      break;
  }
  if (downsample_scale_ == 1) return;
  // A factor larger than the frame would leave no pixel to resize into; one row or column stays.
  const cvx::Size working_size(std::max(Truncate(frame_width / downsample_scale_), 1),
                               std::max(Truncate(frame_height / downsample_scale_), 1));
  resized_curr_frame_.create(working_size, CV_8UC3);
  resized_prev_frame_.create(working_size, CV_8UC3);
}

cvx::Mat ToneEstimation::ToWorkingSize(const cv::Mat& frame, cvx::Mat* buffer) const {
  if (downsample_scale_ == 1) return cvx::Mat::ViewOf(frame);
  cvx::resize(cvx::Mat::ViewOf(frame), *buffer, buffer->size(), 0, 0, cv::INTER_LINEAR);
  return *buffer;
}

void ToneEstimation::EstimateToneChange(const RegionFlowFeatureList& feature_list,
                                        const cv::Mat& curr_frame_input,
                                        const cv::Mat* prev_frame_input, ToneChange* tone_change) {
  CHECK_EQ(original_height_, curr_frame_input.rows);
  CHECK_EQ(original_width_, curr_frame_input.cols);
  CHECK_NOTNULL(tone_change);

  const cvx::Mat curr_frame = ToWorkingSize(curr_frame_input, &resized_curr_frame_);
  ClipMask curr_clip_mask;
  ComputeClipMask<3>(options_.clip_mask_options(), curr_frame, &curr_clip_mask);
  tone_change->set_frac_clipped(cvx::sum(curr_clip_mask.mask)[0] / curr_frame.total());
  ComputeToneStatistics(curr_frame, curr_clip_mask, options_.tone_match_options().log_domain(),
                        tone_change);
  if (prev_frame_input == nullptr) return;

  const cvx::Mat prev_frame = ToWorkingSize(*prev_frame_input, &resized_prev_frame_);
  ClipMask prev_clip_mask;
  ComputeClipMask<3>(options_.clip_mask_options(), prev_frame, &prev_clip_mask);

  RegionFlowFeatureList scaled_features;
  if (downsample_scale_ != 1) {
    LinearSimilarityModel to_working_size;
    to_working_size.set_a(1 / downsample_scale_);
    scaled_features = feature_list;
    TransformRegionFlowFeatureList(to_working_size, &scaled_features);
  }

  ColorToneMatches matches;
  ComputeToneMatches<3>(options_.tone_match_options(),
                        downsample_scale_ != 1 ? scaled_features : feature_list, curr_frame,
                        prev_frame, curr_clip_mask, prev_clip_mask, &matches);
  EstimateGainBiasModel(options_.irls_iterations(), &matches, tone_change->mutable_gain_bias());
  if (!IsStableGainBiasModel(options_.stable_gain_bias_bounds(), tone_change->gain_bias(),
                             matches)) {
    tone_change->mutable_gain_bias()->Clear();
    tone_change->set_type(ToneChange::INVALID);
  }
}

void ToneEstimation::ComputeToneStatistics(const cvx::Mat& frame, const ClipMask& clip_mask,
                                           bool log_domain, ToneChange* tone_change) const {
  frame.CheckSameSize(clip_mask.mask);
  cvx::Mat grey(frame.size(), CV_8UC1);
  cvx::convertColor(frame, grey, cv::COLOR_RGB2GRAY);

  std::array<int, 256> counts{};
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* const levels = grey.ptr<uint8_t>(y);
    const uint8_t* const clipped = clip_mask.mask.ptr<uint8_t>(y);
    for (int x = 0, cols = grey.cols; x < cols; ++x) counts[levels[x]] += clipped[x] == 0;
  }
  std::partial_sum(counts.begin(), counts.end(), counts.begin());
  const float total = counts.back();
  if (total == 0) return;

  const ToneDomain domain(log_domain, /*normalize=*/true);
  const auto value_at = [&](float percentile) {
    const auto reaches = [&](int count) { return count / total >= percentile; };
    return domain.FromLevel(std::find_if(counts.begin(), counts.end() - 1, reaches) -
                            counts.begin());
  };
  tone_change->set_low_percentile(value_at(options_.stats_low_percentile()));
  tone_change->set_low_mid_percentile(value_at(options_.stats_low_mid_percentile()));
  tone_change->set_mid_percentile(value_at(options_.stats_mid_percentile()));
  tone_change->set_high_mid_percentile(value_at(options_.stats_high_mid_percentile()));
  tone_change->set_high_percentile(value_at(options_.stats_high_percentile()));
}

}  // namespace video::stabilization
