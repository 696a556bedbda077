// Sets a frame's weights and prior before a model is estimated. IRLS only finds the nearest
// optimum, so it matters that obvious outliers are put down first: by random sampling for the
// translation and the similarity, and by their distance from the similarity for the models above.
#pragma once

#include "pictor/stabilize/motion/estimation/clip_data.h"
#include "pictor/stabilize/motion/estimation/irls_mask.h"
#include "pictor/stabilize/motion/estimation/long_feature_bias.h"

namespace video::stabilization {

class IrlsInitialization {
 public:
  // For one model of one clip. The mask and the bias belong to the two temporal policies, and are
  // otherwise null.
  IrlsInitialization(const EstimationContext& context, const EstimateModelOptions& model_options,
                     IrlsMask* mask, const LongFeatureBias* bias, ClipData* clip);

  void InitializeIrls(int frame_index) const;

  // In parallel, unless the mask links each frame to the one before.
  void InitializeAllFrames() const;

 private:
  bool InheritsPreviousWeights() const;
  Weights VoteWeights(const FlowFrame& frame) const;

  // The sampled model that most weight agrees with, in the normalised domain. Its outliers get
  // kOutlierWeight. `propose(random)` draws a model, or none.
  template <typename Model, typename Propose>
  Model SampleBestModel(ClipFrame* frame, Propose propose, int* num_kept) const;

  // Both return whether the best model is stable.
  bool EstimateTranslationBySampling(ClipFrame* frame) const;
  bool EstimateSimilarityBySampling(ClipFrame* frame) const;

  void RejectSimilarityOutliers(ClipFrame* frame) const;

  const EstimationContext& context_;
  const EstimateModelOptions& model_options_;
  IrlsMask* const mask_;
  const LongFeatureBias* const bias_;
  ClipData* const clip_;
};

// Gives kOutlierWeight to the features that the model misses by the threshold or more, and returns
// the number of the others. Features with weight 0 keep it and are not counted.
int KeepSimilarityInliers(const LinearSimilarityModel& model, float squared_threshold,
                          FlowFrame* frame);

}  // namespace video::stabilization
