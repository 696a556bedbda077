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

template <typename T>
struct HomographyRow {
  std::array<typename NormalEquations<T>::Term, 5> terms;  // The columns are parameter ids.
  T target;
};

// What a feature asks of a homography, made linear by multiplying out the denominator.
template <typename T>
std::array<HomographyRow<T>, 2> HomographyRows(const FlowFeature& feature) {
  const T x = feature.position.x;
  const T y = feature.position.y;
  const auto row = [&](int first_id, T target) {
    return HomographyRow<T>{
        {{{first_id, x}, {first_id + 1, y}, {first_id + 2, 1}, {6, -x * target}, {7, -y * target}}},
        target};
  };
  return {row(0, feature.Match().x), row(3, feature.Match().y)};
}

// The weight above which a feature is an inlier of a homography.
float HomographyInlierWeight(const EstimationContext& context, bool strict);

}  // namespace video::stabilization
