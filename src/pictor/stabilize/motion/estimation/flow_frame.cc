#include "pictor/stabilize/motion/estimation/flow_frame.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {
namespace {

// The scale of the inverse of the diagonal scaling, of the frame or of at most 640 x 360 of it,
// with the rounding of that inverse (for 800 x 600 it is 999.99994, not 1000).
float IrlsScale(const MotionEstimationOptions& options, int width, int height) {
  const bool landscape = width > height;
  const int capped_width =
      options.domain_limited_normalization() ? std::min(landscape ? 640 : 360, width) : width;
  const int capped_height =
      options.domain_limited_normalization() ? std::min(landscape ? 360 : 640, height) : height;
  return LinearSimilarityAdapter::Invert(
             LinearSimilarityAdapter::ScaleByDiagonal(capped_width, capped_height))
      .a();
}

}  // namespace

Weights FlowFrame::GetWeights() const {
  Weights weights(features.size());
  for (size_t i = 0; i < features.size(); ++i) weights[i] = features[i].weight;
  return weights;
}

void FlowFrame::SetWeights(const Weights& weights) {
  CHECK_EQ(weights.size(), features.size());
  for (size_t i = 0; i < features.size(); ++i) features[i].weight = weights[i];
}

double FlowFrame::SumWeights() const {
  double sum = 0;
  for (const FlowFeature& feature : features) sum += feature.weight;
  return sum;
}

EstimationContext::EstimationContext(const MotionEstimationOptions& options, int frame_width,
                                     int frame_height)
    : options(options),
      frame_width(frame_width),
      frame_height(frame_height),
      diagonal(std::hypot(frame_width, frame_height)),
      normalization_transform(LinearSimilarityAdapter::ScaleByDiagonal(frame_width, frame_height)),
      inverse_normalization_transform(LinearSimilarityAdapter::Invert(normalization_transform)),
      normalized_domain(Vector2f{float(frame_width), float(frame_height)} *
                        normalization_transform.a()),
      irls_scale(IrlsScale(options, frame_width, frame_height)) {}

// The feature and its match are mapped each, and the flow is the difference of the two, as the
// list's transformation does. The caller's list itself keeps its coordinates: mapped into the
// normalised domain and back, they would come back changed by a rounding.
FlowFrame EstimationContext::Normalize(const RegionFlowFeatureList& list) const {
  FlowFrame frame{{}, list.unstable(), list.long_tracks(), list.is_duplicated()};
  frame.features.reserve(list.feature_size());
  for (const RegionFlowFeature& f : list.feature()) {
    const Vector2f location =
        LinearSimilarityAdapter::TransformPoint(normalization_transform, FeatureLocation(f));
    const Vector2f match =
        LinearSimilarityAdapter::TransformPoint(normalization_transform, FeatureMatchLocation(f));
    frame.features.push_back({location, match - location, f.irls_weight(), f.track_id(),
                              PatchDescriptorColorStdev(f.feature_descriptor()),
                              PatchDescriptorMeanColor(f.feature_descriptor()),
                              PatchDescriptorMeanColor(f.feature_match_descriptor())});
  }
  return frame;
}

// Row and column are each held to the grid, so that a position on or past the far edge stays in
// its own row; features lie within the frame, where this and clamping the cell's number agree.
int EstimationContext::GridCell(Vector2f position, int cells_per_side) const {
  const int column =
      ClampedIndex(position.x / normalized_domain.x * cells_per_side, cells_per_side);
  const int row = ClampedIndex(position.y / normalized_domain.y * cells_per_side, cells_per_side);
  return row * cells_per_side + column;
}

float EstimationContext::InitialIrlsWeight(Vector2f position) const {
  // exp(-0.5 ((x - X/2)^2 / (0.3 X)^2 + (y - Y/2)^2 / (0.3 Y)^2)), in double precision.
  const double width = normalized_domain.x;
  const double height = normalized_domain.y;
  const double dx = position.x - width / 2;
  const double dy = position.y - height / 2;
  const double x_spread = 0.3 * width;
  const double y_spread = 0.3 * height;
  const double centrality =
      std::exp(-0.5 * (dx * dx / (x_spread * x_spread) + dy * dy / (y_spread * y_spread)));
  switch (options.irls_weighting()) {
    case MotionEstimationOptions::IRLS_WEIGHT_CONSTANT:
      return 1;
    case MotionEstimationOptions::IRLS_WEIGHT_CENTER_GAUSSIAN:
      return centrality;
    case MotionEstimationOptions::IRLS_WEIGHT_PERIMETER_GAUSSIAN:
      return 1 - centrality / 2;
  }
  // The options' enumeration holds only the three weightings, so no value parsed or set through
  // it gets here; one cast from another number ends the process at once rather than leaving the
  // features without starting weights for a later size check to find.
  LOG(FATAL) << "Unsupported IRLS weighting.";
}

float EstimationContext::MotionScale(float average_magnitude, float irls_motion_scale) const {
  constexpr float kTolerance = 0.00125f;  // Of the diagonal.
  const float expected_error = average_magnitude * normalization_transform.a() * irls_motion_scale;
  return expected_error > kTolerance ? kTolerance / expected_error : 1;
}

}  // namespace video::stabilization
