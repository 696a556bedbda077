// The memory of the policy TEMPORAL_LONG_FEATURE_BIAS. For each model and each long track it keeps
// a bias, a running estimate of the track's residual. Tracks that have moved with the background
// enter the next frame with high weights, and tracks on moving objects are held down from the
// start. Frames must come in order.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {

class LongFeatureBias {
 public:
  // The context must outlive the object.
  explicit LongFeatureBias(const EstimationContext& context);

  // Per feature, from 0.1 for a track with a large bias to 1 for a small or unknown one.
  Weights BiasWeights(const FlowFrame& frame, int model_index) const;

  // Scales the frame's weights and priors by the bias weights, before it is estimated.
  void BiasLongFeatures(int model_index, ClipFrame* frame) const;

  // Learns from the weights that estimation left, and replaces them with inverse biases.
  // `remove_stale` forgets the tracks that the frame lacks. `update_irls_observation` is for a
  // frame that has been seen before, whose new weights replace the earlier ones.
  void UpdateFeatureBias(int model_index, bool remove_stale, bool update_irls_observation,
                         FlowFrame* frame);

  // Sets the weights and priors of all known tracks from their biases as they are now.
  void ApplyBiasAsPrior(int model_index, ClipFrame* frame) const;

 private:
  struct FeatureBias {
    explicit FeatureBias(float estimate) : bias(estimate), observations{1 / estimate} {}
    float Weight() const { return 1 / (bias + kIrlsEpsilon); }

    float bias;
    Weights observations;  // The track's latest weights, oldest first.
    int total_observations = 1;
  };

  struct ModelMemory {
    const FeatureBias* Find(const FlowFeature& feature) const;

    std::unordered_map<int, FeatureBias> tracks;
    int duplicates_in_a_row = 0;
  };

  // What a single frame says about a track's bias.
  struct Estimate {
    float bias;
    float confidence;
  };

  // From the tracks nearby that have a similar colour; one per feature.
  std::vector<Estimate> EstimateSpatialBias(const ModelMemory& memory,
                                            const FlowFrame& frame) const;

  bool HasSuddenlyImproved(const FeatureBias& record, float weight) const;
  void Observe(float weight, float confidence, bool replace_last, FeatureBias* record) const;

  const EstimationContext& context_;
  const MotionEstimationOptions::LongFeatureBiasOptions& bias_options_;
  GaussianTable spatial_weight_;
  GaussianTable color_weight_;
  GaussianTable bias_weight_;
  std::array<ModelMemory, EstimateModelOptions::kNumModelIndices> memories_;
};

}  // namespace video::stabilization
