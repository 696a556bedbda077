// The estimators of the single motion models. Each fits the frame's features in the normalised
// domain, starting from their current weights, leaves the final weights in them, and writes the
// model into the frame's motion in pixels. Where a system cannot be solved, the motion gets
// FLAG_SINGULAR_ESTIMATION and the result is false.
#pragma once

#include <array>
#include <optional>

#include "pictor/stabilize/motion/estimation/irls.h"
#include "pictor/stabilize/motion/support/normal_equations.h"

namespace video::stabilization {

// The mean length of the flows without their lowest and highest tenth. Needs two features.
void EstimateAverageMagnitude(const EstimationContext& context, ClipFrame* frame);

void EstimateTranslationIRLS(const EstimationContext& context, const IrlsRun& run,
                             ClipFrame* frame);
bool EstimateLinearSimilarityIRLS(const EstimationContext& context, const IrlsRun& run,
                                  ClipFrame* frame);
bool EstimateAffineIRLS(const EstimationContext& context, int iterations, ClipFrame* frame);

// Needs nine features that are not outliers.
bool EstimateHomographyIRLS(const EstimationContext& context, const IrlsRun& run, ClipFrame* frame);

// The weighted mean squared distance of the flows from a translation, all in pixels.
float TranslationVariance(const EstimationContext& context, const FlowFrame& frame,
                          const TranslationModel& translation);

// The linear similarity that maps both features onto their matches, in the normalised domain.
std::optional<LinearSimilarityModel> SimilarityThrough(const FlowFeature& a, const FlowFeature& b);

// A feature's row weight under projective reweighting: its IRLS weight times 1 / (h20 x + h21 y +
// 1) of the previous fit, 0 where that denominator is within 1e-5 of 0. The two products are
// single precision; for the stacked rows the rest is double, for the normal equations single.
double ProjectiveRowWeight(const Homography& previous, const FlowFeature& feature,
                           bool stacked_rows);

// The weight above which a feature is an inlier of a homography.
float HomographyInlierWeight(const EstimationContext& context, bool strict);

}  // namespace video::stabilization
