// The step that iteratively reweighted least squares takes after each fit: every feature's weight
// becomes the inverse of its residual.
#pragma once

#include <cmath>

#include "pictor/stabilize/motion/estimation/clip_data.h"

namespace video::stabilization {

// How long an estimator runs.
struct IrlsRun {
  int iterations;
  bool compute_statistics;  // The figures that the stability checks read.
};

// No system is solved with weights whose sum exceeds this.
inline constexpr double kMaxWeightSum = 1e30;

class IrlsReweighting {
 public:
  // A prior without a positive entry is ignored, and one that does not fit the run and the frame
  // is ignored with an error line.
  IrlsReweighting(const EstimationContext& context, const IrlsRun& run, float residual_scale,
                  ClipFrame* frame);

  // `residual(feature)` is the vector by which the fitted model misses the feature's match.
  template <typename Residual>
  void Update(int iteration, Residual residual) const {
    const float alpha = prior_ != nullptr ? prior_->alphas[iteration] : 0;
    for (size_t j = 0; j < features_.size(); ++j) {
      FlowFeature& feature = features_[j];
      if (feature.weight == 0) continue;
      const float belief = alpha == 0 ? 1 : (1 - alpha) + alpha * prior_->priors[j];
      const float error = residual(feature).Norm() * scale_;
      feature.weight = belief / ((inverse_residual_ ? error : std::sqrt(error)) + kIrlsEpsilon);
    }
  }

  template <typename Model>
  void UpdateWithModel(int iteration, const Model& model) const {
    Update(iteration, [&model](const FlowFeature& feature) {
      return ModelAdapter<Model>::TransformPoint(model, feature.position) - feature.Match();
    });
  }

 private:
  std::vector<FlowFeature>& features_;
  const PriorFeatureWeights* prior_ = nullptr;
  float scale_;
  bool inverse_residual_;
};

}  // namespace video::stabilization
