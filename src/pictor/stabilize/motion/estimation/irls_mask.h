// What the policy TEMPORAL_IRLS_MASK carries from frame to frame: where in the frame the inliers
// have been, and how the camera has been moving.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/flow_frame.h"

namespace video::stabilization {

class IrlsMask {
 public:
  // The context must outlive the object.
  explicit IrlsMask(const EstimationContext& context);

  // Forgets both: every place is as good as any other, and the motion is unknown.
  void Reset();

  // How much each feature's vote for a hypothesis counts, by its place.
  float Score(const FlowFeature& feature) const;

  // Scales each prior by how closely the feature follows the known motion. While that is not yet
  // known with confidence, all priors become 1.
  void MotionPrior(const FlowFrame& frame, Weights* motion_prior) const;
  void UpdateTranslation(Vector2f translation);

  // The next frame's mask starts as a faded copy of this one, gathers this frame's inliers, and
  // takes effect with SwapMasks.
  void DecayInto();
  void AddInlier(const FlowFeature& feature);
  void SwapMasks() { mask_.swap(next_mask_); }

 private:
  const EstimationContext& context_;
  const MotionEstimationOptions::IrlsMaskOptions& options_;
  int grid_size_;
  std::vector<float> mask_;
  std::vector<float> next_mask_;
  Vector2f translation_prior_;
  float confidence_ = 0;
};

}  // namespace video::stabilization
