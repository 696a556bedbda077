// Operations on tracked features and their lists: locations, weights, inversion, transformation and
// intersection. A missing pointer argument is fatal.
#pragma once

#include <functional>
#include <vector>

#include "pictor/stabilize/motion/support/statistics.h"
#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/schemas/motion_models.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

inline Vector2f FeatureLocation(const RegionFlowFeature& f) { return {f.x(), f.y()}; }
inline Vector2f FeatureFlow(const RegionFlowFeature& f) { return {f.dx(), f.dy()}; }

// Where the feature lies in the matched frame.
inline Vector2f FeatureMatchLocation(const RegionFlowFeature& f) {
  return FeatureLocation(f) + FeatureFlow(f);
}

inline Vector2i NearestPixel(Vector2f point) { return {RoundToInt(point.x), RoundToInt(point.y)}; }

inline Vector2i FeatureIntLocation(const RegionFlowFeature& f) {
  return NearestPixel(FeatureLocation(f));
}

inline Vector2i FeatureMatchIntLocation(const RegionFlowFeature& f) {
  return NearestPixel(FeatureMatchLocation(f));
}

inline void SetFeatureMotion(Vector2f location, Vector2f flow, RegionFlowFeature* feature) {
  feature->set_x(location.x);
  feature->set_y(location.y);
  feature->set_dx(flow.x);
  feature->set_dy(flow.y);
}

// Whether the point keeps `border` pixels from the frame's edges, however it is rounded.
inline bool IsPointWithinBorder(Vector2f point, int width, int height, float border) {
  return border <= point.x - 0.5f && point.x + 0.5f <= width - 1 - border &&
         border <= point.y - 0.5f && point.y + 0.5f <= height - 1 - border;
}

// IRLS weights, in the order of the features.
void GetRegionFlowFeatureIRLSWeights(const RegionFlowFeatureList& list,
                                     std::vector<float>* irls_weights);
void SetRegionFlowFeatureIRLSWeights(const std::vector<float>& irls_weights,
                                     RegionFlowFeatureList* flow_feature_list);
void ResetRegionFlowFeatureIRLSWeights(float value, RegionFlowFeatureList* list);
void ClampRegionFlowFeatureIRLSWeights(float lower, float upper,
                                       const std::vector<RegionFlowFeature*>& features);
double SumRegionFlowFeatureIRLSWeights(const RegionFlowFeatureList& list);

// The number of features whose weight is at most the threshold.
int CountIgnoredRegionFlowFeatures(const RegionFlowFeatureList& list, float threshold);

// An inverted feature lies at its match and points back.
void InvertRegionFlowFeature(RegionFlowFeature* feature);
void InvertRegionFlowFeatureList(const RegionFlowFeatureList& list,
                                 RegionFlowFeatureList* inverted_feature_list);

// Maps both ends of every feature. The list's frame size stays as it is.
void TransformRegionFlowFeatureList(const LinearSimilarityModel& model,
                                    RegionFlowFeatureList* list);

// Gathers the features of all blocks. With a positive border, both their ends must respect it.
void GetRegionFlowFeatureList(const RegionFlowFrame& frame, int border,
                              RegionFlowFeatureList* list);

// Copies everything but the features.
void CopyToEmptyFeatureList(const RegionFlowFeatureList* src, RegionFlowFeatureList* dst);

// The features of `from` whose track also occurs in `to`, now pointing at `location` of their
// counterpart there. Their indices in `from` are appended to `source_indices`, if given. Both lists
// must hold long tracks.
void IntersectRegionFlowFeatureLists(
    const RegionFlowFeatureList& to,
    const std::function<Vector2f(const RegionFlowFeature&)>& location,
    const RegionFlowFeatureList* from, RegionFlowFeatureList* result,
    std::vector<int>* source_indices = nullptr);

// Scales a salient point's position and its ellipse.
void ScaleSalientPoint(float scale_x, float scale_y, SalientPoint* point);

// The ellipse of a 2 x 2 covariance: its semi-axes, major first, and the direction of the major
// one. False when the ellipse is too thin or too small to mean anything.
bool EllipseFromCovariance(float xx, float xy, float yy, Vector2f* axis_magnitude, float* angle);

}  // namespace video::stabilization
