// Decides whether an estimated model is plausible. A rejected model, and every model above it, is
// replaced by the last one that can be trusted, and the motion's type says which that is.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"

namespace video::stabilization {

// Gives the motion an identity of each model that the options ask for, and the type INVALID.
void ResetMotionModels(const MotionEstimationOptions& options, CameraMotion* motion);

// The models are in pixels. With `check_only_degeneracy`, only a collapsed model is unstable.
bool IsStableTranslation(const EstimationContext& context, const TranslationModel& translation,
                         float variance, const FlowFrame& frame);
bool IsStableSimilarity(const EstimationContext& context, const LinearSimilarityModel& model,
                        const FlowFrame& frame, int num_inliers);
bool IsStableHomography(const EstimationContext& context, const Homography& model, float error,
                        float coverage);

// False when too many adjacent bands are covered by no more than `min_coverage`, or are empty.
bool IsStableMixture(const EstimationContext& context, float min_coverage,
                     const std::vector<float>& coverage);

// Judges the model that was just estimated. A rejection brings back the previous model's weights.
void CheckModelStability(const EstimationContext& context,
                         const EstimateModelOptions& model_options, ClipFrame* frame);

// Invalidates the motions whose translation is out of all proportion to those of nearby frames.
void DetectTranslationJumps(const EstimationContext& context, std::vector<CameraMotion>* motions);

// Flags the frames at which a new shot begins: those without a motion, unless they look much like
// their predecessor, and those at which the appearance changes abruptly.
void DetermineShotBoundaries(const MotionEstimationOptions::ShotBoundaryOptions& options,
                             const std::vector<RegionFlowFeatureList*>& feature_lists,
                             std::vector<CameraMotion>* camera_motions);

}  // namespace video::stabilization
