// Measures how the tone of each frame differs from that of the previous one.
#pragma once

#include "pictor/stabilize/tone/tone_matches.h"

namespace video::stabilization {

class ToneEstimation {
 public:
  ToneEstimation(const ToneEstimationOptions& options, int frame_width, int frame_height);

  // The frames are 8-bit RGB of the size given at construction, and the features point from the
  // current frame to the previous one. Without a previous frame only the statistics are written. A
  // gain and bias that cannot be trusted become the identity, and the type INVALID.
  void EstimateToneChange(const RegionFlowFeatureList& feature_list,
                          const cv::Mat& curr_frame_input, const cv::Mat* prev_frame_input,
                          ToneChange* tone_change);

  // Writes the five grey-level percentiles of the pixels that are not clipped, if there are any.
  void ComputeToneStatistics(const cvx::Mat& frame, const ClipMask& clip_mask, bool log_domain,
                             ToneChange* tone_change) const;

 private:
  // The frame at the working size; `buffer` holds the pixels if it had to be resized.
  cvx::Mat ToWorkingSize(const cv::Mat& frame, cvx::Mat* buffer) const;

  ToneEstimationOptions options_;
  int original_width_;
  int original_height_;
  float downsample_scale_;  // Input pixels per working pixel.
  cvx::Mat resized_curr_frame_;
  cvx::Mat resized_prev_frame_;
};

}  // namespace video::stabilization
