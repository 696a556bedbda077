#include "pictor/stabilize/motion/flow/feature_list_output.h"

#include <algorithm>
#include <cmath>

#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {
namespace {

// A frame that moves less, in pixels, counts as a duplicate of the matched one.
constexpr float kDuplicateMotion = 0.25f;

}  // namespace

std::vector<TrackedFeature> SyntheticFeatures(const RegionFlowComputationOptions& options,
                                              cvx::Size frame_size) {
  const float spacing = options.tracking_options().grid_point_spacing();
  const int step_x = std::max(Truncate(spacing * frame_size.width), 1);
  const int step_y = std::max(Truncate(spacing * frame_size.height), 1);
  std::vector<TrackedFeature> features;
  for (int row = 0; row < (frame_size.height - 1) / step_y; ++row) {
    for (int column = 0; column < (frame_size.width - 1) / step_x; ++column) {
      features.push_back({{float(step_x / 2 + column * step_x), float(step_y / 2 + row * step_y)}});
    }
  }
  return features;
}

void InvertFeatures(std::vector<TrackedFeature>* features) {
  for (TrackedFeature& feature : *features) {
    feature.position += feature.flow;
    feature.flow = -feature.flow;
  }
}

float FillFeatureList(const RegionFlowComputationOptions& options,
                      std::vector<TrackedFeature>* inliers, RegionFlowFeatureList* list) {
  if (const int border = list->distance_from_border(); border >= 1) {
    const auto is_inside = [&](Vector2f point) {
      return IsPointWithinBorder(point, list->frame_width(), list->frame_height(), border);
    };
    const auto touches_border = [&](const TrackedFeature& feature) {
      return !is_inside(feature.position) || !is_inside(feature.position + feature.flow);
    };
    inliers->erase(std::remove_if(inliers->begin(), inliers->end(), touches_border),
                   inliers->end());
  }

  const bool weight_by_votes =
      options.feature_weight_mode() == RegionFlowComputationOptions::FEATURE_WEIGHT_FROM_BLOCKS;
  float squared_flow_sum = 0;
  for (const TrackedFeature& inlier : *inliers) {
    RegionFlowFeature* feature = list->add_feature();
    SetFeatureMotion(inlier.position, inlier.flow, feature);
    feature->set_tracking_error(inlier.tracking_error);
    feature->set_corner_response(inlier.corner_response);
    feature->set_tracker_tag(inlier.track_restarted ? 1 : 0);
    feature->set_irls_weight(weight_by_votes ? 2 * inlier.irls_weight / inlier.num_cells : 1);
    if (list->long_tracks()) feature->set_track_id(inlier.track_id);
    squared_flow_sum += inlier.flow.Norm2();
  }

  if (list->feature().empty()) return 0;
  const float motion = std::sqrt(squared_flow_sum / list->feature_size());
  if (motion < kDuplicateMotion) list->set_is_duplicated(true);
  return motion;
}

bool HasSufficientFeatures(const RegionFlowComputationOptions& options,
                           const RegionFlowFeatureList& list) {
  // A grid of no cells would have no cell to mark; it is one cell, which any feature covers.
  const int side = std::max(options.cover_grid_size(), 1);
  const float columns_per_pixel = static_cast<float>(side) / list.frame_width();
  const float rows_per_pixel = static_cast<float>(side) / list.frame_height();
  std::vector<bool> covered(side * side);
  for (const RegionFlowFeature& feature : list.feature()) {
    covered[ClampedIndex(rows_per_pixel * feature.y(), side) * side +
            ClampedIndex(columns_per_pixel * feature.x(), side)] = true;
  }
  const float cover = std::count(covered.begin(), covered.end(), true) / float(covered.size());
  return list.feature_size() >= options.min_feature_count() && cover > options.min_feature_cover();
}

}  // namespace video::stabilization
