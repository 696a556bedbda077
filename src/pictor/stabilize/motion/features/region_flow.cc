#include "pictor/stabilize/motion/features/region_flow.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

void GetRegionFlowFeatureIRLSWeights(const RegionFlowFeatureList& list,
                                     std::vector<float>* irls_weights) {
  CHECK_NOTNULL(irls_weights)->clear();
  for (const RegionFlowFeature& f : list.feature()) irls_weights->push_back(f.irls_weight());
}

void SetRegionFlowFeatureIRLSWeights(const std::vector<float>& irls_weights,
                                     RegionFlowFeatureList* flow_feature_list) {
  CHECK_NOTNULL(flow_feature_list);
  CHECK_EQ(irls_weights.size(), flow_feature_list->feature_size());
  for (size_t i = 0; i < irls_weights.size(); ++i) {
    flow_feature_list->mutable_feature(i)->set_irls_weight(irls_weights[i]);
  }
}

void ResetRegionFlowFeatureIRLSWeights(float value, RegionFlowFeatureList* list) {
  for (RegionFlowFeature& f : *CHECK_NOTNULL(list)->mutable_feature()) f.set_irls_weight(value);
}

void ClampRegionFlowFeatureIRLSWeights(float lower, float upper,
                                       const std::vector<RegionFlowFeature*>& features) {
  for (RegionFlowFeature* f : features) {
    f->set_irls_weight(std::clamp(f->irls_weight(), lower, upper));
  }
}

double SumRegionFlowFeatureIRLSWeights(const RegionFlowFeatureList& list) {
  double sum = 0;
  for (const RegionFlowFeature& f : list.feature()) sum += f.irls_weight();
  return sum;
}

int CountIgnoredRegionFlowFeatures(const RegionFlowFeatureList& list, float threshold) {
  return std::count_if(list.feature().begin(), list.feature().end(),
                       [&](const RegionFlowFeature& f) { return f.irls_weight() <= threshold; });
}

void InvertRegionFlowFeature(RegionFlowFeature* feature) {
  SetFeatureMotion(FeatureMatchLocation(*feature), -FeatureFlow(*feature), feature);
}

void InvertRegionFlowFeatureList(const RegionFlowFeatureList& list,
                                 RegionFlowFeatureList* inverted_feature_list) {
  CHECK(inverted_feature_list);
  *inverted_feature_list = list;
  for (RegionFlowFeature& f : *inverted_feature_list->mutable_feature())
    InvertRegionFlowFeature(&f);
}

void TransformRegionFlowFeatureList(const LinearSimilarityModel& model,
                                    RegionFlowFeatureList* list) {
  for (RegionFlowFeature& f : *CHECK_NOTNULL(list)->mutable_feature()) {
    const Vector2f location = LinearSimilarityAdapter::TransformPoint(model, FeatureLocation(f));
    const Vector2f match = LinearSimilarityAdapter::TransformPoint(model, FeatureMatchLocation(f));
    SetFeatureMotion(location, match - location, &f);
  }
}

void GetRegionFlowFeatureList(const RegionFlowFrame& frame, int border,
                              RegionFlowFeatureList* list) {
  CHECK_NOTNULL(list)->clear_feature();
  list->set_frame_width(frame.frame_width());
  list->set_frame_height(frame.frame_height());
  list->set_unstable(frame.unstable_frame());
  list->set_blur_score(frame.blur_score());
  list->set_distance_from_border(border);

  const auto is_inside = [&](Vector2f point) {
    return border <= 0 ||
           IsPointWithinBorder(point, frame.frame_width(), frame.frame_height(), border);
  };
  for (const RegionFlowFrame::RegionFlow& region : frame.region_flow()) {
    for (const RegionFlowFeature& f : region.feature()) {
      if (is_inside(FeatureLocation(f)) && is_inside(FeatureMatchLocation(f))) {
        *list->add_feature() = f;
      }
    }
  }
}

void CopyToEmptyFeatureList(const RegionFlowFeatureList* src, RegionFlowFeatureList* dst) {
  *CHECK_NOTNULL(dst) = *CHECK_NOTNULL(src);
  dst->clear_feature();
}

void IntersectRegionFlowFeatureLists(
    const RegionFlowFeatureList& to,
    const std::function<Vector2f(const RegionFlowFeature&)>& location,
    const RegionFlowFeatureList* from, RegionFlowFeatureList* result,
    std::vector<int>* source_indices) {
  CHECK_NOTNULL(from);
  CHECK_NOTNULL(result);
  CHECK(from->long_tracks()) << "Intersection only works for long features";
  CHECK(to.long_tracks()) << "Intersection only works for long features";

  std::unordered_map<int, Vector2f> target_of_track;
  for (const RegionFlowFeature& f : to.feature()) target_of_track[f.track_id()] = location(f);

  // Built aside, so that the result may be one of the inputs.
  RegionFlowFeatureList shared;
  CopyToEmptyFeatureList(from, &shared);
  for (int i = 0; i < from->feature_size(); ++i) {
    const RegionFlowFeature& f = from->feature(i);
    const auto target = target_of_track.find(f.track_id());
    if (target == target_of_track.end()) continue;
    RegionFlowFeature* copy = shared.add_feature();
    *copy = f;
    SetFeatureMotion(FeatureLocation(f), target->second - FeatureLocation(f), copy);
    if (source_indices != nullptr) source_indices->push_back(i);
  }
  *result = std::move(shared);
}

void ScaleSalientPoint(float scale_x, float scale_y, SalientPoint* point) {
  const float cos = std::cos(point->angle());
  const float sin = std::sin(point->angle());
  const float major_axis = point->norm_major();
  const float minor_axis = point->norm_minor();
  const Vector2f major{cos * major_axis * scale_x, sin * major_axis * scale_y};
  const Vector2f minor{-sin * minor_axis * scale_x, cos * minor_axis * scale_y};
  const float angle = std::atan2(major.y, major.x);

  point->set_norm_point_x(point->norm_point_x() * scale_x);
  point->set_norm_point_y(point->norm_point_y() * scale_y);
  point->set_norm_major(major.Norm());
  point->set_norm_minor(minor.Norm());
  point->set_angle(angle < 0 ? angle + M_PI : angle);
}

bool EllipseFromCovariance(float xx, float xy, float yy, Vector2f* axis_magnitude, float* angle) {
  *CHECK_NOTNULL(axis_magnitude) = {1, 1};
  *CHECK_NOTNULL(angle) = 0;
  const float determinant = xx * yy - xy * xy;
  if (determinant < 4) return false;

  const float mean = (xx + yy) / 2;
  const float spread = std::sqrt(std::max(0.0f, mean * mean - determinant));
  float major = mean + spread;
  float minor = mean - spread;
  if (std::abs(major) < std::abs(minor)) std::swap(major, minor);

  if (std::abs(xy) >= 1e-6f) {
    *angle = std::atan2(xy, major - yy);
  } else if (std::abs(yy) > std::abs(xx)) {
    // Without correlation the axes are those of the frame, and the longer one is the major axis:
    // pairing the x axis with the larger eigenvalue whatever its direction would lay an ellipse
    // that is tall across.
    *angle = M_PI / 2;
  }
  // The axes are the roots of the eigenvalues' magnitudes, so that a covariance whose eigenvalues
  // are both negative still gives numbers rather than NaN; such a one is never usable.
  *axis_magnitude = {std::sqrt(std::abs(major)), std::sqrt(std::abs(minor))};
  return minor >= 1.5f;
}

}  // namespace video::stabilization
