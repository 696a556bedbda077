#include "pictor/stabilize/motion/estimation/long_feature_bias.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/feature_grid.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

constexpr float kMinBiasWeight = 0.1f;

// The farthest a neighbour in the 3 x 3 cells around a feature's can be, radius x 2 sqrt 2, with
// 1 % to spare; in double precision, 1.01 as its single-precision value.
float SpatialTableRange(float spatial_radius) {
  return static_cast<float>(double{spatial_radius} * 2.8284271247461903 * double{1.01f});
}

// A frame or two without motion are taken for duplicates, in which everything would pass for
// background. A longer run is a camera at rest.
constexpr int kMaxSkippedDuplicates = 2;

}  // namespace

LongFeatureBias::LongFeatureBias(const EstimationContext& context)
    : context_(context),
      bias_options_(context.options.long_feature_bias_options()),
      spatial_weight_(bias_options_.spatial_sigma(), SpatialTableRange(bias_options_.grid_size())),
      color_weight_(bias_options_.color_sigma(), kMaxColorDistance),
      bias_weight_(bias_options_.bias_sigma(), bias_options_.bias_sigma() * 2.5f * 1.01f) {}

const LongFeatureBias::FeatureBias* LongFeatureBias::ModelMemory::Find(
    const FlowFeature& feature) const {
  const auto entry = tracks.find(feature.track_id);
  return entry != tracks.end() ? &entry->second : nullptr;
}

Weights LongFeatureBias::BiasWeights(const FlowFrame& frame, int model_index) const {
  Weights weights;
  weights.reserve(frame.size());
  for (const FlowFeature& feature : frame.features) {
    const FeatureBias* record = memories_[model_index].Find(feature);
    weights.push_back(record ? std::max(bias_weight_(record->bias), kMinBiasWeight) : 1);
  }
  return weights;
}

void LongFeatureBias::BiasLongFeatures(int model_index, ClipFrame* frame) const {
  // Nothing moves in a duplicated frame, so its tracks cannot tell the background from the rest.
  if (frame->flow.is_duplicated) return;
  PriorFeatureWeights* prior_weights = &frame->prior;
  if (!prior_weights->use_full_prior) {
    LOG(WARNING) << "Use full prior overriden to true, no initialization used. Atypical usage.";
    prior_weights->use_full_prior = true;
  }

  const int num_features = frame->flow.size();
  if (prior_weights->priors.empty() && num_features > 0) {
    LOG(WARNING) << "BiasLongFeatures without using IrlsOutlierInitialization or "
                 << "LongFeatureInitialization.";
    prior_weights->priors.assign(num_features, 1);
  }
  CHECK_EQ(num_features, prior_weights->priors.size());

  const Weights bias = BiasWeights(frame->flow, model_index);
  for (int j = 0; j < num_features; ++j) {
    prior_weights->priors[j] *= bias[j];
    frame->flow.features[j].weight *= bias[j];
  }
}

std::vector<LongFeatureBias::Estimate> LongFeatureBias::EstimateSpatialBias(
    const ModelMemory& memory, const FlowFrame& frame) const {
  const std::vector<FlowFeature>& features = frame.features;
  const FeatureGrid grid =
      BuildFeatureGrid(features, context_.normalized_domain, bias_options_.grid_size(), 1);

  // Each feature's own word, whose confidence is how well established its track is.
  const float long_track = bias_options_.long_track_threshold();
  std::vector<Estimate> own;
  int num_active = 0;
  for (const FlowFeature& feature : features) {
    const FeatureBias* record = memory.Find(feature);
    const int seen = record ? record->total_observations : 1;
    own.push_back({record ? record->bias : 1 / feature.weight,
                   seen >= long_track ? std::min(seen / long_track, 3.0f) : 0});
    num_active += feature.weight != 0;
  }

  std::vector<Estimate> estimates;
  for (const FlowFeature& feature : features) {
    float confidence = 0;
    float total_share = 0;
    float bias_sum = 0;
    int num_neighbors = 0;
    grid.ForEachNeighbor(feature.position, [&](int i) {
      const float likeness = color_weight_(ColorDistance(feature.color, features[i].color));
      const float nearness = spatial_weight_((feature.position - features[i].position).Norm());
      confidence += likeness * own[i].confidence;
      total_share += nearness * likeness;
      bias_sum += own[i].bias * nearness * likeness;
      ++num_neighbors;
    });
    estimates.push_back(
        {total_share > 1e-4f * num_neighbors ? bias_sum / total_share : 1 / feature.weight,
         confidence < 0.0025f * num_active ? 0 : confidence});
  }
  return estimates;
}

// An outlier that becomes an inlier, as when its object stops, should not be held to its past.
bool LongFeatureBias::HasSuddenlyImproved(const FeatureBias& record, float weight) const {
  const auto limited = [](float w) { return std::clamp(w, 0.04f, 2.0f); };
  const Weights& past = record.observations;
  const float recent_low =
      *std::min_element(past.end() - std::min<int>(past.size(), 3), past.end());
  return limited(weight) / limited(recent_low) > bias_options_.max_irls_change_ratio();
}

// The bias of a well-known inlier changes slowly, and that of any other track quickly.
void LongFeatureBias::Observe(float weight, float confidence, bool replace_last,
                              FeatureBias* record) const {
  Weights& past = record->observations;
  const size_t max_observations = bias_options_.num_irls_observations();
  const float known =
      std::max(std::min(confidence / bias_options_.long_track_confidence_fraction(), 1.0f),
               static_cast<float>(past.size()) / max_observations);
  Weights reordered = past;
  const float inlier =
      std::min(SelectMedian(&reordered) / bias_options_.inlier_irls_weight(), 1.0f);
  const float trust = known * inlier;
  const float inertia =
      (1 - trust) * bias_options_.outlier_bias_blend() + trust * bias_options_.inlier_bias_blend();

  record->bias = (1 - inertia) * (1 / weight) + inertia * record->bias;
  ++record->total_observations;
  if (replace_last) past.pop_back();
  if (past.size() >= max_observations) past.erase(past.begin());
  past.push_back(weight);
}

void LongFeatureBias::UpdateFeatureBias(int model_index, bool remove_stale,
                                        bool update_irls_observation, FlowFrame* frame) {
  MEASURE_TIME("Update feature bias");
  ModelMemory& memory = memories_[model_index];
  memory.duplicates_in_a_row = frame->is_duplicated ? memory.duplicates_in_a_row + 1 : 0;
  if (frame->is_duplicated && memory.duplicates_in_a_row <= kMaxSkippedDuplicates) {
    for (FlowFeature& feature : frame->features) {
      const FeatureBias* record = memory.Find(feature);
      if (record != nullptr && feature.weight > 0) feature.weight = record->Weight();
    }
    return;
  }

  const auto& bias_options = bias_options_;
  const int num_irls_observations = bias_options.num_irls_observations();
  CHECK_GT(num_irls_observations, 0) << "Specify value > 0";
  CHECK_GT(bias_options.inlier_irls_weight(), 0);
  const bool spatial = bias_options.use_spatial_bias();
  const auto estimates = spatial ? EstimateSpatialBias(memory, *frame) : std::vector<Estimate>();

  for (int j = 0; j < frame->size(); ++j) {
    FlowFeature& feature = frame->features[j];
    if (feature.weight == 0) continue;
    const Estimate estimate = spatial ? estimates[j] : Estimate{1 / feature.weight, 0};
    const auto [entry, is_new] = memory.tracks.try_emplace(feature.track_id, estimate.bias);
    FeatureBias& record = entry->second;
    if (is_new) {
      CHECK(!update_irls_observation) << "Should never happen on >= 2nd round";
    } else if (HasSuddenlyImproved(record, feature.weight)) {
      record = FeatureBias(estimate.bias);
      continue;
    } else {
      Observe(feature.weight, estimate.confidence, update_irls_observation, &record);
    }
    feature.weight = record.Weight();
  }

  if (!remove_stale) return;
  std::unordered_map<int, FeatureBias> present(frame->size());
  for (const FlowFeature& feature : frame->features) {
    present.insert(memory.tracks.extract(feature.track_id));
  }
  memory.tracks = std::move(present);
}

void LongFeatureBias::ApplyBiasAsPrior(int model_index, ClipFrame* frame) const {
  for (int j = 0; j < frame->flow.size(); ++j) {
    FlowFeature& feature = frame->flow.features[j];
    const FeatureBias* record = memories_[model_index].Find(feature);
    if (record == nullptr) continue;
    // Squaring pushes the outliers further down.
    const float weight = record->Weight();
    feature.weight = weight < 1 ? weight * weight : weight;
    // A frame of small motion keeps the priors it had, which are none when nothing initialised
    // them; there is then no entry to write.
    if (!frame->prior.priors.empty()) frame->prior.priors[j] = feature.weight;
  }
}

}  // namespace video::stabilization
