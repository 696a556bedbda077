// The working form of a feature list during motion estimation: plain structs, in coordinates in
// which the frame's diagonal has length 1.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/features/patch_descriptor.h"
#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/schemas/motion_estimation.pb.h"

namespace video::stabilization {

// Marks a feature as an outlier that may still come back. A weight of 0 excludes it for good.
inline constexpr float kOutlierWeight = 1e-10f;

// Keeps a weight, which is an inverse residual, finite.
inline constexpr float kIrlsEpsilon = 1e-4f;

struct FlowFeature {
  Vector2f Match() const { return position + flow; }

  Vector2f position;
  Vector2f flow;
  float weight = 1;
  int track_id = -1;

  // From the patch descriptors, if there are any.
  float color_stdev = -1;
  MeanColor color = {};
  MeanColor match_color = {};
};

using Weights = std::vector<float>;

struct FlowFrame {
  int size() const { return features.size(); }
  Weights GetWeights() const;
  void SetWeights(const Weights& weights);
  double SumWeights() const;

  std::vector<FlowFeature> features;
  bool unstable = false;
  bool long_tracks = false;
  bool is_duplicated = false;
};

// The options and the units that all parts of one MotionEstimation share.
struct EstimationContext {
  EstimationContext(const MotionEstimationOptions& options, int frame_width, int frame_height);

  FlowFrame Normalize(const RegionFlowFeatureList& list) const;

  float ToPixels(float length) const { return length * inverse_normalization_transform.a(); }
  Vector2f ToPixels(Vector2f v) const { return v * inverse_normalization_transform.a(); }

  template <typename Model>
  Model ModelToPixels(const Model& model) const {
    using Adapter = ModelAdapter<Model>;
    return Adapter::Compose3(Adapter::From(inverse_normalization_transform), model,
                             Adapter::From(normalization_transform));
  }

  // The length of a normalised vector in the units that residuals are weighted in.
  float IrlsLength(Vector2f v) const { return (v * irls_scale).Norm(); }

  // The cell of a position in a square grid over the frame, numbered row by row.
  int GridCell(Vector2f position, int cells_per_side) const;

  // The weight that the options give a position before anything is known about the motion.
  float InitialIrlsWeight(Vector2f position) const;

  // Fast frames are tracked less exactly: a factor of at most 1 that shrinks their residuals.
  float MotionScale(float average_magnitude, float irls_motion_scale) const;
  float MotionScale(float average_magnitude) const {
    return MotionScale(average_magnitude, options.irls_motion_magnitude_fraction());
  }

  const MotionEstimationOptions options;
  const int frame_width;
  const int frame_height;
  const float diagonal;  // In pixels.
  const LinearSimilarityModel normalization_transform;
  const LinearSimilarityModel inverse_normalization_transform;
  const Vector2f normalized_domain;  // The frame's width and height.

  // Residuals are in pixels of the frame or, if the options say so, of at most 640 x 360 of it.
  const float irls_scale;
};

}  // namespace video::stabilization
