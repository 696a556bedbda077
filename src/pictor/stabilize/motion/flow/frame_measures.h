// Figures of a frame that travel with its features: how blurry it is, and how abruptly its
// appearance changes.
#pragma once

#include "pictor/stabilize/motion/flow/tracking_data.h"

namespace video::stabilization {

// Keeps its images from frame to frame.
class BlurScorer {
 public:
  explicit BlurScorer(const RegionFlowComputationOptions::BlurScoreOptions& options)
      : options_(options) {}

  // The inverse of a high percentile of the corner strength in the textured, unsaturated parts of a
  // grey frame: larger is blurrier, and a frame without such parts scores 1e10.
  float ComputeBlurScore(const cvx::Mat& frame);

 private:
  // Leaves the corner strength in `response_`, and marks in `mask_` where it counts.
  void FindTexturedArea(const cvx::Mat& frame);

  RegionFlowComputationOptions::BlurScoreOptions options_;
  cvx::Mat response_;
  cvx::Mat smoothed_response_;
  cvx::Mat mask_;
};

// How much the difference between the tiny images of two consecutive frames departs from that of
// the pair before. Records the new difference in `current`.
float ComputeVisualConsistency(const FrameTrackingData* previous, FrameTrackingData* current);

// The median over the pixels of two 8-bit images of their mean absolute difference per channel.
float MedianAbsoluteDifference(const cvx::Mat& img_1, const cvx::Mat& img_2);

}  // namespace video::stabilization
