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

  // `residual(feature)` is the vector by which the fitted model misses the feature's match, in
  // the units that residuals are weighted in (the normalised ones times irls_scale()).
  template <typename Residual>
  void UpdateMapped(int iteration, Residual residual) const {
    const float alpha = prior_ != nullptr ? prior_->alphas[iteration] : 0;
    for (size_t j = 0; j < features_.size(); ++j) {
      FlowFeature& feature = features_[j];
      if (feature.weight == 0) continue;
      const float belief = alpha == 0 ? 1 : (1 - alpha) + alpha * prior_->priors[j];
      const float error = motion_scale_ * residual(feature).Norm();
      if (inverse_residual_) {
        feature.weight = belief / (kIrlsEpsilon + error);
      } else {
        feature.weight = belief / (std::sqrt(static_cast<double>(error)) + 1e-4);
      }
    }
  }

  // The same for a residual in normalised units, which is mapped before it is measured.
  template <typename Residual>
  void Update(int iteration, Residual residual) const {
    UpdateMapped(iteration,
                 [&](const FlowFeature& feature) { return residual(feature) * irls_scale_; });
  }

  // The model's prediction less the match.
  template <typename Model>
  void UpdateWithModel(int iteration, const Model& model) const {
    Update(iteration, [&model](const FlowFeature& feature) {
      return ModelAdapter<Model>::TransformPoint(model, feature.position) - feature.Match();
    });
  }

  // The same with the prediction and the match mapped each before they are subtracted, as the
  // projective models measure them.
  template <typename Map>
  void UpdateWithMappedPoints(int iteration, Map map) const {
    UpdateMapped(iteration, [&](const FlowFeature& feature) {
      return map(feature) * irls_scale_ - feature.Match() * irls_scale_;
    });
  }

 private:
  std::vector<FlowFeature>& features_;
  const PriorFeatureWeights* prior_ = nullptr;
  float irls_scale_;
  float motion_scale_;
  bool inverse_residual_;
};

}  // namespace video::stabilization
