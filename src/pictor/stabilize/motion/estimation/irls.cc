#include "pictor/stabilize/motion/estimation/irls.h"

#include <algorithm>

#include "base/logging.h"

namespace video::stabilization {

IrlsReweighting::IrlsReweighting(const EstimationContext& context, const IrlsRun& run,
                                 float residual_scale, ClipFrame* frame)
    : features_(frame->flow.features),
      irls_scale_(context.irls_scale),
      motion_scale_(residual_scale),
      inverse_residual_(context.options.irls_inverse_residual_weights()) {
  const PriorFeatureWeights& prior = frame->prior;
  if (prior.priors.empty()) return;
  if (prior.alphas.size() != run.iterations || prior.priors.size() != features_.size()) {
    LOG(ERROR) << "Prior weights incorrectly initialized, ignoring.";
  } else if (*std::max_element(prior.priors.begin(), prior.priors.end()) > 0) {
    prior_ = &prior;
  }
}

}  // namespace video::stabilization
