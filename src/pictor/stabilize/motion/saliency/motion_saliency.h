// Finds the foreground that a crop should keep in view: the few places of each frame where many
// features do not follow the camera. No operation changes the object.
#pragma once

#include <vector>

#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/motion_saliency.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// Turns the weights that motion estimation left into one foreground weight per feature: near 1 for
// an outlier, 1e-4 from the (positive) threshold up, and 0 for an excluded feature. Given the
// frame's motion, the threshold shrinks with its inlier coverage.
void ComputeForegroundWeights(const RegionFlowFeatureList& feature_list, float foreground_threshold,
                              float foreground_gamma, const CameraMotion* camera_motion,
                              std::vector<float>* weights);

class MotionSaliency {
 public:
  MotionSaliency(const MotionSaliencyOptions& options, int frame_width, int frame_height);

  // Appends a point for each of the heaviest clusters of features. Without `irls_weights` the
  // features count by their own weights. The list must have the size given at construction.
  void SaliencyFromFeatures(const RegionFlowFeatureList& feature_list,
                            const std::vector<float>* irls_weights,
                            SalientPointFrame* salient_frame) const;

  // Drops the points that too few points of the neighbouring frames lie close to. With `rescale`,
  // all weights are scaled so that their median, before dropping, is `saliency_weight`.
  void FilterSalientPoints(std::vector<SalientPointFrame*>* saliency_point_list,
                           bool rescale) const;

  // Replaces every point with the mean of the points around it in space and time.
  void SmoothSalientPoints(std::vector<SalientPointFrame*>* saliency_point_list) const;

 private:
  MotionSaliencyOptions options_;
  int frame_width_;
  int frame_height_;
};

}  // namespace video::stabilization
