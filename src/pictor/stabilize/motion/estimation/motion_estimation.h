// Turns tracked features into camera motions. For every frame it fits models of increasing freedom
// (translation, linear similarity, affine, homography, mixture of homographies) by iteratively
// reweighted least squares, checks each for plausibility, and records in the motion's type the
// freest one that can be trusted.
//
// Calls are independent of each other, except under the two temporal policies, which carry what
// they have learnt into the next call. For one thread at a time.
#pragma once

#include <optional>
#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"
#include "pictor/stabilize/motion/estimation/irls_mask.h"
#include "pictor/stabilize/motion/estimation/long_feature_bias.h"
#include "pictor/stabilize/motion/estimation/mixture_estimator.h"

namespace video::stabilization {

class MotionEstimation {
 public:
  // Options that are deprecated or contradict each other are fatal.
  MotionEstimation(const MotionEstimationOptions& options, int frame_width, int frame_height);
  MotionEstimation(const MotionEstimation&) = delete;
  MotionEstimation& operator=(const MotionEstimation&) = delete;

  // Replaces `camera_motions` with one motion per list of consecutive frames. The features are left
  // with their final weights, which are high where they follow the camera.
  void EstimateMotions(bool smooth_irls_weights, std::vector<RegionFlowFeatureList*>* feature_lists,
                       std::vector<CameraMotion>* camera_motions);

  // For a single frame in block form. Both frames must be null.
  void EstimateMotion(const RegionFlowFrame& region_flow, const cv::Mat* intensity_frame,
                      const cv::Mat* prev_intensity_frame, CameraMotion* camera_motion);

 private:
  // Moves `primary` into the first of the clips that are estimated together.
  std::vector<ClipData> PrepareClips(const std::vector<RegionFlowFeatureList*>& feature_lists,
                                     bool input_weights, ClipData primary) const;

  void EstimateAllModels(std::vector<ClipData>* clips);
  void EstimateMixtureSpectrum(std::vector<ClipData>* clips);

  // Returns false when the options leave the model out.
  bool EstimateMotionModels(const EstimateModelOptions& model_options,
                            std::vector<ClipData>* clips);
  void EstimateInParallel(const EstimateModelOptions& model_options, int iterations,
                          std::vector<ClipData>* clips);
  void EstimateWithBias(const EstimateModelOptions& model_options, int iterations, ClipData* clip);
  void EstimateFrame(const EstimateModelOptions& model_options, const IrlsRun& run,
                     ClipFrame* frame) const;

  // Derives the simpler models from the given one, which is the better estimate.
  void ProjectMotionsDown(MotionType type, ClipData* clip) const;

  void OutputWeights(const FlowFrame& frame, RegionFlowFeatureList* list) const;
  void SmoothWeights(const std::vector<CameraMotion>& motions,
                     const std::vector<RegionFlowFeatureList*>& feature_lists) const;

  const EstimationContext context_;
  const MotionEstimationOptions& options_;
  std::optional<MixtureEstimator> mixture_estimator_;
  std::optional<IrlsMask> irls_mask_;
  std::optional<LongFeatureBias> feature_bias_;
};

}  // namespace video::stabilization
