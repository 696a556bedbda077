#include "pictor/stabilize/motion/estimation/weight_smoothing.h"

#include <algorithm>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/feature_grid.h"
#include "pictor/stabilize/motion/models/camera_motion.h"

namespace video::stabilization {
namespace {

constexpr float kMinWeight = 0.01f;
constexpr float kMaxWeight = 100;

// A mean of errors, which are inverse weights.
struct ErrorSum {
  void Add(float share, float weight) {
    weight_sum += share;
    value_sum += share / weight;
  }

  float weight_sum = 0;
  float value_sum = 0;
};

// A recursive filter: one pass carries the errors from the last frame to the first, and a second
// carries the result back.
class TemporalIrlsSmoothing {
 public:
  TemporalIrlsSmoothing(const EstimationContext& context, std::vector<float> confidences,
                        std::vector<FlowFrame>* frames)
      : frames_(*frames),
        confidences_(std::move(confidences)),
        // The farthest neighbour in the 5 x 5 cells around a feature's, 3 sqrt 2 cells, and 1 %.
        spatial_weight_(context.options.irls_spatial_sigma(),
                        context.options.irls_grid_resolution() * 4.2426405f * 1.01f),
        color_weight_(context.options.irls_color_sigma(), kMaxColorDistance) {
    const MotionEstimationOptions& options = context.options;
    for (const FlowFrame& frame : frames_) {
      grids_.push_back(BuildFeatureGrid(frame.features, context.normalized_domain,
                                        options.irls_grid_resolution(),
                                        options.irls_smoothing_wide_neighborhood() ? 2 : 1));
      const int distance = weight_of_frames_.size();
      weight_of_frames_.push_back(distance == 0
                                      ? 0
                                      : weight_of_frames_.back() +
                                            Gaussian(distance, options.irls_temporal_sigma()));
    }
  }

  void BackwardPass() {
    const int last = frames_.size() - 1;
    std::vector<ErrorSum> from_later(frames_[last].size());
    for (int k = last; k >= 0; --k) {
      BlendWithOwnFrame(k, from_later, weight_of_frames_[last - k]);
      if (k == 0) break;
      from_later.assign(frames_[k - 1].size(), {});
      ForEachLinkToPreviousFrame(k, [&](int own, int earlier, float share) {
        from_later[earlier].Add(share, frames_[k].features[own].weight);
      });
    }
  }

  void ForwardPass() {
    for (int k = 1; k < frames_.size(); ++k) {
      std::vector<ErrorSum> from_earlier(frames_[k].size());
      ForEachLinkToPreviousFrame(k, [&](int own, int earlier, float share) {
        from_earlier[own].Add(share, frames_[k - 1].features[earlier].weight);
      });
      BlendWithOwnFrame(k, from_earlier, weight_of_frames_[k]);
    }
  }

 private:
  // Calls `visit(index, share)` for the features of frame k near a spot of the given colour.
  template <typename Visitor>
  void ForEachNeighbor(int k, Vector2f position, const MeanColor& color, Visitor visit) const {
    grids_[k].ForEachNeighbor(position, [&](int index) {
      const FlowFeature& other = frames_[k].features[index];
      visit(index, spatial_weight_((other.position - position).Norm()) *
                       color_weight_(ColorDistance(other.color, color)));
    });
  }

  // Links each feature of frame k to the features of the previous frame around its match.
  template <typename Visitor>
  void ForEachLinkToPreviousFrame(int k, Visitor visit) const {
    for (int own = 0; own < frames_[k].size(); ++own) {
      const FlowFeature& feature = frames_[k].features[own];
      if (feature.weight == 0) continue;
      ForEachNeighbor(k - 1, feature.Match(), feature.match_color,
                      [&](int earlier, float share) { visit(own, earlier, share); });
    }
  }

  // `carried` comes from the neighbouring frame and stands for all frames on that side.
  void BlendWithOwnFrame(int k, const std::vector<ErrorSum>& carried, float carried_weight) {
    const Weights before = frames_[k].GetWeights();
    for (int j = 0; j < frames_[k].size(); ++j) {
      FlowFeature& feature = frames_[k].features[j];
      if (feature.weight == 0) continue;
      ErrorSum sum{carried[j].weight_sum * carried_weight, carried[j].value_sum * carried_weight};
      ForEachNeighbor(k, feature.position, feature.color, [&](int other, float share) {
        sum.Add(share * confidences_[k], before[other]);
      });
      const auto [weight_sum, value_sum] = sum;
      CHECK_GT(weight_sum, 0) << feature.weight;
      feature.weight = weight_sum / value_sum;
    }
  }

  std::vector<FlowFrame>& frames_;
  std::vector<float> confidences_;
  GaussianTable spatial_weight_;
  GaussianTable color_weight_;
  std::vector<FeatureGrid> grids_;
  std::vector<float> weight_of_frames_;  // Entry n: of the n nearest frames on one side together.
};

}  // namespace

void SmoothIrlsWeights(const EstimationContext& context, const std::vector<CameraMotion>& motions,
                       std::vector<FlowFrame>* frames) {
  if (frames->empty()) return;
  const bool by_coverage = context.options.reset_weights_on_low_coverage();
  std::vector<float> confidences;
  for (const CameraMotion& motion : motions) {
    const float coverage = by_coverage ? std::max(0.001f, InlierCoverage(motion, false)) : 1;
    confidences.push_back(coverage * coverage);
  }
  const float min_confidence = context.options.low_coverage_fraction() *
                               *std::max_element(confidences.begin(), confidences.end());

  // Where the model covers little of the frame, its weights say little about the features.
  for (size_t k = 0; k < frames->size(); ++k) {
    const bool discard = by_coverage && confidences[k] < min_confidence;
    for (FlowFeature& feature : (*frames)[k].features) {
      if (feature.weight == 0) continue;
      feature.weight = discard ? 1 : std::clamp(feature.weight, kMinWeight, kMaxWeight);
    }
  }

  TemporalIrlsSmoothing smoothing(context, std::move(confidences), frames);
  smoothing.BackwardPass();
  smoothing.ForwardPass();
}

}  // namespace video::stabilization
