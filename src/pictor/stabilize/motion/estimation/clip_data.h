// The state of one EstimateMotions call, frame by frame.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/flow_frame.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"

namespace video::stabilization {

// In the order in which they are estimated.
enum MotionType {
  MOTION_AVERAGE_MAGNITUDE,
  MOTION_TRANSLATION,
  MOTION_LINEAR_SIMILARITY,
  MOTION_AFFINE,
  MOTION_HOMOGRAPHY,
  MOTION_MIXTURE_HOMOGRAPHY,
};

inline constexpr int kMaxMixtureLevels = 10;

// One pass over a clip: which model is estimated, for which frames, and how.
struct EstimateModelOptions {
  // Every mixture level counts as a model of its own.
  int ModelIndex() const { return type + mixture_level; }
  static constexpr int kNumModelIndices = MOTION_MIXTURE_HOMOGRAPHY + kMaxMixtureLevels;

  bool Includes(const CameraMotion& motion) const { return motion.type() <= max_type; }

  MotionType type;
  CameraMotion::Type max_type;  // Frames of a worse type are left alone.
  bool check_stability = true;

  int mixture_level = 0;
  float mixture_regularizer = 0;
  float mixture_prior_scale = 0;
};

// What is believed about the features beforehand. IRLS iteration i scales the weight of feature j
// by (1 - alphas[i]) + alphas[i] * priors[j], so early iterations trust the prior and the last one
// only the data.
struct PriorFeatureWeights {
  std::vector<float> alphas;
  Weights priors;               // Empty when there is no prior.
  bool use_full_prior = false;  // The alphas do not fade before the last iteration.
};

struct ClipFrame {
  FlowFrame flow;
  CameraMotion motion;
  PriorFeatureWeights prior;

  // The weights that the homography, and that every other model, starts from.
  Weights homog_irls_weight_input;
  Weights irls_weight_input;
  bool uses_uniform_prior = true;
  bool has_prior = false;  // From the lengths of the tracks or the density of the features.

  // The weights that the previous model left, which come back if this one is rejected.
  Weights irls_weight_backup;
  void RestoreWeights() {
    if (!irls_weight_backup.empty()) flow.SetWeights(irls_weight_backup);
  }
};

struct ClipData {
  std::vector<ClipFrame> frames;

  // False for the further clips of JOINT_ALONG_TRACKS, whose features span several frames. They
  // serve only to inform the weights of the caller's clip, and keep neither a backup nor a mask.
  bool is_primary = true;
};

}  // namespace video::stabilization
