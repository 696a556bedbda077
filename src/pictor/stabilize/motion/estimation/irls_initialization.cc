#include "pictor/stabilize/motion/estimation/irls_initialization.h"

#include <algorithm>
#include <optional>

#include "pictor/stabilize/motion/estimation/model_estimators.h"
#include "pictor/stabilize/motion/estimation/stability.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

// A translation is compared with the flow itself, |flow - t|^2, and a similarity's prediction with
// the match, |model(x) - match|^2.
bool Explains(const TranslationModel& model, Vector2f position, Vector2f flow, Vector2f,
              float squared_threshold) {
  return (flow - Vector2f{model.dx(), model.dy()}).Norm2() < squared_threshold;
}

bool Explains(const LinearSimilarityModel& model, Vector2f position, Vector2f, Vector2f match,
              float squared_threshold) {
  return (LinearSimilarityAdapter::TransformPoint(model, position) - match).Norm2() <
         squared_threshold;
}

template <typename Model>
bool Explains(const Model& model, const FlowFeature& feature, float squared_threshold) {
  return Explains(model, feature.position, feature.flow, feature.Match(), squared_threshold);
}

// The features as every hypothesis reads them, packed tightly.
struct Voter {
  Vector2f position;
  Vector2f flow;
  Vector2f match;
  float vote;
};

template <typename Model>
float CountVotes(const Model& model, const std::vector<Voter>& voters, float squared_threshold) {
  float votes = 0;
  for (const Voter& voter : voters) {
    // A product and not a branch, which could not be predicted.
    votes +=
        voter.vote * Explains(model, voter.position, voter.flow, voter.match, squared_threshold);
  }
  return votes;
}

const FlowFeature& Draw(const FlowFrame& frame, FixedSeedRandom* random) {
  return frame.features[random->Index(frame.size())];
}

}  // namespace

IrlsInitialization::IrlsInitialization(const EstimationContext& context,
                                       const EstimateModelOptions& model_options, IrlsMask* mask,
                                       const LongFeatureBias* bias, ClipData* clip)
    : context_(context), model_options_(model_options), mask_(mask), bias_(bias), clip_(clip) {}

void IrlsInitialization::InitializeAllFrames() const {
  const int num_frames = clip_->frames.size();
  if (mask_ != nullptr && model_options_.type <= MOTION_LINEAR_SIMILARITY) {
    for (int i = 0; i < num_frames; ++i) InitializeIrls(i);
  } else {
    ParallelForEach(num_frames, [this](int i) { InitializeIrls(i); });
  }
}

void IrlsInitialization::InitializeIrls(int frame_index) const {
  ClipFrame* frame = &clip_->frames[frame_index];
  if (!model_options_.Includes(frame->motion)) return;
  const MotionType type = model_options_.type;
  const bool sampling = context_.options.irls_initialization().activated();

  const Weights previous = frame->flow.GetWeights();
  if (clip_->is_primary) frame->irls_weight_backup = previous;
  frame->flow.SetWeights(type == MOTION_HOMOGRAPHY ? frame->homog_irls_weight_input
                                                   : frame->irls_weight_input);

  if (sampling && (type == MOTION_TRANSLATION || type == MOTION_LINEAR_SIMILARITY)) {
    const bool stable = frame->flow.size() > 0 &&
                        (type == MOTION_TRANSLATION ? EstimateTranslationBySampling(frame)
                                                    : EstimateSimilarityBySampling(frame));
    if (stable) {
      frame->prior.use_full_prior = true;
      if (mask_ != nullptr) mask_->SwapMasks();
    } else {
      frame->flow.SetWeights(frame->irls_weight_input);
      if (mask_ != nullptr && type == MOTION_TRANSLATION) mask_->Reset();
    }
  }
  if (type >= MOTION_HOMOGRAPHY) RejectSimilarityOutliers(frame);

  const bool inherits = InheritsPreviousWeights();
  Weights& priors = frame->prior.priors;
  if (inherits) priors = previous;
  if (frame->uses_uniform_prior && !sampling) return;
  if (!inherits) priors.assign(frame->flow.size(), 1);
  for (int j = 0; j < frame->flow.size(); ++j) priors[j] *= frame->flow.features[j].weight;
}

// Whether the prior builds on the weights that the previous model left.
bool IrlsInitialization::InheritsPreviousWeights() const {
  if (bias_ == nullptr || !context_.options.long_feature_bias_options().reuse_irls_weights()) {
    return false;
  }
  const auto clip_quantile = [this](float (CameraMotion::*figure)() const, float fraction) {
    std::vector<float> values;
    for (const ClipFrame& frame : clip_->frames) values.push_back((frame.motion.*figure)());
    return SelectQuantile(&values, fraction);
  };
  switch (model_options_.type) {
    case MOTION_LINEAR_SIMILARITY:
      return clip_quantile(&CameraMotion::translation_variance, 0.8f) / context_.diagonal < 0.005f;
    case MOTION_HOMOGRAPHY:
      return clip_quantile(&CameraMotion::similarity_strict_inlier_ratio, 0.5f) < 0.7f;
    default:
      return model_options_.type > MOTION_LINEAR_SIMILARITY;
  }
}

Weights IrlsInitialization::VoteWeights(const FlowFrame& frame) const {
  Weights votes = bias_ != nullptr ? bias_->BiasWeights(frame, model_options_.ModelIndex())
                                   : Weights(frame.size(), 1);
  if (mask_ != nullptr) mask_->MotionPrior(frame, &votes);
  for (int j = 0; j < frame.size(); ++j) {
    if (mask_ != nullptr) votes[j] += mask_->Score(frame.features[j]);
    votes[j] *= frame.features[j].weight;
  }
  return votes;
}

template <typename Model, typename Propose>
Model IrlsInitialization::SampleBestModel(ClipFrame* frame, Propose propose, int* num_kept) const {
  const auto& options = context_.options.irls_initialization();
  const float threshold =
      options.cutoff() / context_.MotionScale(frame->motion.average_magnitude());
  const float squared_threshold = threshold * threshold;
  std::vector<FlowFeature>& features = frame->flow.features;

  const Weights votes = VoteWeights(frame->flow);
  std::vector<Voter> voters;
  for (size_t j = 0; j < features.size(); ++j) {
    voters.push_back({features[j].position, features[j].flow, features[j].Match(), votes[j]});
  }

  FixedSeedRandom random;
  std::optional<Model> best;
  float best_score = 0;
  for (int round = 0; round < options.rounds(); ++round) {
    const std::optional<Model> hypothesis = propose(&random);
    const float score = hypothesis ? CountVotes(*hypothesis, voters, squared_threshold) : 0;
    if (score > best_score) {
      best = hypothesis;
      best_score = score;
    }
  }
  const auto is_inlier = [&](const FlowFeature& feature) {
    return !best || Explains(*best, feature, squared_threshold);
  };

  if (mask_ != nullptr) mask_->DecayInto();
  Weights kept;
  for (FlowFeature& feature : features) {
    if (feature.weight == 0 || is_inlier(feature)) {
      kept.push_back(feature.weight);
      if (mask_ != nullptr) mask_->AddInlier(feature);
    } else {
      feature.weight = kOutlierWeight;
    }
  }
  *num_kept = kept.size();

  // Whatever was believed of them before, the inliers start with at least a middling weight.
  const float median = kept.empty() ? 0 : SelectMedian(&kept);
  for (FlowFeature& feature : features) {
    if (is_inlier(feature)) feature.weight = std::max(feature.weight, median);
  }
  return best.value_or(Model());
}

bool IrlsInitialization::EstimateTranslationBySampling(ClipFrame* frame) const {
  const auto propose = [frame](FixedSeedRandom* random) {
    const Vector2f flow = Draw(frame->flow, random).flow;
    return TranslationAdapter::FromParameters(flow.x, flow.y);
  };
  int num_kept;
  const auto best = SampleBestModel<TranslationModel>(frame, propose, &num_kept);

  const auto in_pixels = TranslationAdapter::MultiplyParameters(best, context_.ToPixels(1));
  const float variance = TranslationVariance(context_, frame->flow, in_pixels);
  const bool stable = IsStableTranslation(context_, in_pixels, variance, frame->flow);
  if (stable && mask_ != nullptr) mask_->UpdateTranslation({best.dx(), best.dy()});
  return stable;
}

bool IrlsInitialization::EstimateSimilarityBySampling(ClipFrame* frame) const {
  const auto propose = [frame](FixedSeedRandom* random) {
    const FlowFeature& first = Draw(frame->flow, random);
    return SimilarityThrough(first, Draw(frame->flow, random));
  };
  int num_kept;
  const auto best = SampleBestModel<LinearSimilarityModel>(frame, propose, &num_kept);

  // A model through two points is rough, so half the usual number of inliers will do.
  return IsStableSimilarity(context_, best, frame->flow, 2 * num_kept);
}

void IrlsInitialization::RejectSimilarityOutliers(ClipFrame* frame) const {
  const MotionEstimationOptions& options = context_.options;
  const CameraMotion& motion = frame->motion;
  if (!options.reject_similarity_outliers() || motion.type() >= CameraMotion::UNSTABLE) return;

  float threshold = options.similarity_outlier_threshold();
  if (model_options_.type == MOTION_MIXTURE_HOMOGRAPHY) {
    // The freer the mixture and the faster the frame, the farther it may be from the similarity.
    threshold = threshold * model_options_.mixture_prior_scale /
                context_.MotionScale(motion.average_magnitude(),
                                     1.5f * options.irls_motion_magnitude_fraction());
  }
  KeepSimilarityInliers(Conjugate(motion.linear_similarity(), context_.normalization_transform),
                        threshold * threshold, &frame->flow);
}

int KeepSimilarityInliers(const LinearSimilarityModel& model, float squared_threshold,
                          FlowFrame* frame) {
  int num_kept = 0;
  for (FlowFeature& feature : frame->features) {
    if (feature.weight == 0) continue;
    if (Explains(model, feature, squared_threshold)) {
      ++num_kept;
    } else {
      feature.weight = kOutlierWeight;
    }
  }
  return num_kept;
}

}  // namespace video::stabilization
