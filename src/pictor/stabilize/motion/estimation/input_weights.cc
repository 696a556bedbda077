#include "pictor/stabilize/motion/estimation/input_weights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

// How quickly a track that falls short of the full length loses its boost, in frames.
constexpr float kTrackLengthSigma = 2;

std::vector<float> BoostTable(int full_length, int num_frames) {
  std::vector<float> table;
  for (int length = 0; length <= num_frames; ++length) {
    table.push_back(Gaussian(std::max(full_length - length, 0), kTrackLengthSigma));
  }
  return table;
}

struct Tap {
  int node;
  float share;
};

// The four nodes around a position, of a grid whose outer nodes lie on the frame's edges. A
// position past the frame's edges counts at the nearest edge, whose nodes exist, where the
// grid's index would run past its nodes or below them.
std::array<Tap, 4> BilinearTaps(Vector2f position, Vector2f domain, int side) {
  const float last = side - 1;
  const float x = std::clamp(position.x * last / domain.x, 0.0f, last);
  const float y = std::clamp(position.y * last / domain.y, 0.0f, last);
  const int left = Truncate(x);
  const int top = Truncate(y);
  const float u = x - left;
  const float v = y - top;
  const int node = top * side + left;
  const int right = u > 0 ? 1 : 0;
  const int down = v > 0 ? side : 0;
  return {{{node, (1 - u) * (1 - v)},
           {node + right, u * (1 - v)},
           {node + down, (1 - u) * v},
           {node + right + down, u * v}}};
}

}  // namespace

void ComputeInputWeights(const EstimationContext& context,
                         const std::vector<RegionFlowFeatureList*>& feature_lists,
                         bool input_weights, ClipData* clip) {
  const auto& long_features = context.options.long_feature_initialization();
  LongFeatureInfo track_lengths;
  std::vector<float> boost_table;
  if (long_features.activated()) {
    for (const RegionFlowFeatureList* list : feature_lists) {
      if (list->long_tracks()) track_lengths.AddFeatures(*list);
    }
    boost_table = BoostTable(track_lengths.GlobalTrackLength(long_features.min_length_percentile()),
                             feature_lists.size());
  }

  for (size_t k = 0; k < feature_lists.size(); ++k) {
    ClipFrame& frame = clip->frames[k];
    Weights& weights = frame.irls_weight_input;
    weights = input_weights ? frame.flow.GetWeights() : Weights(frame.flow.size(), 1);

    if (long_features.activated() && frame.flow.long_tracks) {
      BoostLongFeatures(*feature_lists[k], track_lengths, boost_table,
                        long_features.upweight_multiplier(), &weights);
      frame.has_prior = true;
    } else if (long_features.activated()) {
      LOG(ERROR) << "Requesting long feature initialization but input is not computed with long "
                 << "features.";
    }
    if (context.options.feature_density_normalization()) {
      NormalizeFeatureDensity(context, frame.flow, &weights);
      frame.has_prior = true;
    }
    frame.uses_uniform_prior = !input_weights && !frame.has_prior;

    frame.homog_irls_weight_input = weights;
    for (int j = 0; j < frame.flow.size(); ++j) {
      frame.homog_irls_weight_input[j] *=
          context.InitialIrlsWeight(frame.flow.features[j].position);
    }
  }
}

void BoostLongFeatures(const RegionFlowFeatureList& feature_list, const LongFeatureInfo& info,
                       const std::vector<float>& boost_table, float max_boost,
                       Weights* irls_weights) {
  const int num_features = feature_list.feature_size();
  CHECK(irls_weights);
  CHECK_EQ(num_features, irls_weights->size());
  if (num_features == 0) return;

  std::vector<float> ratings;
  for (const RegionFlowFeature& feature : feature_list.feature()) {
    ratings.push_back(
        boost_table[std::min<int>(info.TrackLength(feature), boost_table.size() - 1)]);
  }

  // The full boost needs a tenth of the features to be long; a few would be too easily wrong.
  const int num_long =
      std::count_if(ratings.begin(), ratings.end(), [](float r) { return r >= 0.5f; });
  const float boost = max_boost * std::min(num_long / (0.1f * num_features), 1.0f);
  for (int j = 0; j < num_features; ++j) (*irls_weights)[j] *= std::max(boost * ratings[j], 1.0f);
}

void NormalizeFeatureDensity(const EstimationContext& context, const FlowFrame& frame,
                             Weights* irls_weights) {
  const int num_features = frame.size();
  const int side = context.options.feature_grid_size();
  CHECK(irls_weights);
  CHECK_EQ(num_features, irls_weights->size());
  // A grid without nodes has none for the first feature; a frame without features needs none.
  CHECK_WITH_TEXT(num_features == 0 || side > 0, "bin_idx < max_bins");

  std::vector<float> grid(side * side);
  for (const FlowFeature& feature : frame.features) {
    for (const Tap& tap : BilinearTaps(feature.position, context.normalized_domain, side)) {
      grid[tap.node] += tap.share;
    }
  }

  std::vector<float> factors;
  for (const FlowFeature& feature : frame.features) {
    float density = 0;
    for (const Tap& tap : BilinearTaps(feature.position, context.normalized_domain, side)) {
      density += grid[tap.node] * tap.share;
    }
    factors.push_back(density > 0 ? 1 / std::sqrt(density) : 0);
  }

  const float scale =
      num_features / (std::accumulate(factors.begin(), factors.end(), 0.0f) + 1e-6f);
  for (int j = 0; j < num_features; ++j) {
    (*irls_weights)[j] *= factors[j];
    (*irls_weights)[j] *= scale;
  }
}

}  // namespace video::stabilization
