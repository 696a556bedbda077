// Debug drawings of features and tracks on an 8-bit colour image. Colours run from `outlier_color`
// to `inlier_color`; positions are multiplied by the two scales.
#pragma once

#include "pictor/stabilize/motion/features/long_features.h"
#include "pictor/stabilize/motion/support/mat.h"

namespace video::stabilization {

// Draws every feature's flow, coloured by its weight or, without `weight_mode`, by its texture.
void VisualizeRegionFlowFeatures(const RegionFlowFeatureList& list, const cvx::Scalar& inlier_color,
                                 const cvx::Scalar& outlier_color, bool weight_mode, float scale_x,
                                 float scale_y, cvx::Mat* output);

// Draws the last `max_points` points of every track of at least `min_track_length` points. A limit
// below 1 is no limit.
void VisualizeLongFeatureStream(const LongFeatureStream& stream, const cvx::Scalar& inlier_color,
                                const cvx::Scalar& outlier_color, int min_track_length,
                                int max_points, float scale_x, float scale_y, cvx::Mat* output);

}  // namespace video::stabilization
