#include "pictor/stabilize/motion/estimation/irls_mask.h"

#include <algorithm>

#include "base/logging.h"

namespace video::stabilization {

IrlsMask::IrlsMask(const EstimationContext& context)
    : context_(context),
      options_(context.options.irls_mask_options()),
      grid_size_(context.options.feature_grid_size()) {
  // A mask of no cells would have no cell for any feature to be looked up in.
  CHECK_GT(grid_size_, 0);
  Reset();
  next_mask_ = mask_;
}

void IrlsMask::Reset() {
  mask_.assign(grid_size_ * grid_size_, 1);
  confidence_ = 0;
}

float IrlsMask::Score(const FlowFeature& feature) const {
  return options_.base_score() + mask_[context_.GridCell(feature.position, grid_size_)];
}

void IrlsMask::MotionPrior(const FlowFrame& frame, Weights* motion_prior) const {
  const int num_features = frame.size();
  CHECK_NOTNULL(motion_prior);
  CHECK_EQ(num_features, motion_prior->size());
  if (confidence_ < 0.5f) {
    motion_prior->assign(num_features, 1);
    return;
  }
  const float tolerance = std::max(translation_prior_.Norm(), options_.min_translation_norm());
  for (int j = 0; j < num_features; ++j) {
    const float deviation = (frame.features[j].flow - translation_prior_).Norm();
    (*motion_prior)[j] *= options_.base_score() + std::max(0.0f, 1 - deviation / tolerance);
  }
}

void IrlsMask::UpdateTranslation(Vector2f translation) {
  const float inertia = confidence_ * options_.translation_blend_alpha();
  translation_prior_ = inertia * translation_prior_ + (1 - inertia) * translation;
  confidence_ = std::min(confidence_ + options_.translation_prior_increase(), 1.0f);
}

void IrlsMask::DecayInto() {
  for (size_t i = 0; i < mask_.size(); ++i) next_mask_[i] = mask_[i] * options_.decay();
}

void IrlsMask::AddInlier(const FlowFeature& feature) {
  float& cell = next_mask_[context_.GridCell(feature.position, grid_size_)];
  cell = std::min(cell + feature.weight * options_.inlier_score(), 1.0f);
}

}  // namespace video::stabilization
