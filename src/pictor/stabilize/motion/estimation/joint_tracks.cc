#include "pictor/stabilize/motion/estimation/joint_tracks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {
namespace {

void ShareSmallestWeights(size_t frame_index, std::vector<ClipData>* clips) {
  std::unordered_map<int, float> smallest;
  for (const ClipData& clip : *clips) {
    for (const FlowFeature& feature : clip.frames[frame_index].flow.features) {
      float& weight = smallest.try_emplace(feature.track_id, feature.weight).first->second;
      weight = std::min(weight, feature.weight);
    }
  }
  for (ClipData& clip : *clips) {
    for (FlowFeature& feature : clip.frames[frame_index].flow.features) {
      feature.weight = smallest[feature.track_id];
    }
  }
}

void SmoothAlongTracks(ClipData* clip) {
  std::unordered_map<int, std::vector<FlowFeature*>> tracks;
  for (ClipFrame& frame : clip->frames) {
    for (FlowFeature& feature : frame.flow.features) tracks[feature.track_id].push_back(&feature);
  }
  for (const auto& [id, track] : tracks) {
    Weights weights;
    for (const FlowFeature* feature : track) weights.push_back(feature->weight);
    weights = SmoothTrackWeights(weights);
    for (size_t i = 0; i < track.size(); ++i) track[i]->weight = weights[i];
  }
}

}  // namespace

ClipData MakeStridedClip(const EstimationContext& context,
                         const std::vector<RegionFlowFeatureList*>& feature_lists,
                         const ClipData& primary, int frame_offset) {
  // A negative stride would match each frame with a later one, past the end of the lists.
  CHECK_GE(frame_offset, 0);
  ClipData clip;
  clip.is_primary = false;
  for (int k = 0; k < feature_lists.size(); ++k) {
    RegionFlowFeatureList list;
    std::vector<int> source_indices;
    if (k < frame_offset) {
      CopyToEmptyFeatureList(feature_lists[k], &list);
    } else {
      IntersectRegionFlowFeatureLists(*feature_lists[k - frame_offset], FeatureLocation,
                                      feature_lists[k], &list, &source_indices);
    }

    const ClipFrame& source = primary.frames[k];
    ClipFrame& frame = clip.frames.emplace_back();
    frame.flow = context.Normalize(list);
    frame.motion = source.motion;
    for (const int index : source_indices) {
      frame.irls_weight_input.push_back(source.irls_weight_input[index]);
      frame.homog_irls_weight_input.push_back(source.homog_irls_weight_input[index]);
    }
  }
  return clip;
}

void CombineJointTracks(bool temporal_smoothing, std::vector<ClipData>* clip_datas) {
  if (CHECK_NOTNULL(clip_datas)->empty()) return;
  for (size_t k = 0; k < clip_datas->front().frames.size(); ++k)
    ShareSmallestWeights(k, clip_datas);
  if (!temporal_smoothing) return;
  for (ClipData& clip : *clip_datas) SmoothAlongTracks(&clip);
}

Weights SmoothTrackWeights(const Weights& weights) {
  // A Gaussian over time, exp(-d^2 / 98) for a sigma of 7 frames, times one over the errors,
  // exp(-2 (e' - e)^2) for a sigma of half a pixel.
  constexpr int kRadius = 12;
  constexpr double kTimeCoefficient = 0.010204081;
  constexpr double kErrorCoefficient = 2;
  const int count = weights.size();

  // The track's first values are repeated before it, and its last are mirrored after it. A track
  // too short for that lends its nearest value.
  const auto error_at = [&](int i) {
    const int index = i < 0 ? i + kRadius : i >= count ? 2 * count - 1 - i : i;
    return 1 / (weights[std::clamp(index, 0, count - 1)] + 1e-6);
  };

  Weights smoothed = weights;
  for (int i = 0; i < count; ++i) {
    double total_share = 0;
    double error_sum = 0;
    for (int offset = -kRadius; offset <= kRadius; ++offset) {
      const double error = error_at(i + offset);
      const double in_time = std::exp(-offset * offset * kTimeCoefficient);
      const double difference = error - error_at(i);
      const double share = in_time * std::exp(-kErrorCoefficient * difference * difference);
      total_share += share;
      error_sum += share * error;
    }
    if (error_sum != 0) smoothed[i] = total_share / error_sum;
  }
  return smoothed;
}

}  // namespace video::stabilization
