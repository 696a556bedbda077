// The weights that the features of a clip start every model from: by their place in the frame, the
// length of their tracks and the density of features around them.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"
#include "pictor/stabilize/motion/features/long_features.h"

namespace video::stabilization {

// Fills the weight inputs of the clip's frames, which were made from `feature_lists`. With
// `input_weights` they build on the weights that the features carry.
void ComputeInputWeights(const EstimationContext& context,
                         const std::vector<RegionFlowFeatureList*>& feature_lists,
                         bool input_weights, ClipData* clip);

// Raises the weights of features on long tracks, which tend to lie on the background.
// `boost_table` rates each track length from 0 to 1; its last entry serves all longer tracks.
void BoostLongFeatures(const RegionFlowFeatureList& feature_list, const LongFeatureInfo& info,
                       const std::vector<float>& boost_table, float max_boost,
                       Weights* irls_weights);

// Lowers the weights of crowded features, so that a richly textured object cannot outvote a plain
// background. The factors have the mean 1.
void NormalizeFeatureDensity(const EstimationContext& context, const FlowFrame& frame,
                             Weights* irls_weights);

}  // namespace video::stabilization
