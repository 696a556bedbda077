#include "pictor/stabilize/tone/tone_matches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/stacked_least_squares.h"
#include "pictor/stabilize/tone/tone_models.h"

namespace video::stabilization {
namespace {

// The distribution of the levels in a patch, channel by channel.
template <int C>
class PatchHistogram {
 public:
  PatchHistogram(const cvx::Mat& frame, const cvx::Rect& patch, const ClipMask& clip_mask)
      : area_(patch.area()), clip_mask_(clip_mask) {
    for (int y = patch.y; y < patch.y + patch.height; ++y) {
      const uint8_t* pixel = frame.ptr<uint8_t>(y) + C * patch.x;
      for (int x = 0; x < patch.width; ++x, pixel += C) {
#pragma GCC unroll 3
        for (int k = 0; k < C; ++k) ++counts_[k][pixel[k]];
      }
    }
    for (auto& counts : counts_) std::partial_sum(counts.begin(), counts.end(), counts.begin());
  }

  // The first level that this share of the pixels does not exceed, unless that level is clipped.
  std::optional<int> LevelAt(int channel, float percentile) const {
    const auto& counts = counts_[channel];
    const int level =
        std::lower_bound(counts.begin(), counts.end(), percentile * area_) - counts.begin();
    if (level < clip_mask_.min_exposure[channel] || level > clip_mask_.max_exposure[channel]) {
      return std::nullopt;
    }
    return level;
  }

 private:
  std::array<std::array<int, 256>, C> counts_{};  // Cumulative.
  int area_;
  const ClipMask& clip_mask_;
};

// The patch around a pixel, if it is whole and not too clipped.
std::optional<cvx::Rect> UsablePatch(const ToneMatchOptions& options, Vector2i center,
                                     const cvx::Mat& mask) {
  const int radius = options.patch_radius();
  if (center.x < radius || center.x >= mask.cols - radius || center.y < radius ||
      center.y >= mask.rows - radius) {
    return std::nullopt;
  }
  const cvx::Rect patch(center.x - radius, center.y - radius, 2 * radius + 1, 2 * radius + 1);
  const float clipped = cv::countNonZero(cvx::Mat::MatRegion(mask, patch));
  if (clipped / patch.area() > options.max_frac_clipped()) return std::nullopt;
  return patch;
}

template <int C>
PatchToneMatch MatchPercentiles(const ToneMatchOptions& options, const PatchHistogram<C>& curr,
                                const PatchHistogram<C>& prev, int channel) {
  const ToneDomain domain(options.log_domain(), /*normalize=*/true);
  const int steps = options.match_percentile_steps();
  const float step = (options.max_match_percentile() - options.min_match_percentile()) / steps;

  PatchToneMatch patch;
  float percentile = options.min_match_percentile();
  for (int i = 0; i < steps; ++i, percentile += step) {
    const std::optional<int> curr_level = curr.LevelAt(channel, percentile);
    const std::optional<int> prev_level = prev.LevelAt(channel, percentile);
    if (!curr_level || !prev_level) continue;
    ToneMatch* match = patch.add_tone_match();
    match->set_curr_val(domain.FromLevel(*curr_level));
    match->set_prev_val(domain.FromLevel(*prev_level));
  }
  return patch;
}

// A patch's matches as points (current, previous), for the rounds of the fit.
struct PatchSamples {
  std::vector<Vector2f> points;
  float weight = 1;
};

struct GainAndBias {
  float gain = 1;
  float bias = 0;
};

// The rows (w curr, w) . (gain, bias) = w prev of every match, in single precision, solved by
// singular-value decomposition.
GainAndBias FitChannel(int irls_iterations, int num_matches, std::vector<PatchSamples>* patches) {
  std::vector<float> solution;
  GainAndBias model;
  for (int iteration = 0; iteration < irls_iterations; ++iteration) {
    StackedLeastSquares system(num_matches, 2);
    int r = 0;
    for (const PatchSamples& patch : *patches) {
      const float w = patch.weight;
      for (const auto& [curr, prev] : patch.points) {
        float* const row = system.Row(r);
        row[0] = w * curr;
        row[1] = w;
        system.Target(r++) = w * prev;
      }
    }
    if (!system.Solve(&solution)) return {};
    model = {solution[0], solution[1]};

    for (PatchSamples& patch : *patches) {
      if (patch.points.empty()) continue;
      float sum_of_squares = 0;
      for (const auto& [curr, prev] : patch.points) {
        const float percent = (model.bias + model.gain * curr - prev) * 100;
        sum_of_squares += percent * percent;
      }
      patch.weight = 1 / (std::sqrt(sum_of_squares / patch.points.size()) + 1e-6f);
    }
  }
  return model;
}

GainAndBias EstimateChannel(int irls_iterations, std::deque<PatchToneMatch>* matches) {
  std::vector<PatchSamples> patches;
  int num_matches = 0;
  for (const PatchToneMatch& patch : *matches) {
    std::vector<Vector2f>& points = patches.emplace_back().points;
    for (const ToneMatch& m : patch.tone_match()) points.push_back({m.curr_val(), m.prev_val()});
    num_matches += points.size();
  }
  const GainAndBias model =
      num_matches > 2 ? FitChannel(irls_iterations, num_matches, &patches) : GainAndBias();
  for (size_t i = 0; i < patches.size(); ++i) (*matches)[i].set_irls_weight(patches[i].weight);
  return model;
}

}  // namespace

template <int C>
void ComputeClipMask(const ClipMaskOptions& options, const cvx::Mat& frame, ClipMask* clip_mask) {
  cvx::Mat& mask = CHECK_NOTNULL(clip_mask)->mask;
  CHECK_EQ(frame.channels(), C);
  const float lowest = options.min_exposure() * 255;
  const float highest = options.max_exposure() * 255;
  clip_mask->min_exposure.assign(C, lowest);
  clip_mask->max_exposure.assign(C, highest);

  std::array<uint8_t, 256> is_clipped;
  for (int level = 0; level < 256; ++level) is_clipped[level] = level < lowest || level > highest;

  const int max_clipped_channels = options.max_clipped_channels();
  mask.create(frame.size(), CV_8UC1);
  for (int y = 0; y < frame.rows; ++y) {
    const uint8_t* pixel = frame.ptr<uint8_t>(y);
    uint8_t* const out = mask.ptr<uint8_t>(y);
    for (int x = 0, cols = frame.cols; x < cols; ++x, pixel += C) {
      int clipped_channels = 0;
      for (int k = 0; k < C; ++k) clipped_channels += is_clipped[pixel[k]];
      out[x] = clipped_channels > max_clipped_channels;
    }
  }

  const int diameter = options.clip_mask_diameter();
  const int radius = (diameter + 1) / 2;
  // A diameter of 1 dilates nothing, and one of 0 or less has no structuring element to dilate
  // with.
  if (diameter > 1 && 2 * radius < std::min(mask.rows, mask.cols)) {
    cvx::Mat interior =
        cvx::Mat::MatRegion(mask, {radius, mask.rows - radius}, {radius, mask.cols - radius});
    cvx::dilate(interior, interior, cvx::Mat(diameter, diameter, CV_8UC1));
  }
}

template <int C>
void ComputeToneMatches(const ToneMatchOptions& options, const RegionFlowFeatureList& feature_list,
                        const cvx::Mat& curr_frame, const cvx::Mat& prev_frame,
                        const ClipMask& curr_clip_mask, const ClipMask& prev_clip_mask,
                        ColorToneMatches* color_tone_matches) {
  CHECK_NOTNULL(color_tone_matches)->assign(C, {});
  CHECK_EQ(curr_frame.channels(), C);
  CHECK_EQ(prev_frame.channels(), C);
  curr_frame.CheckSameSize(curr_clip_mask.mask);
  prev_frame.CheckSameSize(prev_clip_mask.mask);

  for (const RegionFlowFeature& feature : feature_list.feature()) {
    const auto curr_patch = UsablePatch(options, FeatureIntLocation(feature), curr_clip_mask.mask);
    const auto prev_patch =
        UsablePatch(options, FeatureMatchIntLocation(feature), prev_clip_mask.mask);
    if (!curr_patch || !prev_patch) continue;

    const PatchHistogram<C> curr(curr_frame, *curr_patch, curr_clip_mask);
    const PatchHistogram<C> prev(prev_frame, *prev_patch, prev_clip_mask);
    for (int k = 0; k < C; ++k) {
      (*color_tone_matches)[k].push_back(MatchPercentiles(options, curr, prev, k));
    }
  }
}

#define INSTANTIATE_FOR_CHANNELS(C)                                                          \
  template void ComputeClipMask<C>(const ClipMaskOptions&, const cvx::Mat&, ClipMask*);      \
  template void ComputeToneMatches<C>(const ToneMatchOptions&, const RegionFlowFeatureList&, \
                                      const cvx::Mat&, const cvx::Mat&, const ClipMask&,     \
                                      const ClipMask&, ColorToneMatches*)
INSTANTIATE_FOR_CHANNELS(1);
INSTANTIATE_FOR_CHANNELS(3);
#undef INSTANTIATE_FOR_CHANNELS

void EstimateGainBiasModel(int irls_iterations, ColorToneMatches* color_tone_matches,
                           GainBiasModel* gain_bias_model) {
  const int num_channels = CHECK_NOTNULL(color_tone_matches)->size();
  CHECK_NOTNULL(gain_bias_model);
  CHECK_GT(num_channels, 0);
  CHECK_LE(num_channels, 3);

  const auto identity = GainBiasModelAdapter::GetParameters(GainBiasModel());
  auto parameters = identity;
  for (int k = 0; k < num_channels; ++k) {
    const GainAndBias channel = EstimateChannel(irls_iterations, &(*color_tone_matches)[k]);
    parameters[2 * k] = channel.gain;
    parameters[2 * k + 1] = channel.bias;
  }

  *gain_bias_model = GainBiasModelAdapter::FromParameters(parameters);
  if (std::abs(GainBiasModelAdapter::Determinant(*gain_bias_model)) < 1e-6f) {
    LOG(WARNING) << "Estimated gain bias model is not invertible. Falling back to identity model.";
    *gain_bias_model = GainBiasModelAdapter::FromParameters(identity);
  }
}

bool IsStableGainBiasModel(const ToneEstimationOptions::GainBiasBounds& bounds,
                           const GainBiasModel& model, const ColorToneMatches& color_tone_matches) {
  const auto parameters = GainBiasModelAdapter::GetParameters(model);
  for (size_t id = 0; id < parameters.size(); id += 2) {
    const float gain = parameters[id];
    const float bias = parameters[id + 1];
    if (gain < bounds.lower_gain() || gain > bounds.upper_gain()) return false;
    if (bias < bounds.lower_bias() || bias > bounds.upper_bias()) return false;
  }

  // A patch without matches still has its starting weight, but is no evidence for the model.
  const auto is_inlier = [&](const PatchToneMatch& patch) {
    return patch.tone_match_size() > 0 && patch.irls_weight() > bounds.min_inlier_weight();
  };
  return std::all_of(color_tone_matches.begin(), color_tone_matches.end(), [&](const auto& queue) {
    return std::count_if(queue.begin(), queue.end(), is_inlier) >=
           queue.size() * bounds.min_inlier_fraction();
  });
}

}  // namespace video::stabilization
